#include "program/replace_questions.h"

#include "menu/message_line.h"
#include "program/program_state.h"
#include "program/read_failure.h"
#include "program/recovery.h"
#include "table/table_state.h"

namespace program {

namespace {

// The table's name, then the condition, then the question.
bool ask(const table::TableStore& store, std::string_view condition) {
    return menu::ask_yes_no(store.name() + std::string(condition) + ": replace it? (Y/N)",
                            store.name());
}

// What every table is asked about before it is written: who else holds it, and whether the
// file system it is on may take a write.
bool may_write_into(table::TableStore& store) {
    const std::string host = store.host_file();
    if (store.in_use() &&
        !menu::ask_yes_no(host + " is in use by another program: replace the table in it? (Y/N)",
                          host)) {
        return false;
    }
    if (!store.damage().empty() &&
        !menu::ask_yes_no(host + " has a damaged file system: write into it anyway? (Y/N)", host)) {
        return false;
    }
    return true;
}

}  // namespace

std::string refusal_to_replace() {
    if (program_state.loaded.kind != table::FileKind::OTHER) return {};
    return table::table_name() + " is not a regular file";
}

bool may_discard_changes() {
    if (!unsaved_changes()) return true;
    return menu::ask_yes_no("Discard the changes? (Y/N)", "");
}

bool may_replace_table() {
    const ProgramState& state = program_state;
    table::TableStore& store = table::table_store();
    const std::string failure = read_failure(state.loaded);
    if (!failure.empty() && !ask(store, " could not be read (" + failure + ")")) return false;
    const table::TableIdentity now = store.identity();
    // A table that could not be looked at has no identity to compare: its question was asked.
    const bool seen = state.loaded.identity.exists || failure.empty();
    const bool changed = seen && now.exists && !(now == state.loaded.identity);
    if (changed && !ask(store, " changed since it was read")) return false;
    if (store.read_only() && !ask(store, " is read-only")) return false;
    if (!may_write_into(store)) return false;
    if (state.hidden_lines > 0 &&
        !ask(store, ": saving drops or changes " + count_of_lines(state.hidden_lines) +
                        " you have not seen")) {
        return false;
    }
    return true;
}

bool may_replace_other(table::TableStore& other) {
    if (!other.identity().exists) return may_write_into(other);
    if (!menu::ask_yes_no(other.name() + " exists: replace it? (Y/N)", other.name())) return false;
    if (other.read_only() &&
        !menu::ask_yes_no(other.name() + " is read-only: replace it? (Y/N)", other.name())) {
        return false;
    }
    return may_write_into(other);
}

}  // namespace program
