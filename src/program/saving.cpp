#include "program/saving.h"

#include "menu/message_line.h"
#include "program/program_state.h"
#include "program/recovery.h"
#include "program/table_guard.h"
#include "table/image_store.h"
#include "table/table_file.h"

namespace program {

namespace {

constexpr std::string_view NOT_SAVED = "Not saved: ";
constexpr std::string_view TRY_W = "W writes the table to another file";

void fail_to_save(const std::string& reason, const std::string& path) {
    program_state.notice = std::string(NOT_SAVED) + reason;
    program_state.notice_path = path;
    program_state.notice_hint = TRY_W;
}

// The file as the editor now knows it: what it holds is what is in memory.
void take_as_loaded(const std::string& path) {
    ProgramState& state = program_state;
    state.loaded = table::LoadResult{};
    state.loaded.kind = table::FileKind::REGULAR;
    state.loaded.identity = table::table_store().identity(path);
    state.as_loaded = table::operation_table;
    state.hidden_lines = 0;
    forget_used_session();
}

// The save itself, once every question was answered; true when the table is in place.
bool save_to(const std::string& path) {
    const table::SaveResult result = table::save_table(table::operation_table, path);
    // The editor's own rewrite, undone: the file is as it was, and no other program's doing.
    if (result.restored) program_state.loaded.identity = table::table_store().identity(path);
    // A save abandoned for the end of the run: the next wait for a key ends it.
    if (result.stopped) return false;
    if (!result.saved) {
        fail_to_save(result.reason, result.path);
        return false;
    }
    if (!result.reason.empty()) program_state.closing_note = result.reason;
    return true;
}

}  // namespace

bool save_and_end() {
    const std::string refusal = refusal_to_replace();
    if (!refusal.empty()) {
        fail_to_save(refusal, table::table_path);
        return false;
    }
    if (!may_replace_table() || !save_to(table::table_path)) return false;
    forget_used_session();
    // Inside a disk image the closing note names where the table went.
    if (table::table_state.store == &table::image_store() && program_state.closing_note.empty()) {
        program_state.closing_note = "saved " + table::table_path;
    }
    return true;
}

bool write_table_to(const std::string& path) {
    if (path == table::table_path) {
        if (!refusal_to_replace().empty() || !may_replace_table() || !save_to(path)) return false;
    } else {
        // Another file: the file store, whatever held the table until now.
        const table::TableStore* kept = table::table_state.store;
        table::table_state.store = &table::file_store();
        if (!may_replace_other(path) || !save_to(path)) {
            table::table_state.store = kept;
            return false;
        }
        table::table_path = path;
    }
    take_as_loaded(path);
    program_state.notice = "Written to " + path;
    program_state.notice_path = path;
    program_state.notice_quiet = true;
    return true;
}

}  // namespace program
