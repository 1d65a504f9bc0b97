#include "menu/commands.h"

#include <array>

#include "menu/operation_form.h"
#include "menu/title_and_colors.h"
#include "menu/undo.h"
#include "table/table_state.h"

namespace menu {

namespace {

// Q: the program saves, with every check before it; the run ends once the table is saved.
void save_and_quit() {
    if (menu_state.save_table != nullptr && menu_state.save_table()) menu_state.run_over = true;
}

constexpr int16_t NO_LIMIT = table::MAX_OPERATIONS + 1;

constexpr auto COMMANDS = std::to_array<Command>({
    {'A', "(A)dd", "ADD near which operation?", "A", "add an operation (not at 20 operations)",
     "add", 0, table::MAX_OPERATIONS, Need::NOTHING, add_operation, true, true},
    {'C', "(C)hange", "Pick an operation to CHANGE", "C", "change an operation", "change", 0,
     NO_LIMIT, Need::NOTHING, change_operation, true, false},
    {'D', "(D)elete", "Pick an operation to DELETE", "D",
     "delete an operation (not below 2 operations)", "delete", 2, NO_LIMIT, Need::NOTHING,
     delete_operation, true, false},
    {'T', "(T)itle/colors", "", "T", "title and colors", "title and colors", 0, NO_LIMIT,
     Need::NOTHING, edit_title_and_colors, true, true},
    {'Q', "(Q)uit", "", "Q", "save the table and quit", "save and quit", 0, NO_LIMIT, Need::NOTHING,
     save_and_quit, false, false},
    {'U', "", "", "U", "undo the last command, back to the table as loaded", "undo", 0, NO_LIMIT,
     Need::UNDO_STEP, undo_last_command, false, false},
});

bool needs_met(Need need) {
    switch (need) {
        case Need::UNDO_STEP:
            return undo_available();
        default:
            return true;
    }
}

}  // namespace

std::span<const Command> commands() {
    return COMMANDS;
}

const Command* command_for(int16_t letter) {
    for (const Command& command : COMMANDS) {
        if (command.letter == letter) return &command;
    }
    return nullptr;
}

bool command_available(const Command& command) {
    const int16_t count = table::operation_table.count;
    return count >= command.fewest && count < command.most && needs_met(command.need);
}

std::string command_ranges() {
    std::string ranges;
    for (const Command& command : COMMANDS) {
        if (!command_available(command)) continue;
        const char lower = static_cast<char>(command.letter - 'A' + 'a');
        ranges += {command.letter, command.letter, lower, lower};
    }
    return ranges;
}

std::vector<std::string> command_summaries() {
    std::vector<std::string> items;
    for (const Command& command : COMMANDS) {
        items.push_back(std::string(command.keys) + " " + std::string(command.summary));
    }
    return items;
}

}  // namespace menu
