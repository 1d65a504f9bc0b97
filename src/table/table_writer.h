// Writing the table: CR LF line ends, the header, then one line per operation in use, handed
// to the run's table store.
#pragma once

#include <cstddef>
#include <string>

#include "table/operation_table.h"
#include "table/table_store.h"

namespace table {

// Writes the table through the run's table store, with the end-of-file mark where the file
// had it (table_state.end_mark).
SaveResult save_table(const OperationTable& table, const std::string& path,
                      SaveMode mode = SaveMode::STOPPABLE);

// The bytes save_table writes, and its lines without their line ends.
std::string table_file_text(const OperationTable& table, EndMark mark = EndMark::NONE);
std::string header_line(const OperationTable& table);
std::string row_line(const OperationTable& table, std::size_t row);

}  // namespace table
