/*
 * Undo and redo kept as two stacks of whole-table snapshots in editing.history. A command takes
 * command_start before it changes anything and hands that to remember_command afterwards. Each
 * undo or redo moves one step to the other stack, together with the table it replaces.
 */
#include "menu/undo.h"

namespace menu {

UndoStep command_start(const Editing& editing) {
    return UndoStep{editing.table, editing.selected_index};
}

void remember_command(Editing& editing, UndoStep before, int16_t touched) {
    if (table::first_difference(before.table, editing.table).empty()) return;
    before.selected_index = touched;
    editing.history.undo_steps.push_back(before);
    editing.history.redo_steps.clear();
}

bool undo_available(const Editing& editing) {
    return !editing.history.undo_steps.empty();
}

void undo_last_command(Editing& editing) {
    std::vector<UndoStep>& steps = editing.history.undo_steps;
    if (steps.empty()) return;
    // The current table must be saved before it is overwritten; the undo's row goes along so that
    // a redo can rebuild the same undo step.
    editing.history.redo_steps.push_back(
        RedoStep{editing.table, editing.selected_index, steps.back().selected_index});
    editing.table = steps.back().table;
    editing.selected_index = steps.back().selected_index;
    steps.pop_back();
}

bool redo_available(const Editing& editing) {
    return !editing.history.redo_steps.empty();
}

void redo_last_command(Editing& editing) {
    std::vector<RedoStep>& steps = editing.history.redo_steps;
    if (steps.empty()) return;
    editing.history.undo_steps.push_back(UndoStep{editing.table, steps.back().undo_selected_index});
    editing.table = steps.back().table;
    editing.selected_index = steps.back().selected_index;
    steps.pop_back();
}

}  // namespace menu
