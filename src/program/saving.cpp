#include "program/saving.h"

#include "program/program_state.h"
#include "program/recovery.h"
#include "program/replace_questions.h"
#include "table/table_file.h"

namespace program {

namespace {

constexpr std::string_view NOT_SAVED = "Not saved: ";
constexpr std::string_view TRY_W = "W writes the table to another file";

void fail_to_save(const std::string& reason, const std::string& path) {
    add_notice({std::string(NOT_SAVED) + reason, path, false, std::string(TRY_W)});
}

// The table as the editor now knows it: what it holds is what is in memory.
void take_as_loaded(table::TableStore& store) {
    ProgramState& state = program_state;
    state.loaded = table::LoadResult{};
    state.loaded.kind = table::FileKind::REGULAR;
    state.loaded.identity = store.identity();
    state.as_loaded = table::operation_table;
    state.hidden_lines = 0;
    forget_used_session();
}

// The save itself, once every question was answered; true when the table is in place.
bool save_to(table::TableStore& store) {
    const table::SaveResult result = table::save_table(store, table::operation_table);
    // The editor's own rewrite, undone: the file is as it was, and no other program's doing.
    if (result.restored) program_state.loaded.identity = store.identity();
    // A save abandoned for the end of the run: the next wait for a key ends it.
    if (result.stopped) return false;
    if (!result.saved) {
        fail_to_save(result.reason, result.path);
        return false;
    }
    if (!result.reason.empty()) program_state.closing_note = result.reason;
    return true;
}

// Where the table is not a file of its own name, the closing note names where it went.
void note_where_it_went(const table::TableStore& store) {
    if (store.host_file() != store.name() && program_state.closing_note.empty())
        program_state.closing_note = "saved " + store.name();
}

}  // namespace

bool save_and_end() {
    const std::string refusal = refusal_to_replace();
    if (!refusal.empty()) {
        fail_to_save(refusal, table::table_name());
        return false;
    }
    table::TableStore& store = table::table_store();
    if (!may_replace_table() || !save_to(store)) return false;
    forget_used_session();
    note_where_it_went(store);
    return true;
}

bool write_table_to(const std::string& name) {
    if (name == table::table_name()) {
        table::TableStore& store = table::table_store();
        if (!refusal_to_replace().empty() || !may_replace_table() || !save_to(store)) return false;
    } else {
        std::string reason;
        std::unique_ptr<table::TableStore> other = table::table_store().store_for(name, reason);
        if (!other) {
            fail_to_save(reason, name);
            return false;
        }
        if (!may_replace_other(*other) || !save_to(*other)) return false;
        table::use_store(std::move(other));
    }
    take_as_loaded(table::table_store());
    add_notice({"Written to " + table::table_name(), table::table_name()});
    return true;
}

}  // namespace program
