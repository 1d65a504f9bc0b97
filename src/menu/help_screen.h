// F1 (and ? at the command prompt): the keys that work where the user is, on a screen of its
// own in the table's colors; any key goes back to exactly the screen that was left.
#pragma once

#include <string>

#include "menu/menu_state.h"

namespace menu {

// Shows the help of menu_state.place and waits for one key, which does nothing else; then the
// screen, the cursor and its shape are exactly as they were.
void show_help();

// The heading of a help page that does not fit inside its frame (more lines than rows, a key
// or a meaning wider than its column), or empty when every page fits: a test keeps it so as
// commands are added.
std::string help_page_that_does_not_fit();

}  // namespace menu
