// U at the command prompt: the last command that changed the table taken back, one at a time,
// back to the table as loaded; R does again what U took back.
#pragma once

#include <cstdint>

#include "menu/editing.h"

namespace menu {

// The table and the selected row as a command begins.
UndoStep command_start(const Editing& editing);

// Keeps the step when the command changed the table (and forgets what R could do again);
// touched is the row selected_index names after an undo of it.
void remember_command(Editing& editing, UndoStep before, int16_t touched);

bool undo_available(const Editing& editing);

// Puts back the table as it was before the last remembered command.
void undo_last_command(Editing& editing);

bool redo_available(const Editing& editing);

// Does again the last command U took back.
void redo_last_command(Editing& editing);

}  // namespace menu
