// Writing the table file: CR LF line ends, the header, then one line per operation in use.
#pragma once

#include <cstddef>
#include <string>

namespace table {

struct SaveResult {
    bool saved = false;    // the new table is in place, whole
    bool stopped = false;  // abandoned because the run is to end; the old file is as it was
    std::string reason;    // why not in one line; when saved, what could not be made sure
    std::string path;      // the file the reason names: the target of any symbolic links
    std::string route;     // "rename" or "in place"
};

// Writes the table so that the old one stays whole whatever fails, and keeps the file's
// identity: permission bits, owner and group, hard links and symbolic links.
// Normally: a temporary file beside the target, flushed, renamed over it. In place, from bytes
// prepared in full (and with the old bytes written back if the write fails part-way), when
// the rename would lose something: several hard links, an owner the process cannot give, or a
// directory where no new file can be made.
SaveResult save_table();

// Lets the file the last save replaced go; the program calls it once the run has ended.
void release_replaced_table();

// The bytes save_table writes, and its lines without their line ends.
std::string table_file_text();
std::string header_line();
std::string row_line(std::size_t row);

}  // namespace table
