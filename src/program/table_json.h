// The table as JSON, for --export and --import: the title, the colors and the operations with
// their fields by name, in UTF-8 through the table's code page; the lines of the file a save
// would not keep listed apart, so that nothing is hidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/operation_table.h"

namespace program {

// A line of the file that the table does not hold as it stands.
struct NotKept {
    long line = 0;
    std::string bytes;
    std::string why;
};

// exists false: the table that the editor shows for a file that is not there yet, said so.
std::string table_json(const table::OperationTable& t, const std::vector<NotKept>& not_kept,
                       bool exists = true);

// The table exactly as the JSON gives it, each value checked as the forms check what is
// typed; false with one line in problems for each fault.
bool table_from_json(std::string_view text, table::OperationTable& t,
                     std::vector<std::string>& problems);

}  // namespace program
