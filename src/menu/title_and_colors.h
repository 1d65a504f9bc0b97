// The T command: the menu title on the prompt row, then the foreground and background colors on
// screens that list them.
#pragma once

#include "menu/editing.h"

namespace menu {

// What the title field takes, and the colors the color screens take (never the same two).
constexpr int TITLE_FIELD_WIDTH = 65;
constexpr int LAST_FOREGROUND = 15;
constexpr int LAST_BACKGROUND = 7;

void edit_title_and_colors(Editing& editing);

}  // namespace menu
