/*
 * Holds the constant table of commands and derives from it what the prompt, the picker and the
 * help need. The prompt builds its field from command_ranges, finds the row of the chosen command
 * through command_for_key or command_for, then asks command_available and, when that says no,
 * shows refusal_of. The operation count and the undo state are read afresh at each call, so an
 * answer holds only until the table changes.
 */
#include "menu/commands.h"

#include <array>

#include "menu/move_operation.h"
#include "menu/operation_form.h"
#include "menu/title_and_colors.h"
#include "menu/undo.h"
#include "menu/write_elsewhere.h"
#include "table/table_state.h"
#include "table/text.h"

namespace menu {

namespace {

// Q: the program saves, with every check before it; the run ends once the table is saved.
void save_and_quit() {
    // Without a save_table, or when it returns false, run_over stays as it was and the run goes on
    // with the table unsaved.
    if (menu_state.save_table != nullptr && menu_state.save_table()) menu_state.run_over = true;
}

// One above MOST because command_available tests count < most: with MAX_OPERATIONS rows in the
// table a NO_LIMIT command still passes, while a MOST command is refused.
constexpr int16_t NO_LIMIT = table::MAX_OPERATIONS + 1;
constexpr int16_t MOST = table::MAX_OPERATIONS;
constexpr console::KeyCode NO_KEY = 0;

// code, key, word, heading, keys, help, summary, fewest, most, need, action, remembered,
// undo_selects_before, stores_row
constexpr auto COMMANDS = std::to_array<Command>({
    {'A', NO_KEY, "(A)dd", "ADD near which operation?", "A",
     "add an operation (not at 20 operations)", "add", 0, MOST, Need::NOTHING, add_operation, true,
     true, true},
    {'C', NO_KEY, "(C)hange", "Pick an operation to CHANGE", "C", "change an operation", "change",
     0, NO_LIMIT, Need::NOTHING, change_operation, true, false, true},
    {'D', NO_KEY, "(D)elete", "Pick an operation to DELETE", "D",
     "delete an operation (not below 2 operations)", "delete", 2, NO_LIMIT, Need::NOTHING,
     delete_operation, true, false, false},
    {'M', console::KEYCODE_F6, "", "Pick an operation to MOVE", "M, F6",
     "move an operation: arrows, then Enter (Esc: back)", "move", 2, NO_LIMIT, Need::NOTHING,
     move_operation, true, false, false},
    {console::KEYCODE_F5, console::KEYCODE_F5, "", "Pick an operation to COPY", "F5",
     "copy an operation into a new one below it", "copy", 1, MOST, Need::NOTHING, copy_operation,
     true, false, true},
    {'T', NO_KEY, "(T)itle/colors", "", "T", "title and colors", "title and colors", 0, NO_LIMIT,
     Need::NOTHING, edit_title_and_colors, true, true, false},
    {'Q', NO_KEY, "(Q)uit", "", "Q", "save the table and quit", "save and quit", 0, NO_LIMIT,
     Need::NOTHING, save_and_quit, false, false, false},
    {'W', NO_KEY, "", "", "W", "write the table to another file, and go on there",
     "write elsewhere", 0, NO_LIMIT, Need::NOTHING, write_elsewhere, false, false, false},
    {'U', NO_KEY, "", "", "U", "undo the last command, back to the table as loaded", "undo", 0,
     NO_LIMIT, Need::UNDO_STEP, undo_last_command, false, false, false},
    {'R', NO_KEY, "", "", "R", "redo what U took back, step by step", "redo", 0, NO_LIMIT,
     Need::REDO_STEP, redo_last_command, false, false, false},
});

// NOTHING takes the default, and so would a new Need without a case of its own, which would then
// count as met.
bool needs_met(Need need) {
    switch (need) {
        case Need::UNDO_STEP:
            return undo_available();
        case Need::REDO_STEP:
            return redo_available();
        default:
            return true;
    }
}

}  // namespace

// The table lives for the whole run, so the span and the pointers that the lookups return stay
// valid.
std::span<const Command> commands() {
    return COMMANDS;
}

// The code is compared exactly, so a typed letter must be upper case by now. A blank matches no
// row, and the prompt takes the nullptr as nothing chosen.
const Command* command_for(int16_t code) {
    for (const Command& command : COMMANDS) {
        if (command.code == code) return &command;
    }
    return nullptr;
}

const Command* command_for_key(console::KeyCode key) {
    for (const Command& command : COMMANDS) {
        // Rows without a function key hold NO_KEY, so key 0 must be ruled out or it would find the
        // first of them, Add.
        if (key != NO_KEY && command.key == key) return &command;
    }
    return nullptr;
}

// The lower bound is included and the upper one is not: Delete, with fewest 2, is refused at 1
// operation and taken at 2.
bool command_available(const Command& command) {
    const int16_t count = table::operation_table.count;
    return count >= command.fewest && count < command.most && needs_met(command.need);
}

// Goes through the same conditions as command_available, one by one, so the two must change
// together. With one operation, Move gives "M, F6 needs 2 operations or more".
std::string refusal_of(const Command& command) {
    const int16_t count = table::operation_table.count;
    if (count >= command.most) {
        return std::to_string(command.most) + " operations is the most a table holds";
    }
    if (count < command.fewest) {
        return std::string(command.keys) + " needs " + std::to_string(command.fewest) +
               (command.fewest == 1 ? " operation" : " operations") + " or more";
    }
    if (command.need == Need::UNDO_STEP && !undo_available()) {
        return "Nothing to undo: the table is as it was loaded";
    }
    if (command.need == Need::REDO_STEP && !redo_available()) {
        return "Nothing to redo: R does again what U took back";
    }
    return {};
}

// The row must be one of the table's. Other rows on both sides are searched from the top and the
// first match is named: if rows 0 and 3 share W, asking about 3 names row 0, and asking about 0
// names row 3.
std::string letter_warning(int row) {
    const table::OperationTable& t = table::operation_table;
    const auto at = static_cast<std::size_t>(row);
    // The low byte in upper case is also what the picker compares, so w and W count as the same
    // letter.
    const char letter = table::to_upper(static_cast<char>(t.keys[at] & 0xFF));
    if (letter == ' ' || letter == '\0') return "a blank letter cannot be typed at the menu";
    for (int other = 0; other < t.count; ++other) {
        const auto there = static_cast<std::size_t>(other);
        if (other == row || table::to_upper(static_cast<char>(t.keys[there] & 0xFF)) != letter) {
            continue;
        }
        return std::string(1, letter) + " is also the letter of " + t.descriptions[there].data();
    }
    return {};
}

// Ranges are pairs of low and high, so a single letter is written twice: A adds "AAaa". At four
// characters a letter, 13 letters fit a RangeList of 54 with its end mark, and 14 would not.
std::string command_ranges() {
    std::string ranges;
    for (const Command& command : COMMANDS) {
        if (command.code <= 0) continue;
        const auto letter = static_cast<char>(command.code);
        // Holds for A to Z only: 'C' - 'A' + 'a' is 'c'.
        const char lower = static_cast<char>(letter - 'A' + 'a');
        ranges += {letter, letter, lower, lower};
    }
    return ranges;
}

std::vector<std::string> command_summaries() {
    std::vector<std::string> items;
    for (const Command& command : COMMANDS) {
        std::string keys(command.keys);
        if (const std::size_t comma = keys.find(", "); comma != std::string::npos) {
            // Only the first comma is replaced, enough for two keys: "M, F6" becomes "M or F6",
            // and the item reads "M or F6 move".
            keys.replace(comma, 2, " or ");
        }
        items.push_back(keys + " " + std::string(command.summary));
    }
    return items;
}

}  // namespace menu
