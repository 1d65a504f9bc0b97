// The lines of a table file that a save would drop or change though the editor never shows
// them, their line ends aside: every line the writer would write otherwise, and every line
// after the one that ended the table. Counted as the file is read; kept, where asked, for
// --export to list.
#pragma once

#include <string>
#include <vector>

#include "program/table_json.h"
#include "table/table_reader.h"

namespace program {

class HiddenLines {
  public:
    explicit HiddenLines(bool keep_lines = false) : keep_(keep_lines) {}
    void see(const table::ReadLine& read);
    // Once the table is loaded whole (its title cut to what the menu shows).
    int total(const table::OperationTable& t) const;
    // The lines, in the order of the file, where they were kept.
    std::vector<NotKept> lines(const table::OperationTable& t) const;

  private:
    void note(const table::ReadLine& read, const char* why);
    bool header_changes(const table::OperationTable& t) const;
    bool keep_;
    table::TableLine header_;  // the header line as read, to compare once the title is cut
    int64_t header_length_ = 0;
    int count_ = 0;
    std::vector<NotKept> kept_;
};

}  // namespace program
