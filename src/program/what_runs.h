// How DOS finds the program a row names, on the drives the user gave: the row's drive (or the
// table's own), its path (or the table's own folder), the name with its extension or as .COM,
// .EXE, then .BAT, then the folders of PATH; every part matched ignoring letter case. Only the
// folders on the rows' paths are read, each once in a run.
#pragma once

#include <cstddef>
#include <string>

#include "program/drives.h"
#include "table/operation_table.h"

namespace program {

struct Verdict {
    enum Kind { RUNS, NOTE, WILL_NOT_RUN } kind = RUNS;
    std::string message;  // for NOTE and WILL_NOT_RUN: C:\GAMES\DOOM.EXE not found, ...
};

// What becomes of the program of the table's row, with the table at table_path.
Verdict look_for_program(const DriveMap& map, const table::OperationTable& table, std::size_t row,
                         const std::string& table_path);

// How many folders were read so far (each at most once).
std::size_t folders_read();

}  // namespace program
