/*
 * Applies the checked edits of one command line to each table named. run_script checks the edits
 * once, then gives each table to edit_one, either in this process or, when there are enough
 * tables, in forked workers. The table in memory and program_state are globals that edit_one
 * resets for each table, so two tables can be in work at once only in separate processes. What a
 * table has to say is gathered in a Said and printed when its turn comes, which keeps the output
 * in the order of the operands. export_table stands apart: it loads one table and writes it as
 * JSON.
 */
#include "program/script_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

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

// What a table's run says, on standard output and on standard error, kept until the table is
// done: the tables of one run are said in the order named, whichever process did them.
struct Said {
    // Bound for standard output: the answers and any diff.
    std::string out;
    std::string err;
    void problem(const std::string& what) { err += "tavelo-edit: " + table::escaped(what) + "\n"; }
    // Only the name is escaped: what is made up here, of fixed words and a count.
    void answer(const std::string& name, const std::string& what) {
        out += table::escaped(name) + ": " + what + "\n";
    }
};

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
    // Names left from the table before would make not_opened refuse this one.
    state.alike_tables.clear();
    state.hidden_lines = 0;
    state.pending_load.reset();
    state.closing_note.clear();
}

// Where the editor would open none: several spellings alike, or a table in another partition.
std::string not_opened(const table::TableStore& store) {
    // An empty result means the table may be edited. Called after load_table_file, which fills
    // state.loaded; a missing table without a hint passes, and is created by the save.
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
Answer script_answer(bool yes, Said& said) {
    // The answer holds said by reference, so it must not outlive the table's run.
    return [yes, &said](const Question& question) {
        if (!yes) said.problem(question.condition + ": not saved (--yes saves it all the same)");
        return yes;
    };
}

// The save, once the questions are answered; true when the table is in place.
bool save_edited(const CommandLine& line, table::TableStore& store, int changes, Said& said) {
    // A refusal comes before the questions and is final: --yes has no effect on it.
    if (const std::string refusal = refusal_to_replace(); !refusal.empty()) {
        said.problem(refusal + ": not saved");
        return false;
    }
    if (!may_replace_table(script_answer(line.yes, said))) return false;
    const table::SaveResult result = table::save_table(store, table::operation_table);
    if (!result.saved) {
        said.problem(store.name() +
                     ": not saved: " + (result.stopped ? "the run was ended" : result.reason));
        return false;
    }
    // A save can succeed and still carry a reason; it goes to standard error, and the table counts
    // as done.
    if (!result.reason.empty()) said.problem(result.reason);
    said.answer(store.name(), "saved (" + changes_of(changes) + ")");
    return true;
}

// Loads, edits and then saves or only reports, with the store already held by edit_one. True means
// nothing failed, which takes in an unchanged table and a dry run.
bool edit_held_table(const CommandLine& line, table::TableStore& store,
                     const std::vector<CheckedEdit>& edits, Said& said) {
    load_table_file();
    if (const std::string why = not_opened(store); !why.empty()) {
        said.problem(why + ": not saved");
        return false;
    }
    // Copied after the load, so that what the load itself does to the table is not taken for an
    // edit.
    const table::OperationTable before = table::operation_table;
    std::string problem;
    int changes = apply_edits(table::operation_table, edits, run_letters(), problem);
    // Edits before the failing one may already be in the table in memory. Nothing of it is saved,
    // and start_table puts the built-in table back before the next one.
    if (changes < 0) {
        said.problem(store.name() + ": " + problem + ": not saved");
        return false;
    }
    // An import makes the file exactly the table: lines it does not hold are a change too, and
    // so is a file that is not there yet.
    const bool imports = std::any_of(edits.begin(), edits.end(), [](const CheckedEdit& edit) {
        return edit.kind == ScriptEdit::IMPORT;
    });
    const bool missing = program_state.loaded.kind == table::FileKind::MISSING;
    // For example, importing rows equal to those of a file with two hidden lines gives 0 changes
    // from apply_edits; it becomes 1 here, so the table is saved and not called unchanged.
    if (imports && changes == 0 && (program_state.hidden_lines > 0 || missing)) changes = 1;
    const bool same =
        changes == 0 && table::first_difference(before, table::operation_table).empty();
    // --diff alone shows the difference and goes on to the save; --dry-run shows it and stops
    // below. The diff is taken before the save, while the store still gives the old bytes.
    if ((line.dry_run || line.diff) && !same) {
        const std::string after =
            table::table_file_text(table::operation_table, table::table_state.end_mark);
        said.out += unified_diff(table::table_bytes_now(store), after, store.name(), store.name());
    }
    if (same) {
        said.answer(store.name(), "unchanged");
        return true;
    }
    if (line.dry_run) {
        said.answer(store.name(), "not saved (" + changes_of(changes) + ", --dry-run)");
        return true;
    }
    return save_edited(line, store, changes, said);
}

// One table from start to end. The order matters: the globals are reset before choose_table sets
// up the store, and the store is held before the table is read, so the hold covers the reading,
// the edits and the save.
bool edit_one(const CommandLine& line, const std::string& operand,
              const std::vector<CheckedEdit>& edits, Said& said) {
    start_table();
    std::string reason;
    // An empty operand is passed on as no argument at all.
    const std::optional<std::string_view> argument =
        operand.empty() ? std::nullopt : std::optional<std::string_view>(operand);
    if (!choose_table(line, argument, reason)) {
        said.problem(reason);
        return false;
    }
    table::TableStore& store = table::table_store();
    if (!store.hold(reason)) {
        said.problem(reason);
        return false;
    }
    const bool done = edit_held_table(line, store, edits, said);
    store.let_go();
    store.release();
    return done;
}

// All of a table's standard output comes before its standard error, whatever order the two were
// said in.
void said_now(const Said& said) {
    std::fputs(said.out.c_str(), stdout);
    std::fflush(stdout);  // each table's lines out before the next one is waited for
    std::fputs(said.err.c_str(), stderr);
}

// ---- many tables at once ----

// A save waits for the disk twice (the file, its folder): many tables go to workers, one a
// core, each taking every Nth table; each table's words come back through a pipe and go out in
// the order the tables were named.
constexpr std::size_t TABLES_A_WORKER = 4;

// With 4 cores, 20 tables give min(4, 5) = 4 workers, and 8 give 2. With 7 the result is 1, which
// run_script takes as a run without workers. hardware_concurrency may return 0 when it cannot
// tell, hence the floor of 1.
std::size_t worker_count(std::size_t tables) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores, tables / TABLES_A_WORKER);
}

