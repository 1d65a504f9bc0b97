#include "menu/command_prompt.h"

#include <array>
#include <string_view>

#include "console/frames.h"
#include "console/keys.h"
#include "console/screen.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/commands.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "menu/message_line.h"
#include "table/table_state.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

constexpr int COMMAND_COLUMN = 74;
constexpr int BELL = 7;  // the console bell, for a letter that names no operation

struct PickerKey {
    KeyCode key;
    Move move;
};

constexpr auto PICKER_KEYS = std::to_array<PickerKey>({
    {KEYCODE_TAB, Move::NEXT},           {KEYCODE_DOWN, Move::NEXT},
    {KEYCODE_SHIFT_TAB, Move::PREVIOUS}, {KEYCODE_UP, Move::PREVIOUS},
    {KEYCODE_HOME, Move::FIRST},         {KEYCODE_PAGE_UP, Move::FIRST},
    {KEYCODE_CTRL_HOME, Move::FIRST},    {KEYCODE_CTRL_PAGE_UP, Move::FIRST},
    {KEYCODE_END, Move::LAST},           {KEYCODE_PAGE_DOWN, Move::LAST},
    {KEYCODE_CTRL_END, Move::LAST},      {KEYCODE_CTRL_PAGE_DOWN, Move::LAST},
    {KEYCODE_ENTER, Move::ACCEPT},       {KEYCODE_SPACE, Move::ACCEPT},
    {KEYCODE_F10, Move::ACCEPT},         {KEYCODE_ESCAPE, Move::ABANDON},
    {KEYCODE_END_RUN, Move::ABANDON},    {KEYCODE_F1, Move::HELP},
    {KEYCODE_CLICK, Move::CLICK},        {KEYCODE_WHEEL_UP, Move::PREVIOUS},
    {KEYCODE_WHEEL_DOWN, Move::NEXT},
});

// The low byte of a key or a key cell, in upper case.
char upper(int character) {
    return table::to_upper(static_cast<char>(character & 0xFF));
}

// The first operation whose command letter is this key's, or -1.
int operation_for_letter(const table::OperationTable& t, KeyCode key,
                         const dos::CaseTable& letters) {
    const char wanted = dos::upper(static_cast<char>(key & 0xFF), letters);
    for (int i = 0; i < t.count; ++i) {
        if (dos::upper(static_cast<char>(t.keys[static_cast<std::size_t>(i)]), letters) == wanted)
            return i;
    }
    return -1;
}

int moved_row(Move move, int row) {
    const MenuLayout& layout = menu_layout;
    switch (move) {
        case Move::NEXT:
            return row + 1 > layout.last_row ? layout.first_row : row + 1;
        case Move::PREVIOUS:
            return row - 1 < layout.first_row ? layout.last_row : row - 1;
        case Move::FIRST:
            return layout.first_row;
        case Move::LAST:
            return layout.last_row;
        default:
            return row;
    }
}

const std::string& prompt() {
    static const std::string text = prompt_text();
    return text;
}

int16_t clicked_command(int row, int column) {
    if (row != prompt_row()) return 0;
    const int first = 40 - static_cast<int>(prompt().size()) / 2;
    for (const PromptWord& word : prompt_words()) {
        const int start = first + static_cast<int>(word.first);
        if (column >= start && column < start + static_cast<int>(word.length)) return word.code;
    }
    return 0;
}

// An empty table has no row to point at: Add puts its operation in row 0, Change has nothing.
bool pick_in_empty_table(Editing& editing) {
    editing.selected_index = 0;
    if (command_key == 'A') return true;
    beep();
    form::abort_requested = 1;
    return false;
}

// F5, F6: a command of its own or the key of one.
bool is_command_key(int16_t key) {
    return command_for_key(key) != nullptr;
}

// The command the prompt's form ended with: a letter typed or clicked, or a function key.
int16_t chosen_command() {
    if (form::form_state.ending_key != 0) {
        return command_for_key(form::form_state.ending_key)->code;
    }
    return upper(form::field_buffers[0][0]);
}

