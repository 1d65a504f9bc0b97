// U at the command prompt: the last command that changed the table taken back, one at a time,
// back to the table as loaded; R does again what U took back.
#pragma once

#include <cstdint>

#include "menu/menu_state.h"

namespace menu {

// The table and the selected row as a command begins.
UndoStep command_start();

// Keeps the step when the command changed the table (and forgets what R could do again);
// touched is the row selected_index names after an undo of it.
void remember_command(UndoStep before, int16_t touched);

bool undo_available();

// Puts back the table as it was before the last remembered command.
void undo_last_command();

bool redo_available();

// Does again the last command U took back.
void redo_last_command();

}  // namespace menu
