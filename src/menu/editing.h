// What a command works on: the table, the selected row, undo and redo, and the program's hooks
// for Q and W. The editor's run has one over its own state; a script makes its own over a
// table of its own, and the same edits work on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/names.h"
#include "dos/program_search.h"
#include "table/operation_table.h"

namespace menu {

// What U puts back: the table before a command, and the row that command touched.
struct UndoStep {
    table::OperationTable table;
    int16_t selected_index;
};

// What R puts back: the table U took back, the row selected then, and the step's own row for
// the undo that R makes possible again.
struct RedoStep {
    table::OperationTable table;
    int16_t selected_index;
    int16_t undo_selected_index;
};

struct History {
    std::vector<UndoStep> undo_steps;  // the commands that changed the table, oldest first
    std::vector<RedoStep> redo_steps;  // what U took back, the last taken first
};

// What the program does for Q and W: its saves with every check before them.
struct Hooks {
    bool (*save_table)() = nullptr;                          // Q: true when saved
    bool (*write_table)(const std::string& path) = nullptr;  // W: true when written there
    // F2 in the operation form: the drives to choose a program from (none: nullptr).
    dos::Drives* (*drives_to_browse)() = nullptr;
    // X: the row tried in DOSBox.
    void (*try_row)(const table::OperationTable& t, int row) = nullptr;
};

struct Editing {
    table::OperationTable& table;
    int16_t& selected_index;
    History& history;
    const Hooks& hooks;
    bool& run_over;                 // set by a command after which the run ends (Q, once saved)
    const dos::CaseTable& letters;  // the upper case of command letters
};

}  // namespace menu
