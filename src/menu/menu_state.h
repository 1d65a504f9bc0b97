// Everything the menu screens keep for the run, in one place with one reset.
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

// Where the user is, for the help that F1 shows.
enum class Place : uint8_t { PROMPT, PICKER, OPERATION_FORM, TITLE, COLORS, QUESTION };

struct MenuState {
    // The upper-case letter last accepted at the command prompt: A, C, D, T or Q.
    int16_t command_key = 0;
    // The operation under the picker's highlight; kept from one command to the next.
    int16_t selected_index = 0;
    MenuLayout menu_layout{};
    Place place = Place::PROMPT;
    // U at the prompt takes back the last command; the program says whether there is one.
    bool undo_available = false;
};

extern MenuState menu_state;

inline int16_t& command_key = menu_state.command_key;
inline int16_t& selected_index = menu_state.selected_index;
inline MenuLayout& menu_layout = menu_state.menu_layout;

}  // namespace menu
