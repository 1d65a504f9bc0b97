/*
 * Keeps undo and redo as two stacks of whole table copies in menu_state. A command takes a copy
 * with command_start and hands it to remember_command when done; undo and redo then swap the
 * current table with the top of one stack and push it on the other.
 */
#include "menu/undo.h"

#include "table/table_state.h"

namespace menu {

UndoStep command_start() {
    return UndoStep{table::operation_table, selected_index};
}

void remember_command(UndoStep before, int16_t touched) {
    // A command that changed nothing adds no step and leaves the redo stack usable.
    if (table::first_difference(before.table, table::operation_table).empty()) return;
    before.selected_index = touched;
    menu_state.undo_steps.push_back(before);
    menu_state.redo_steps.clear();
}

bool undo_available() {
    return !menu_state.undo_steps.empty();
}

void undo_last_command() {
    std::vector<UndoStep>& steps = menu_state.undo_steps;
    if (steps.empty()) return;
    // The current state must be saved before the assignments below overwrite it.
    menu_state.redo_steps.push_back(
        RedoStep{table::operation_table, selected_index, steps.back().selected_index});
    table::operation_table = steps.back().table;
    selected_index = steps.back().selected_index;
    steps.pop_back();
}

bool redo_available() {
    return !menu_state.redo_steps.empty();
}

void redo_last_command() {
    std::vector<RedoStep>& steps = menu_state.redo_steps;
    if (steps.empty()) return;
    menu_state.undo_steps.push_back(
        UndoStep{table::operation_table, steps.back().undo_selected_index});
    table::operation_table = steps.back().table;
    selected_index = steps.back().selected_index;
    steps.pop_back();
}

}  // namespace menu
