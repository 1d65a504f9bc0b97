// The questions asked before a table is replaced (Q, W) or thrown away (Esc), each in turn.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "table/table_store.h"

namespace program {

// The reason Q must not replace the table at all, or empty.
std::string refusal_to_replace();

// Esc at the command prompt: true when nothing differs from the table as loaded, or the user
// answers Y to "Discard the changes? (Y/N)".
bool may_discard_changes();

// A question before a save: what is so of the table, and what is asked about it.
struct Question {
    std::string condition;  // "menu.tbl is read-only"
    std::string_view ask;   // ": replace it?"
    std::string path;       // the name in it that must stay whole
};

// Who answers: the user at the screen, or the rule of a run without a terminal.
using Answer = std::function<bool(const Question&)>;

// Asks before replacing a table that was not read whole, that changed since it was read, that
// is read-only, that another program holds, whose file system is damaged, or that holds
// lines the save would drop or change unseen: each question in turn; true when the save may
// go ahead.
bool may_replace_table();
bool may_replace_table(const Answer& answer);

// W to another table: asks before replacing one that exists (and again when it is read-only,
// held or on a damaged file system); true when the save may go ahead.
bool may_replace_other(table::TableStore& other);

}  // namespace program
