// Writing the table: CR LF line ends, the header, then one line per operation in use, handed
// to the run's table store.
#pragma once

#include <cstddef>
#include <string>

#include "table/operation_table.h"
#include "table/table_store.h"

namespace table {

enum class SaveMode { STOPPABLE, UNSTOPPABLE };

// Writes the table through the store, with the end-of-file mark where the file had it
// (table_state.end_mark); a stoppable save asks table_state.save_stop_requested between its
// steps.
SaveResult save_table(TableStore& store, const OperationTable& table,
                      SaveMode mode = SaveMode::STOPPABLE);

// The bytes save_table writes, and its lines without their line ends.
std::string table_file_text(const OperationTable& table, EndMark mark = EndMark::NONE);
std::string header_line(const OperationTable& table);
std::string row_line(const OperationTable& table, std::size_t row);

}  // namespace table
