// Everything the menu screens keep for the run, in one place with one reset.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "menu/editing.h"
#include "table/operation_table.h"

namespace menu {

// Where the operation lines stand; computed by every draw_menu.
struct MenuLayout {
    int16_t first_row;
    int16_t last_row;
    int16_t left_column;
    int16_t right_column;
};

// Where the user is, for the help that F1 shows.
enum class Place : uint8_t {
    PROMPT,
    PICKER,
    OPERATION_FORM,
    TITLE,
    COLORS,
    QUESTION,
    PATH,
    BROWSE,
    DIFFERENCE
};

struct MenuState {
    // The upper-case letter last accepted at the command prompt.
    int16_t command_key = 0;
    // The operation under the picker's highlight; kept from one command to the next.
    int16_t selected_index = 0;
    MenuLayout menu_layout{};
    Place place = Place::PROMPT;
    // The commands that changed the table, and what U took back.
    History history;
    // The rows a message until the next key covers, to be put back then.
    std::vector<std::array<console::Cell, console::SCREEN_COLUMNS>> covered_rows;
    int covered_first_row = 0;
    void (*after_message)() = nullptr;  // what follows once they are put back
    // What the program does for Q and W.
    Hooks hooks;
    // Set by a command after which the run ends (Q, once saved).
    bool run_over = false;
    // The upper case of command letters: the code page's where one was set.
    const dos::CaseTable* letters = &dos::ascii_case();
};

extern MenuState menu_state;

inline int16_t& command_key = menu_state.command_key;
inline int16_t& selected_index = menu_state.selected_index;
inline MenuLayout& menu_layout = menu_state.menu_layout;

// The run's editing: the run's table, the menu's selection and history, the program's hooks.
Editing run_editing();

}  // namespace menu
