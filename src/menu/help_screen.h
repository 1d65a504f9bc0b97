// F1 (and ? at the command prompt): the keys that work where the user is, on a screen of its
// own in the table's colors; any key goes back to exactly the screen that was left.
#pragma once

#include "menu/menu_state.h"

namespace menu {

// Shows the help of menu_state.place and waits for one key, which does nothing else; then the
// screen, the cursor and its shape are exactly as they were.
void show_help();

}  // namespace menu
