// The commands of the command prompt, one row each: the letters the prompt takes, its words and
// where a click on them falls, the picker's headings, the prompt's help and --help all come
// from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "menu/editing.h"

namespace menu {

// What a command needs besides its counts of operations.
enum class Need : uint8_t { NOTHING, UNDO_STEP, REDO_STEP };

struct Command {
    // What command_key holds for it: its letter, or for a command without one, its key.
    int16_t code = 0;
    console::KeyCode key = 0;       // a function key that gives the command too, or 0
    std::string_view word = {};     // its word in the prompt's text, which a click gives; or none
    int gap = 0;                    // the blanks after its word there
    std::string_view heading = {};  // the picker's heading; empty: the command picks no row
    std::string_view keys = {};     // how the help names the command's keys
    std::string_view help = {};     // its line in the prompt's help
    std::string_view summary = {};  // its few words in --help
    int16_t fewest = 0;             // refused with fewer operations than this
    int16_t most = 0;               // refused at this many operations or more
    Need need = Need::NOTHING;
    void (*action)(Editing& editing) = nullptr;
    bool remembered = false;  // a step that U can take back
    // After an undo of it, the row selected before the command is selected again (not the one
    // it picked).
    bool undo_selects_before = false;
    // It stores a row the user typed (selected_index names it then): the program says what
    // the menu shell will make of it.
    bool stores_row = false;
};

std::span<const Command> commands();

// The command of this code (an upper-case letter, or a function key), or nullptr.
const Command* command_for(int16_t code);

// The command a function key gives at the prompt, or nullptr.
const Command* command_for_key(console::KeyCode key);

// Whether the prompt takes the command now: its counts and what it needs.
bool command_available(const Command& command, const Editing& editing);

// Why the prompt does not take the command now, its limit in the words; empty when it does.
std::string refusal_of(const Command& command, const Editing& editing);

// Why the menu shell cannot choose the row by its letter (a blank letter, or one an earlier
// row has: "W is also the letter of Word processing"), or empty.
std::string letter_warning(const table::OperationTable& t, int row, const dos::CaseTable& letters);

// The prompt's text: the commands' words, each with its gap, then their letters in brackets.
std::string prompt_text();

// Where each word stands in the prompt's text, from 0: the code a click on it gives.
struct PromptWord {
    std::size_t first;
    std::size_t length;
    int16_t code;
};
std::vector<PromptWord> prompt_words();

// The prompt field's allowed ranges: both cases of every command's letter.
std::string command_ranges();

// --help's words for each command of the prompt: its keys and what it does.
std::vector<std::string> command_summaries();

}  // namespace menu
