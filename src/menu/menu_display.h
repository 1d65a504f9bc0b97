// The preview of the menu: the framed title, the heading and the double box listing each
// operation's command and description, in the table's own colors.
#pragma once

#include <cstdint>

namespace menu {

// Where the operation lines stand; computed by every draw_menu.
struct MenuLayout {
    int16_t first_row;
    int16_t last_row;
    int16_t left_column;
    int16_t right_column;
};

extern MenuLayout menu_layout;

void draw_menu();

// Draws one operation line in the given colors, then restores the table's colors.
void draw_menu_item(int index, int foreground, int background);

// The one row below the preview where prompts and questions stand.
int prompt_row();

}  // namespace menu
