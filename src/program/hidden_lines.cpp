/*
 * Collects, line by line as a table is read, what a save would not write back the same, and
 * answers with a count or a list. Rows and later lines are judged at once in see(), but the header
 * is only stored there and compared when total() or lines() is called, against the table given to
 * them.
 */
#include "program/hidden_lines.h"

#include "table/table_file.h"

namespace program {

void HiddenLines::note(const table::ReadLine& read, const char* why) {
    // Counted even when the lines are not kept, so total() does not depend on keep_.
    ++count_;
    if (keep_) kept_.push_back({read.number, read.line.raw, why});
}

void HiddenLines::see(const table::ReadLine& read) {
    switch (read.role) {
        case table::LineRole::HEADER:
            header_ = read.line;
            header_length_ = read.length;
            break;
        case table::LineRole::ROW:
            // The row is written again from the global table, which must already hold it.
            if (table::row_written_otherwise(read.line, read.length,
                                             table::row_line(table::operation_table, read.row)))
                note(read, "a save writes it otherwise");
            break;
        case table::LineRole::ENDS_TABLE:
            // An empty line loses nothing by itself, a line with a control character does.
            if (read.length > 1) note(read, "it ends the table: a save drops it");
            break;
        case table::LineRole::PAST_LAST_ROW:
            note(read, "it is past the last row a table holds: a save drops it");
            break;
        case table::LineRole::NOT_READ:
            note(read, "it is after the end of the table: a save drops it");
            break;
    }
}

bool HiddenLines::header_changes(const table::OperationTable& t) const {
    // Length 0 means no header to compare.
    return header_length_ > 0 &&
           table::header_written_otherwise(header_, header_length_, table::header_line(t));
}

int HiddenLines::total(const table::OperationTable& t) const {
    return count_ + (header_changes(t) ? 1 : 0);
}

std::vector<NotKept> HiddenLines::lines(const table::OperationTable& t) const {
    std::vector<NotKept> all;
    if (header_changes(t)) all.push_back({1, header_.raw, "a save writes it otherwise"});
    all.insert(all.end(), kept_.begin(), kept_.end());
    return all;
}

}  // namespace program
