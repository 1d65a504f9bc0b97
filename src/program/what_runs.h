// What will run: a row of the table handed to the DOS room, with the table's own place.
#pragma once

#include <cstddef>

#include "dos/program_search.h"
#include "table/operation_table.h"
#include "table/table_store.h"

namespace program {

// What becomes of the program of the table's row, on the drives given.
dos::Verdict look_for_program(dos::Drives& drives, const table::TableStore& store,
                              const table::OperationTable& t, std::size_t row);

// The drives F2 chooses a program from: those of --drive and --dosbox, and the disk image the
// table is in, under the letter a --drive gives it, else A: for a floppy and C: for a hard disk
// (where that letter is free). Made once; nullptr when there is none.
dos::Drives* drives_to_browse();

}  // namespace program
