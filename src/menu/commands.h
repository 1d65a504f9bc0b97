// The commands of the command prompt, one row each: the letters the prompt takes, the words a
// click gives, the picker's headings, the prompt's help and --help all come from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_state.h"

namespace menu {

// What a command needs besides its counts of operations.
enum class Need : uint8_t { NOTHING, UNDO_STEP };

struct Command {
    char letter;
    std::string_view word;     // the prompt's word that a click on it gives; empty: none
    std::string_view heading;  // the picker's heading; empty: the command picks no row
    std::string_view keys;     // how the help names the command's keys
    std::string_view help;     // its line in the prompt's help
    std::string_view summary;  // its few words in --help
    int16_t fewest;            // refused with fewer operations than this
    int16_t most;              // refused at this many operations or more
    Need need;
    void (*action)();
    bool remembered;  // a step that U can take back
    // After an undo of it, the row selected before the command is selected again (not the one
    // it picked).
    bool undo_selects_before;
};

std::span<const Command> commands();

// The command of this letter (upper case), or nullptr.
const Command* command_for(int16_t letter);

// Whether the prompt takes the command now: its counts and what it needs.
bool command_available(const Command& command);

// The prompt field's allowed ranges: both cases of every command available now.
std::string command_ranges();

// --help's words for each command of the prompt: its keys and what it does.
std::vector<std::string> command_summaries();

}  // namespace menu
