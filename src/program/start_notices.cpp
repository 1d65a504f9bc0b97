/*
 * Loads the table file in two steps and turns what the load found into notices.
 * start_loading_table_file reads the rows and parks the rest in program_state.pending_load;
 * finish_loading_table_file reads on to the end, records the result in program_state and runs each
 * function of START_NOTICES over it. load_table_file does both at once for callers that need the
 * whole result. The notice functions read only what was recorded before them, so the state must be
 * complete when they run.
 */
#include "program/start_notices.h"

#include <array>
#include <memory>
#include <string>

#include "menu/menu_display.h"
#include "program/hidden_lines.h"
#include "program/program_state.h"
#include "program/read_failure.h"
#include "program/what_runs.h"
#include "table/table_file.h"

namespace program {

namespace {

using Notices = std::vector<Notice>;

void read_error(ProgramState& state, Notices& notices) {
    const std::string& name = table::table_name();
    if (state.loaded.kind == table::FileKind::MISSING && !state.loaded.hint.empty()) {
        notices.push_back({name + " does not exist here; " + state.loaded.hint, name, false});
        return;
    }
    // An empty text means the load has no failure to report, and no notice is made.
    const std::string failure = nothing_read(state.loaded, false);
    if (!failure.empty()) notices.push_back({name + " read error: " + failure, name, false});
}

void spellings_alike(ProgramState& state, Notices& notices) {
    if (state.alike_tables.empty()) return;
    std::string names;
    for (const std::string& name : state.alike_tables) names += (names.empty() ? "" : ", ") + name;
    const std::string& name = table::table_name();
    notices.push_back({name + " does not exist; " + names +
                           " differ from it in letter case only: none was opened",
                       name, false});
}

void lines_that_change(ProgramState& state, Notices& notices) {
    // Also 0 when the file was not read whole or none was opened, so a failed read does not bring
    // this notice as well.
    if (state.hidden_lines == 0) return;
    const std::string& name = table::table_name();
    notices.push_back({name + ": " + count_of_lines(state.hidden_lines) +
                           " will change when saved: tavelo-edit --check " +
                           table::table_store().check_arguments(),
                       name});
}

void programs_not_there(ProgramState& state, Notices& notices) {
    int missing = 0;
    const table::OperationTable& t = table::operation_table;
    // With no drives known the loop is skipped and no program is reported. Only a verdict of
    // WILL_NOT_RUN counts as not there.
    for (int row = 0; !state.drives.empty() && row < t.count; ++row) {
        const dos::Verdict verdict =
            look_for_program(state.drives, table::table_store(), t, static_cast<std::size_t>(row));
        if (verdict.kind == dos::Verdict::WILL_NOT_RUN) ++missing;
    }
    if (missing == 0) return;
    const std::string what =
        missing == 1 ? " operation names a program that is" : " operations name programs that are";
    notices.push_back({std::to_string(missing) + what + " not there: tavelo-edit --check", ""});
}

// The state is not needed here, but each entry of START_NOTICES has the same signature.
void leftovers(ProgramState&, Notices& notices) {
    const std::string& name = table::table_name();
    for (const std::string& left : table::table_store().leftovers()) {
        notices.push_back(
            {left + " is a table a stopped save left; " + name + " is as it was", left});
    }
}

// Each says what it has to say, in this order.
constexpr auto START_NOTICES = std::to_array<void (*)(ProgramState&, Notices&)>({
    read_error,
    spellings_alike,
    lines_that_change,
    programs_not_there,
    leftovers,
});

}  // namespace

// A load that has shown its rows and has the rest of the file to read.
struct PendingLoad {
    // Declared before load, whose callback refers to it: members go in reverse order, so load is
    // destroyed first.
    HiddenLines hidden;
    std::unique_ptr<table::TableLoad> load;
};

// The load and its HiddenLines live on the heap, since the callback's reference must hold until
// the finish, long after this returns.
void start_loading_table_file() {
    auto pending = std::make_shared<PendingLoad>();
    HiddenLines& hidden = pending->hidden;
    pending->load = std::make_unique<table::TableLoad>(
        table::table_store(), table::operation_table,
        [&hidden](const table::ReadLine& read) { hidden.see(read); });
    menu::cut_to_shown_title(table::operation_table);
    // Stored before the test below, because finish_loading_table_file takes the load from here.
    program_state.pending_load = pending;
    // Read to its end already (no lines past the table): nothing is left for later.
    if (pending->load->finished()) finish_loading_table_file();
}

bool table_file_pending() {
    return program_state.pending_load != nullptr;
}

// Does nothing without a load in waiting, so a second call is harmless and adds no notice twice.
void finish_loading_table_file() {
    ProgramState& state = program_state;
    if (!state.pending_load) return;
    const std::shared_ptr<PendingLoad> pending =
        std::static_pointer_cast<PendingLoad>(state.pending_load);
    // The local pointer keeps the load alive from here on, while table_file_pending already says
    // false.
    state.pending_load.reset();
    pending->load->finish();
    state.loaded = pending->load->result();
    table::table_state.end_mark = state.loaded.end_mark;
    const bool read = nothing_read(state.loaded, false).empty() && state.alike_tables.empty();
    // Set before the notices are made, since lines_that_change reads it. A count from a file read
    // only in part would mislead, so it is then 0.
    state.hidden_lines =
        read && state.loaded.read_whole() ? pending->hidden.total(table::operation_table) : 0;
    Notices notices;
    for (auto notice : START_NOTICES) notice(state, notices);
    for (Notice& notice : notices) add_notice(std::move(notice));
}

// Nothing is left pending on return, so program_state.loaded and hidden_lines can be read at once,
// as edit_held_table does.
void load_table_file() {
    start_loading_table_file();
    finish_loading_table_file();
}

}  // namespace program
