// Everything the table subsystem keeps for the run, in one place with one reset, under the
// names the rest of the program uses.
#pragma once

#include <string>

#include "table/file_calls.h"
#include "table/operation_table.h"
#include "table/table_store.h"

namespace table {

struct TableState {
    // The table the editor works on; starts as the built-in table of four operations.
    OperationTable operation_table = built_in_table();
    // The path of the table file for the whole run, kept whole.
    std::string table_path;
    // The owner of the table's bytes, chosen once with the table's location.
    const TableStore* store = &file_store();
    // What the file store uses; the system calls unless a test put others in.
    FileCalls file_calls = system_file_calls();
    // Asked between the steps of a save: true when the run is to end, so that the save is
    // abandoned with the old file untouched. The program sets it; by default nothing stops one.
    bool (*save_stop_requested)() = nullptr;
    // Where the table's file had the DOS end-of-file mark, for a save to keep it there.
    EndMark end_mark = EndMark::NONE;
    // The file a save replaced, held open so that the kernel releases its blocks when the run
    // has ended, not while the user waits for Q; -1 when there is none.
    int replaced_file = -1;
};

extern TableState table_state;

inline OperationTable& operation_table = table_state.operation_table;
inline std::string& table_path = table_state.table_path;
inline FileCalls& file_calls = table_state.file_calls;
inline auto& save_stop_requested = table_state.save_stop_requested;

inline const TableStore& table_store() {
    return *table_state.store;
}

// The subsystem as a run starts.
void reset_table_state();

// Puts the built-in table back (start of a run, and between tests).
void restore_built_in_table();

}  // namespace table
