#include "program/replace_questions.h"

#include "menu/difference_screen.h"
#include "menu/message_line.h"
#include "program/program_state.h"
#include "program/read_failure.h"
#include "program/recovery.h"
#include "table/table_file.h"
#include "table/table_state.h"

namespace program {

namespace {

constexpr std::string_view REPLACE_IT = ": replace it?";

// V: the table's file as it is now, and as the save would write it.
void view_save() {
    menu::show_difference(
        table::table_bytes_now(table::table_store()),
        table::table_file_text(table::operation_table, table::table_state.end_mark));
}

// The user at the screen answers each question there; V shows what the save changes.
bool ask_on_screen(const Question& question) {
    return menu::ask_yes_no_or_view(question.condition + std::string(question.ask) + " (Y/N/V)",
                                    question.path, view_save);
}

// W's questions are about another file: no V.
bool ask_about_other(const Question& question) {
    return menu::ask_yes_no(question.condition + std::string(question.ask) + " (Y/N)",
                            question.path);
}

// What every table is asked about before it is written: who else holds it, and whether the
// file system it is on may take a write.
bool may_write_into(table::TableStore& store, const Answer& answer) {
    const std::string host = store.host_file();
    if (store.in_use() &&
        !answer({host + " is in use by another program", ": replace the table in it?", host})) {
        return false;
    }
    if (!store.damage().empty() &&
        !answer({host + " has a damaged file system", ": write into it anyway?", host})) {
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
    return menu::ask_yes_no_or_view("Discard the changes? (Y/N/V)", "", view_save);
}

bool may_replace_table(const Answer& answer) {
    const ProgramState& state = program_state;
    table::TableStore& store = table::table_store();
    const std::string name = store.name();
    const std::string failure = read_failure(state.loaded);
    if (!failure.empty() &&
        !answer({name + " could not be read (" + failure + ")", REPLACE_IT, name}))
        return false;
    const table::TableIdentity now = store.identity();
    // A table that could not be looked at has no identity to compare: its question was asked.
    const bool seen = state.loaded.identity.exists || failure.empty();
    const bool changed = seen && now.exists && !(now == state.loaded.identity);
    if (changed && !answer({name + " changed since it was read", REPLACE_IT, name})) return false;
    if (store.read_only() && !answer({name + " is read-only", REPLACE_IT, name})) return false;
    if (!may_write_into(store, answer)) return false;
    if (state.hidden_lines > 0 &&
        !answer({name + ": saving drops or changes " + count_of_lines(state.hidden_lines) +
                     " you have not seen",
                 REPLACE_IT, name})) {
        return false;
    }
    return true;
}

bool may_replace_table() {
    return may_replace_table(ask_on_screen);
}

bool may_replace_other(table::TableStore& other) {
    if (!other.identity().exists) return may_write_into(other, ask_about_other);
    if (!menu::ask_yes_no(other.name() + " exists: replace it? (Y/N)", other.name())) return false;
    if (other.read_only() &&
        !menu::ask_yes_no(other.name() + " is read-only: replace it? (Y/N)", other.name())) {
        return false;
    }
    return may_write_into(other, ask_about_other);
}

}  // namespace program