// In the machine's own byte order, which will do since both ends of the pipe are forks of one
// process.
void put_number(std::string& record, uint64_t number) {
    record.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// When too few bytes are left, record stays as it was and the reader stops there.
bool take_number(std::string_view& record, uint64_t& number) {
    if (record.size() < sizeof number) return false;
    std::memcpy(&number, record.data(), sizeof number);
    record.remove_prefix(sizeof number);
    return true;
}

// Held in an optional by the parent, so that a table that failed (done is false) differs from one
// no worker reported.
struct TableDone {
    bool done = false;
    Said said;
};

// A worker's tables, as records on fd: the table's place among them, whether it was done,
// and what it said.
[[noreturn]] void work(const CommandLine& line, const std::vector<CheckedEdit>& edits,
                       std::size_t first, std::size_t step, int fd) {
    // With 3 workers, the one with first 1 takes tables 1, 4, 7 and so on; no two workers share a
    // table.
    for (std::size_t at = first; at < line.operands.size(); at += step) {
        Said said;
        const bool done = edit_one(line, line.operands[at], edits, said);
        std::string record;
        // Three numbers, out, a number, err: with 13 bytes of out and an empty err the record is
        // 24 + 13 + 8 = 45 bytes. read_records must take the fields in this same order.
        put_number(record, at);
        put_number(record, done ? 1 : 0);
        put_number(record, said.out.size());
        record += said.out;
        put_number(record, said.err.size());
        record += said.err;
        // A pipe may take only part of a record, and blocks when full until gather reads from it.
        for (std::size_t sent = 0; sent < record.size();) {
            const ssize_t wrote = ::write(fd, record.data() + sent, record.size() - sent);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) ::_exit(1);
            sent += static_cast<std::size_t>(wrote);
        }
    }
    ::_exit(0);
}

