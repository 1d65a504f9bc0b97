// Everything the table subsystem keeps for the run, in one place with one reset, under the
// names the rest of the program uses.
#pragma once

#include <cstdint>
#include <string>

#include "table/file_calls.h"
#include "table/operation_table.h"
#include "table/table_store.h"

namespace table {

// A table inside a disk image, for the image store.
struct ImageTable {
    std::string image;     // the image file on the host
    std::string inside;    // the table's path inside it, /DIR/NAME
    std::string name;      // the table's name as its folder holds it
    uint64_t offset = 0;   // where the FAT file system starts in the image
    std::string unusable;  // why the image cannot be used, or empty
    std::string bytes;     // the table's bytes as read, served to the reader
    std::size_t served = 0;
};

struct TableState {
    // The table the editor works on; starts as the built-in table of four operations.
    OperationTable operation_table = built_in_table();
    // The path of the table file for the whole run, kept whole.
    std::string table_path;
    // The owner of the table's bytes, chosen once with the table's location.
    const TableStore* store = &file_store();
    ImageTable image_table;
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

// Whether a save in this mode is to be abandoned now: the run is to end.
inline bool save_stopped(SaveMode mode) {
    return mode == SaveMode::STOPPABLE && save_stop_requested != nullptr && save_stop_requested();
}

inline const TableStore& table_store() {
    return *table_state.store;
}

// The subsystem as a run starts.
void reset_table_state();

// Puts the built-in table back (start of a run, and between tests).
void restore_built_in_table();

}  // namespace table
