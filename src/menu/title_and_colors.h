// The T command: the menu title on the prompt row, then the foreground and background colors on
// screens that list them.
#pragma once

#include "menu/editing.h"

namespace menu {

void edit_title_and_colors(Editing& editing);

}  // namespace menu