// Stops at the first record that is cut short, as when a worker ended in the middle of a write.
// Whole records before it are kept, and the cut table stays empty in tables.
void read_records(std::string_view records, std::vector<std::optional<TableDone>>& tables) {
    for (;;) {
        uint64_t at = 0, done = 0, length = 0;
        // The lengths and the place are checked before use, so a cut record neither reads past the
        // end nor writes outside tables.
        if (!take_number(records, at) || !take_number(records, done) ||
            !take_number(records, length) || records.size() < length || at >= tables.size())
            return;
        TableDone table;
        table.done = done != 0;
        table.said.out = std::string(records.substr(0, length));
        records.remove_prefix(length);
        if (!take_number(records, length) || records.size() < length) return;
        table.said.err = std::string(records.substr(0, length));
        records.remove_prefix(length);
        tables[at] = std::move(table);
    }
}

// Reads every worker's pipe to its end.
std::vector<std::string> gather(const std::vector<int>& fds) {
    // read[i] and waiting[i] belong to the same worker throughout, so entries are never erased
    // from waiting.
    std::vector<std::string> read(fds.size());
    std::vector<pollfd> waiting;
    for (const int fd : fds) waiting.push_back({fd, POLLIN, 0});
    std::size_t open = fds.size();
    while (open > 0) {
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            // Any event leads to a read, a hang-up too: what is still in the pipe comes first,
            // then the 0 that ends it.
            if (waiting[i].fd < 0 || waiting[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(waiting[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                read[i].append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(waiting[i].fd);
                // poll passes over a negative descriptor, so a finished worker no longer wakes the
                // loop.
                waiting[i].fd = -1;
                --open;
            }
        }
    }
    return read;
}

int run_in_workers(const CommandLine& line, const std::vector<CheckedEdit>& edits,
                   std::size_t workers) {
    // Emptied before the forks, or each child would start with a copy of the text still in the
    // buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<int> fds;
    std::vector<pid_t> children;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) break;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            // Read ends inherited from earlier workers. Were they kept, a write by one of those
            // workers would not fail once the parent is gone.
            for (const int fd : fds) ::close(fd);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a worker ends with its run
            // Never returns: the child leaves through _exit, so it does not go on with the
            // parent's loop.
            work(line, edits, worker, workers, ends[1]);
        }
        ::close(ends[1]);
        if (child < 0) {
            ::close(ends[0]);
            break;
        }
        // The parent's write end is closed by now, before the next fork. An open copy of it
        // anywhere would keep gather from seeing the end of this pipe.
        fds.push_back(ends[0]);
        children.push_back(child);
    }
    if (children.empty()) {
        say(std::string("cannot start the workers: ") + std::strerror(errno));
        return 1;
    }
    // Read before waiting: a worker blocked on a full pipe would never exit, and waitpid would
    // never return.
    const std::vector<std::string> records = gather(fds);
    for (const pid_t child : children) ::waitpid(child, nullptr, 0);
    std::vector<std::optional<TableDone>> tables(line.operands.size());
    for (const std::string& record : records) read_records(record, tables);
    bool failed = false;
    for (std::size_t at = 0; at < tables.size(); ++at) {
        // No whole record came back for this table, so it counts as failed.
        if (!tables[at]) {
            say(line.operands[at] + ": not done: the process that had it ended first");
            failed = true;
            continue;
        }
        failed |= !tables[at]->done;
        said_now(tables[at]->said);
    }
    return failed ? 1 : 0;
}

}  // namespace

int run_script(const CommandLine& line) {
    std::vector<std::string> problems;
    // Checked before a table is opened, so one bad value leaves all of them untouched.
    const std::vector<CheckedEdit> edits = check_edits(line.edits, problems);
    if (!problems.empty()) {
        for (const std::string& problem : problems) say(problem);
        std::fprintf(stderr, "%s\n", std::string(TRY_HELP).c_str());
        return 2;
    }
    const std::size_t workers = worker_count(line.operands.size());
    if (workers > 1) return run_in_workers(line, edits, workers);
    bool failed = false;
    for (const std::string& operand : line.operands) {
        Said said;
        // edit_one runs whatever failed holds: a refused table does not stop the ones after it.
        failed |= !edit_one(line, operand, edits, said);
        said_now(said);
    }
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
    // The same cut start_loading_table_file makes, so the JSON has the title as the editor loads
    // it.
    menu::cut_to_shown_title(table::operation_table);
    std::fputs(
        table_json(table::operation_table, hidden.lines(table::operation_table), !missing).c_str(),
        stdout);
    return 0;
}

}  // namespace program
