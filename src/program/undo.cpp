/*
 * Undo puts back a whole earlier table instead of reversing single edits. command_start has to run
 * before the command changes anything; remember_command then stacks that step only if the table
 * now differs, and undo_last_command pops the newest.
 */
#include "program/undo.h"

#include "menu/menu_state.h"
#include "table/table_state.h"

namespace program {

UndoStep command_start() {
    return UndoStep{table::operation_table, menu::selected_index};
}

void remember_command(UndoStep before, int16_t touched) {
    if (table::first_difference(before.table, table::operation_table).empty()) return;
    before.selected_index = touched;
    program_state.undo_steps.push_back(before);
}

bool undo_available() {
    return !program_state.undo_steps.empty();
}

void undo_last_command() {
    std::vector<UndoStep>& steps = program_state.undo_steps;
    if (steps.empty()) return;
    table::operation_table = steps.back().table;
    menu::selected_index = steps.back().selected_index;
    steps.pop_back();
}

}  // namespace program
