// The preview of the menu: the framed title, the heading and the double box listing each
// operation's command and description, in the table's own colors.
#pragma once

#include <cstdint>

#include "menu/menu_state.h"

#include "table/operation_table.h"

namespace menu {

// The menu shows at most this much of a title; a longer one is cut where it is stored.
constexpr int LONGEST_SHOWN_TITLE = 75;

// Cuts a title the menu cannot show whole, as the table is loaded: a save writes what was shown.
void cut_to_shown_title(table::OperationTable& t);

// The table's colors, as the current colors and the colors most of the screen is drawn in.
void apply_table_colors();

void draw_menu();

// Draws one operation line in the given colors, then restores the table's colors.
void draw_menu_item(int index, int foreground, int background);

// The one row below the preview where prompts and questions stand.
int prompt_row();

}  // namespace menu
