#include "program/script_run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "menu/menu_display.h"
#include "program/code_page.h"
#include "program/hidden_lines.h"
#include "program/program_state.h"
#include "program/read_failure.h"
#include "program/replace_questions.h"
#include "program/script_edits.h"
#include "program/start_notices.h"
#include "program/table_diff.h"
#include "program/table_json.h"
#include "program/table_location.h"
#include "table/table_file.h"
#include "table/table_state.h"
#include "table/text.h"

namespace program {

namespace {

void say(const std::string& what) {
    std::fprintf(stderr, "tavelo-edit: %s\n", table::escaped(what).c_str());
}

void answer_line(const std::string& name, const std::string& what) {
    std::printf("%s: %s\n", table::escaped(name).c_str(), what.c_str());
}

std::string changes_of(int changes) {
    return std::to_string(changes) + (changes == 1 ? " change" : " changes");
}

// What one table's run starts from: nothing of the table before it.
void start_table() {
    table::restore_built_in_table();
    table::table_state.end_mark = table::EndMark::NONE;
    ProgramState& state = program_state;
    state.loaded = {};
    state.notices.clear();
    state.alike_tables.clear();
    state.hidden_lines = 0;
    state.pending_load.reset();
    state.closing_note.clear();
}

// The table's bytes as they are now, for the diff; none for a table that is not there.
std::string bytes_now(table::TableStore& store) {
    table::OpenedTable opened = store.open();
    std::string bytes;
    if (!opened.bytes) return bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = opened.bytes->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    opened.bytes->close();
    return bytes;
}

// Where the editor would open none: several spellings alike, or a table in another partition.
std::string not_opened(const table::TableStore& store) {
    const ProgramState& state = program_state;
    if (!state.alike_tables.empty()) {
        std::string names;
        for (const std::string& name : state.alike_tables)
            names += (names.empty() ? "" : ", ") + name;
        return store.name() + " does not exist; " + names + " differ from it in letter case only";
    }
    if (state.loaded.kind == table::FileKind::MISSING && !state.loaded.hint.empty())
        return store.name() + " does not exist here; " + state.loaded.hint;
    return {};
}

// Each of Q's questions refused, unless --yes answers it.
Answer script_answer(bool yes) {
    return [yes](const Question& question) {
        if (!yes) say(question.condition + ": not saved (--yes saves it all the same)");
        return yes;
    };
}

// The save, once the questions are answered; true when the table is in place.
bool save_edited(const CommandLine& line, table::TableStore& store, int changes) {
    if (const std::string refusal = refusal_to_replace(); !refusal.empty()) {
        say(refusal + ": not saved");
        return false;
    }
    if (!may_replace_table(script_answer(line.yes))) return false;
    const table::SaveResult result = table::save_table(store, table::operation_table);
    if (!result.saved) {
        say(store.name() +
            ": not saved: " + (result.stopped ? "the run was ended" : result.reason));
        return false;
    }
    if (!result.reason.empty()) say(result.reason);
    answer_line(store.name(), "saved (" + changes_of(changes) + ")");
    return true;
}

bool edit_held_table(const CommandLine& line, table::TableStore& store,
                     const std::vector<CheckedEdit>& edits) {
    load_table_file();
    if (const std::string why = not_opened(store); !why.empty()) {
        say(why + ": not saved");
        return false;
    }
    const table::OperationTable before = table::operation_table;
    std::string problem;
    int changes = apply_edits(table::operation_table, edits, run_letters(), problem);
    if (changes < 0) {
        say(store.name() + ": " + problem + ": not saved");
        return false;
    }
    // An import makes the file exactly the table: lines it does not hold are a change too, and
    // so is a file that is not there yet.
    const bool imports = std::any_of(edits.begin(), edits.end(), [](const CheckedEdit& edit) {
        return edit.kind == ScriptEdit::IMPORT;
    });
    const bool missing = program_state.loaded.kind == table::FileKind::MISSING;
    if (imports && changes == 0 && (program_state.hidden_lines > 0 || missing)) changes = 1;
    const bool same =
        changes == 0 && table::first_difference(before, table::operation_table).empty();
    if ((line.dry_run || line.diff) && !same) {
        const std::string after =
            table::table_file_text(table::operation_table, table::table_state.end_mark);
        std::fputs(unified_diff(bytes_now(store), after, store.name(), store.name()).c_str(),
                   stdout);
    }
    if (same) {
        answer_line(store.name(), "unchanged");
        return true;
    }
    if (line.dry_run) {
        answer_line(store.name(), "not saved (" + changes_of(changes) + ", --dry-run)");
        return true;
    }
    return save_edited(line, store, changes);
}

bool edit_one(const CommandLine& line, const std::string& operand,
              const std::vector<CheckedEdit>& edits) {
    start_table();
    std::string reason;
    const std::optional<std::string_view> argument =
        operand.empty() ? std::nullopt : std::optional<std::string_view>(operand);
    if (!choose_table(line, argument, reason)) {
        say(reason);
        return false;
    }
    table::TableStore& store = table::table_store();
    if (!store.hold(reason)) {
        say(reason);
        return false;
    }
    const bool done = edit_held_table(line, store, edits);
    std::fflush(stdout);  // each table's line out before the next one is waited for
    store.let_go();
    store.release();
    return done;
}

}  // namespace

int run_script(const CommandLine& line) {
    std::vector<std::string> problems;
    const std::vector<CheckedEdit> edits = check_edits(line.edits, problems);
    if (!problems.empty()) {
        for (const std::string& problem : problems) say(problem);
        std::fprintf(stderr, "%s\n", std::string(TRY_HELP).c_str());
        return 2;
    }
    bool failed = false;
    for (const std::string& operand : line.operands) failed |= !edit_one(line, operand, edits);
    return failed ? 1 : 0;
}

int export_table(table::TableStore& store) {
    HiddenLines hidden(true);
    const table::LoadResult loaded = table::load_table(
        store, table::operation_table, [&hidden](const table::ReadLine& read) { hidden.see(read); },
        true);
    // A table that does not exist yet is the one the editor shows for it, and says so.
    const bool missing = loaded.kind == table::FileKind::MISSING && loaded.open_error == 0 &&
                         loaded.open_error_text.empty() && loaded.hint.empty();
    if (!missing && refused_as_unreadable(store.name(), loaded)) return 2;
    menu::cut_to_shown_title(table::operation_table);
    std::fputs(
        table_json(table::operation_table, hidden.lines(table::operation_table), !missing).c_str(),
        stdout);
    return 0;
}

}  // namespace program
