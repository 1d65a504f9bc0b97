// The command prompt below the preview, and the picker that points at one operation.
#pragma once

#include <cstdint>

#include "console/keys.h"
#include "console/screen.h"
#include "menu/menu_state.h"

namespace menu {

// The prompt's text on its row, as prompt_command begins with it.
void draw_prompt_line();

// Asks for a command; the refusals say why with the state of editing.
void prompt_command(const Editing& editing);

// What a key does in the picker (and to a row being moved).
enum class Move { NONE, NEXT, PREVIOUS, FIRST, LAST, ACCEPT, ABANDON, HELP, CLICK };
Move picker_move(console::KeyCode key);

// The operation on this screen row drawn in the picker's highlight (selected_index names it),
// or in the table's colors again.
void highlight(int row);
void unhighlight(int row);

// Whether a screen position falls on an operation's line.
bool on_an_operation(console::Position where);
// The picker under the command's heading; true when a row was chosen (selected_index names
// it), false after Esc (abort_requested is set).
bool pick_operation(Editing& editing);

}  // namespace menu
