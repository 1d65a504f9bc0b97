// M (and F6) at the command prompt: the chosen operation carried through the menu.
#pragma once

#include "menu/editing.h"

namespace menu {

// Carries the operation at selected_index with Up, Down, Home, End, PgUp and PgDn, drawn in its
// new place at each step; Enter, Space or F10 leaves it there, Esc puts it back. A click on
// another operation's row puts it there. It stops at the first and the last row: no wrap.
void move_operation(Editing& editing);

}  // namespace menu
