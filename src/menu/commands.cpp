/*
 * Keeps the menu's commands in one table and derives from it what the prompt, the key handling and
 * the help texts need. A typed letter or a function key is looked up to a row, command_available
 * tests that row against the table being edited, and refusal_of words the reason when the test
 * fails. The prompt's text, its clickable words and its accepted letters are all built from the
 * same rows, so they agree as long as they skip and space rows alike.
 */
#include "menu/commands.h"

#include <array>

#include "console/screen_text.h"
#include "menu/move_operation.h"
#include "menu/operation_form.h"
#include "menu/title_and_colors.h"
#include "menu/undo.h"
#include "menu/write_elsewhere.h"
#include "table/text.h"

namespace menu {

namespace {

// Q: the program saves, with every check before it; the run ends once the table is saved.
void save_and_quit(Editing& editing) {
    // A missing hook counts like a failed save: run_over stays as it was and the menu goes on.
    if (editing.hooks.save_table != nullptr && editing.hooks.save_table()) editing.run_over = true;
}

// X: the program runs the chosen row in DOSBox.
void try_in_dosbox(Editing& editing) {
    if (editing.hooks.try_row != nullptr)
        editing.hooks.try_row(editing.table, editing.selected_index);
}

// One above the fullest table, because command_available asks for a count below most: a full table
// still passes.
constexpr int16_t NO_LIMIT = table::MAX_OPERATIONS + 1;
// With this as its limit a command is refused once the table is full, as suits those that add an
// operation.
constexpr int16_t MOST = table::MAX_OPERATIONS;

// The order here is the order of the words in the prompt and of the summaries. A row without a
// word is absent from the prompt's text but still answers to its letter or key. Codes and keys
// must be unique, since the lookups stop at the first match.
constexpr auto COMMANDS = std::to_array<Command>({
    {.code = 'A',
     .word = "(A)dd",
     .gap = 1,
     .heading = "ADD near which operation?",
     .keys = "A",
     .help = "add an operation (not at 20 operations)",
     .summary = "add",
     .most = MOST,
     .action = add_operation,
     .remembered = true,
     .undo_selects_before = true,
     .stores_row = true},
    {.code = 'C',
     .word = "(C)hange",
     .gap = 1,
     .heading = "Pick an operation to CHANGE",
     .keys = "C",
     .help = "change an operation",
     .summary = "change",
     .most = NO_LIMIT,
     .action = change_operation,
     .remembered = true,
     .stores_row = true},
    {.code = 'D',
     .word = "(D)elete",
     .gap = 3,
     .heading = "Pick an operation to DELETE",
     .keys = "D",
     .help = "delete an operation (not below 2 operations)",
     .summary = "delete",
     .fewest = 2,
     .most = NO_LIMIT,
     .action = delete_operation,
     .remembered = true},
    {.code = 'M',
     .key = console::KEYCODE_F6,
     .heading = "Pick an operation to MOVE",
     .keys = "M, F6",
     .help = "move an operation: arrows, then Enter (Esc: back)",
     .summary = "move",
     .fewest = 2,
     .most = NO_LIMIT,
     .action = move_operation,
     .remembered = true},
    {.code = console::KEYCODE_F5,
     .key = console::KEYCODE_F5,
     .heading = "Pick an operation to COPY",
     .keys = "F5",
     .help = "copy an operation into a new one below it",
     .summary = "copy",
     .fewest = 1,
     .most = MOST,
     .action = copy_operation,
     .remembered = true,
     .stores_row = true},
    {.code = 'T',
     .word = "(T)itle/colors",
     .gap = 3,
     .keys = "T",
     .help = "title and colors",
     .summary = "title and colors",
     .most = NO_LIMIT,
     .action = edit_title_and_colors,
     .remembered = true,
     .undo_selects_before = true},
    {.code = 'Q',
     .word = "(Q)uit",
     .gap = 2,
     .keys = "Q",
     .help = "save the table and quit",
     .summary = "save and quit",
     .most = NO_LIMIT,
     .action = save_and_quit},
    {.code = 'W',
     .keys = "W",
     .help = "write the table to another file, and go on there",
     .summary = "write elsewhere",
     .most = NO_LIMIT,
     .action = write_elsewhere},
    {.code = 'X',
     .key = console::KEYCODE_F9,
     .heading = "Pick an operation to TRY",
     .keys = "X, F9",
     .help = "try an operation in DOSBox: its program runs",
     .summary = "try in DOSBox",
     .fewest = 1,
     .most = NO_LIMIT,
     .action = try_in_dosbox},
    {.code = 'U',
     .keys = "U",
     .help = "undo the last command, back to the table as loaded",
     .summary = "undo",
     .most = NO_LIMIT,
     .need = Need::UNDO_STEP,
     .action = undo_last_command},
    {.code = 'R',
     .keys = "R",
     .help = "redo what U took back, step by step",
     .summary = "redo",
     .most = NO_LIMIT,
     .need = Need::REDO_STEP,
     .action = redo_last_command},
});

bool needs_met(Need need, const Editing& editing) {
    switch (need) {
        case Need::UNDO_STEP:
            return undo_available(editing);
        case Need::REDO_STEP:
            return redo_available(editing);
        default:
            return true;
    }
}

}  // namespace

// The table has static storage, so this span and the pointers from the lookups below stay valid
// for the whole run.
std::span<const Command> commands() {
    return COMMANDS;
}

// Matches the code exactly, so a letter must already be in upper case; a blank finds nothing and
// gives null.
const Command* command_for(int16_t code) {
    for (const Command& command : COMMANDS) {
        if (command.code == code) return &command;
    }
    return nullptr;
}

const Command* command_for_key(console::KeyCode key) {
    for (const Command& command : COMMANDS) {
        // Key 0 is turned away so that it cannot match a row that names no function key.
        if (key != 0 && command.key == key) return &command;
    }
    return nullptr;
}

bool command_available(const Command& command, const Editing& editing) {
    const int16_t count = editing.table.count;
    // The lower bound is inclusive and the upper one is not: delete, with fewest 2, passes at 2
    // operations and fails at 1.
    return count >= command.fewest && count < command.most && needs_met(command.need, editing);
}

// Goes through the same conditions as command_available and must change along with it; otherwise a
// refused command would give an empty reason. For delete on a table of one operation it says "D
// needs 2 operations or more".
std::string refusal_of(const Command& command, const Editing& editing) {
    const int16_t count = editing.table.count;
    if (count >= command.most) {
        return std::to_string(command.most) + " operations is the most a table holds";
    }
    if (count < command.fewest) {
        return std::string(command.keys) + " needs " + std::to_string(command.fewest) +
               (command.fewest == 1 ? " operation" : " operations") + " or more";
    }
    if (command.need == Need::UNDO_STEP && !undo_available(editing)) {
        return "Nothing to undo: the table is as it was loaded";
    }
    if (command.need == Need::REDO_STEP && !redo_available(editing)) {
        return "Nothing to redo: R does again what U took back";
    }
    return {};
}

// Gives the first problem found with this row's letter, or an empty string. The row must exist in
// the table. Letters are compared in upper case by the given case table, as the picker does, and
// the picker reaches only the first of two rows that share a letter.
std::string letter_warning(const table::OperationTable& t, int row, const dos::CaseTable& letters) {
    const auto at = static_cast<std::size_t>(row);
    const char letter = dos::upper(static_cast<char>(t.keys[at] & 0xFF), letters);
    if (letter == ' ' || letter == '\0') return "a blank letter cannot be typed at the menu";
    for (int other = 0; other < t.count; ++other) {
        const auto there = static_cast<std::size_t>(other);
        if (other == row ||
            dos::upper(static_cast<char>(t.keys[there] & 0xFF), letters) != letter) {
            continue;
        }
        // Messages are host text: the table's bytes go in as the letters they show.
        return console::screen_glyphs_to_utf8(std::string(1, letter)) + " is also the letter of " +
               console::screen_glyphs_to_utf8(t.descriptions[there].data());
    }
    return {};
}

// Offsets count from the start of prompt_text, so both functions must skip the same rows and add
// the same gaps; a click is matched to a word by them. (A)dd starts at 0, (C)hange at 5 + 1 = 6
// and (D)elete at 6 + 8 + 1 = 15.
std::vector<PromptWord> prompt_words() {
    std::vector<PromptWord> words;
    std::size_t at = 0;
    for (const Command& command : COMMANDS) {
        if (command.word.empty()) continue;
        words.push_back({at, command.word.size(), command.code});
        at += command.word.size() + static_cast<std::size_t>(command.gap);
    }
    return words;
}

std::string prompt_text() {
    std::string text;
    std::string letters;
    for (const Command& command : COMMANDS) {
        if (command.word.empty()) continue;
        text += std::string(command.word) + std::string(static_cast<std::size_t>(command.gap), ' ');
        // The letters are gathered alongside the words and close the text as (A,C,D,T,Q).
        letters += (letters.empty() ? "" : ",") + std::string(1, static_cast<char>(command.code));
    }
    return text + "(" + letters + ")";
}

std::string command_ranges() {
    std::string ranges;
    for (const Command& command : COMMANDS) {
        // A code of zero or below is no letter, so it adds nothing to what the field accepts.
        if (command.code <= 0) continue;
        const auto letter = static_cast<char>(command.code);
        const char lower = static_cast<char>(letter - 'A' + 'a');
        // Each letter becomes two ranges of one character, upper and lower case: A gives AAaa. The
        // step to lower case holds only for codes from A to Z.
        ranges += {letter, letter, lower, lower};
    }
    return ranges;
}

std::vector<std::string> command_summaries() {
    std::vector<std::string> items;
    for (const Command& command : COMMANDS) {
        std::string keys(command.keys);
        // A row with two keys reads as a choice: "M, F6" and "move" become "M or F6 move". Only
        // the first comma is replaced, so a third key would keep its comma.
        if (const std::size_t comma = keys.find(", "); comma != std::string::npos) {
            keys.replace(comma, 2, " or ");
        }
        items.push_back(keys + " " + std::string(command.summary));
    }
    return items;
}

}  // namespace menu
