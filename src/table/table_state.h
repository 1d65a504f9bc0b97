// Everything the table subsystem keeps for the run, in one place with one reset, under the
// names the rest of the program uses.
#pragma once

#include <memory>
#include <string>

#include "table/file_calls.h"
#include "table/operation_table.h"
#include "table/table_store.h"

namespace table {

struct TableState {
    // The table the editor works on; starts as the built-in table of four operations.
    OperationTable operation_table = built_in_table();
    // The owner of the table's bytes, chosen once with the table's location (W chooses anew).
    std::unique_ptr<TableStore> store;
    // What the file stores use; the system calls unless a test put others in.
    FileCalls file_calls = system_file_calls();
    // Asked between the steps of a save: true when the run is to end. The program sets it; by
    // default nothing stops one.
    StopCheck save_stop_requested = nullptr;
    // Where the table's file had the DOS end-of-file mark, for a save to keep it there.
    EndMark end_mark = EndMark::NONE;
};

extern TableState table_state;

inline OperationTable& operation_table = table_state.operation_table;
inline FileCalls& file_calls = table_state.file_calls;
inline auto& save_stop_requested = table_state.save_stop_requested;

// The run's store; a file store of tavelo.tbl until the location chose one.
TableStore& table_store();

// Whether a store was chosen for the run (a test that chose none reads no file).
inline bool table_chosen() {
    return table_state.store != nullptr;
}

// The name of the run's table in messages: its path, or IMAGE:\PATH.
const std::string& table_name();

// The run's table from now on: the store given, or a file store of the file at path.
void use_store(std::unique_ptr<TableStore> store);
void use_table_file(std::string path);

// The subsystem as a run starts.
void reset_table_state();

// Puts the built-in table back (start of a run, and between tests).
void restore_built_in_table();

}  // namespace table