// A command the table's state does not allow: the tone, and why on the row below the prompt.
void refuse(const Command& command, const Editing& editing) {
    beep();
    show_until_next_key(refusal_of(command, editing), "");
}

}  // namespace

Move picker_move(KeyCode key) {
    for (const PickerKey& entry : PICKER_KEYS) {
        if (entry.key == key) return entry.move;
    }
    return Move::NONE;
}

// The highlight is the table's background on its foreground's low three bits; where those are
// the table's background too (9 on 1, 15 on 7), bar and text would vanish, so the text keeps
// the table's foreground on white, or on black where the table's background is white.
void highlight(int row) {
    const table::OperationTable& t = table::operation_table;
    selected_index = static_cast<int16_t>(row - menu_layout.first_row);
    const bool hidden = (t.foreground & 7) == (t.background & 7);
    if (hidden) {
        draw_menu_item(selected_index, t.foreground, (t.background & 7) == 7 ? 0 : 7);
    } else {
        draw_menu_item(selected_index, t.background, t.foreground);
    }
}

void unhighlight(int row) {
    const table::OperationTable& t = table::operation_table;
    draw_menu_item(row - menu_layout.first_row, t.foreground, t.background);
}

bool on_an_operation(Position where) {
    const MenuLayout& layout = menu_layout;
    return where.row >= layout.first_row && where.row <= layout.last_row &&
           where.column >= layout.left_column && where.column <= layout.right_column;
}

void draw_prompt_line() {
    print_row = static_cast<int16_t>(prompt_row());
    print_centered(prompt());
}

void prompt_command(const Editing& editing) {
    draw_prompt_line();
    const std::string ranges = command_ranges();
    screen.too_small_words = "Esc ends the run.";
    screen.too_small_keys = "\x1b";
    for (;;) {
        form::fill_field(0, prompt_row(), COMMAND_COLUMN, " ", ranges);
        menu_state.place = Place::PROMPT;
        form::form_state.click_meaning = clicked_command;
        form::form_state.help_character = '?';
        form::form_state.key_ends_form = is_command_key;
        form::edit_form(1);
        if (form::abort_requested) break;
        const Command* command = command_for(chosen_command());
        if (command == nullptr) continue;  // Enter or F10 on the blank
        if (!command_available(*command, editing)) {
            refuse(*command, editing);
            continue;
        }
        command_key = command->code;
        clear_row(prompt_row());
        break;
    }
    screen.too_small_words.clear();
    screen.too_small_keys.clear();
}

bool pick_operation(Editing& editing) {
    print_row = static_cast<int16_t>(prompt_row());
    if (const Command* command = command_for(command_key)) print_centered(command->heading);
    if (editing.table.count == 0) return pick_in_empty_table(editing);
    if (editing.selected_index >= editing.table.count) {
        editing.selected_index = static_cast<int16_t>(editing.table.count - 1);
    }
    int row = menu_layout.first_row + editing.selected_index;
    for (;;) {
        highlight(row);
        menu_state.place = Place::PICKER;
        const KeyCode key = read_key();
        const Move move = picker_move(key);
        if (move == Move::ACCEPT) return true;
        if (move == Move::HELP) {
            show_help();
            continue;
        }
        if (move == Move::CLICK) {
            if (!on_an_operation(click)) continue;
            unhighlight(row);
            highlight(click.row);
            return true;
        }
        if (move == Move::ABANDON) {
            form::abort_requested = 1;
            return false;
        }
        if (move != Move::NONE) {
            unhighlight(row);
            row = moved_row(move, row);
            continue;
        }
        const int found = operation_for_letter(editing.table, key, editing.letters);
        if (found < 0) {
            put_char(BELL);
            unhighlight(row);
            continue;
        }
        unhighlight(row);
        highlight(menu_layout.first_row + found);
        return true;
    }
}

}  // namespace menu
