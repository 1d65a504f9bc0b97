// U at the command prompt: the last Add, Change, Delete or Title and colors taken back, one at
// a time, back to the table as loaded.
#pragma once

#include <cstdint>

#include "program/program_state.h"

namespace program {

// The table and the selected row as a command begins.
UndoStep command_start();

// Keeps the step when the command changed the table; touched is the row selected_index names
// after an undo of it.
void remember_command(UndoStep before, int16_t touched);

bool undo_available();

// Puts back the table as it was before the last remembered command.
void undo_last_command();

}  // namespace program
