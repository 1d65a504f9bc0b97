#include "program/table_guard.h"

#include <dirent.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "menu/menu_display.h"
#include "menu/message_line.h"
#include "program/program_state.h"
#include "program/recovery.h"
#include "program/what_runs.h"
#include "table/table_file.h"
#include "table/text.h"

namespace program {

namespace {

constexpr std::string_view NOT_REGULAR = "not a regular file";

// The table path, then the condition, then the question.
bool ask(std::string_view condition) {
    return menu::ask_yes_no(table::table_path + std::string(condition) + ": replace it? (Y/N)",
                            table::table_path);
}

}  // namespace

std::string count_of_lines(long n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

std::string read_failure(const table::LoadResult& loaded) {
    if (loaded.kind == table::FileKind::OTHER) return std::string(NOT_REGULAR);
    if (!loaded.open_error_text.empty()) return loaded.open_error_text;
    if (loaded.open_error != 0) return std::strerror(loaded.open_error);
    if (loaded.read_error != 0) return std::strerror(loaded.read_error);
    return {};
}

std::string nothing_read(const table::LoadResult& loaded, bool missing_counts) {
    if (loaded.kind == table::FileKind::DIRECTORY) return std::strerror(EISDIR);
    if (missing_counts && loaded.kind == table::FileKind::MISSING && loaded.open_error == 0) {
        return std::strerror(ENOENT);
    }
    return read_failure(loaded);
}

void say_cannot_read(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "tavelo-edit: cannot read %s: %s\n", table::escaped(path).c_str(),
                 why.c_str());
}

bool refused_as_unreadable(const std::string& path, const table::LoadResult& loaded) {
    const std::string why = nothing_read(loaded, true);
    if (!why.empty()) say_cannot_read(path, why);
    return !why.empty();
}

namespace {

// Counts the lines of the file that a save would drop or change, their line ends aside: every
// line the writer would write otherwise, and every line after the one that ended the table.
struct HiddenLines {
    table::TableLine header;  // the header line as read, to compare once the title is cut
    int64_t header_length = 0;
    int count = 0;

    void see(const table::ReadLine& read) {
        switch (read.role) {
            case table::LineRole::HEADER:
                header = read.line;
                header_length = read.length;
                break;
            case table::LineRole::ROW:
                if (table::written_otherwise(read.line, read.length,
                                             table::row_line(table::operation_table, read.row))) {
                    ++count;
                }
                break;
            case table::LineRole::ENDS_TABLE:
                // An empty line loses nothing by itself, a line with a control character does.
                if (read.length > 1) ++count;
                break;
            default:
                ++count;
        }
    }
    // Once the table is loaded whole (its title cut to what the menu shows).
    int total() const {
        const bool header_changes =
            header_length > 0 &&
            table::written_otherwise(header, header_length,
                                     table::header_line(table::operation_table));
        return count + (header_changes ? 1 : 0);
    }
};

}  // namespace

namespace {

// A new table that a save made but could not put in place, because the run was killed
// between the two: it stands under the save's temporary name in the table's folder.
std::string leftover_of_a_save(const std::string& table_path) {
    const std::size_t slash = table_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : table_path.substr(0, slash + 1);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return {};
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (table::is_save_leftover(name)) {
            found = (slash == std::string::npos ? "" : folder) + std::string(name);
            break;
        }
    }
    ::closedir(listing);
    return found;
}

}  // namespace

namespace {

// A word for the first preview, on the row below the prompt; empty text for none.
struct Notice {
    std::string text;
    std::string path;  // shortened first where the row is too narrow
    bool quiet = true;
};

Notice read_error(const ProgramState& state) {
    const std::string failure = nothing_read(state.loaded, false);
    if (failure.empty()) return {};
    return {table::table_path + " read error: " + failure, table::table_path, false};
}

Notice spellings_alike(const ProgramState& state) {
    if (state.alike_tables.empty()) return {};
    std::string names;
    for (const std::string& name : state.alike_tables) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return {table::table_path + " does not exist; " + names +
                " differ from it in letter case only: none was opened",
            table::table_path, false};
}

Notice lines_that_change(const ProgramState& state) {
    if (state.hidden_lines == 0) return {};
    return {table::table_path + ": " + count_of_lines(state.hidden_lines) +
                " will change when saved: tavelo-edit --check " + table::table_path,
            table::table_path};
}

Notice programs_not_there(const ProgramState& state) {
    int missing = 0;
    for (int row = 0; !state.drives.drives.empty() && row < table::operation_table.count; ++row) {
        const Verdict verdict = look_for_program(state.drives, table::operation_table,
                                                 static_cast<std::size_t>(row), table::table_path);
        if (verdict.kind == Verdict::WILL_NOT_RUN) ++missing;
    }
    if (missing == 0) return {};
    const std::string what =
        missing == 1 ? " operation names a program that is" : " operations name programs that are";
    return {std::to_string(missing) + what + " not there: tavelo-edit --check", ""};
}

Notice leftover(const ProgramState&) {
    const std::string left = leftover_of_a_save(table::table_path);
    if (left.empty()) return {};
    return {left + " is a table a stopped save left; " + table::table_path + " is as it was", left};
}

// The first that has something to say is said.
constexpr auto START_NOTICES = std::to_array<Notice (*)(const ProgramState&)>({
    read_error,
    spellings_alike,
    lines_that_change,
    programs_not_there,
    leftover,
});

}  // namespace

void load_table_file() {
    ProgramState& state = program_state;
    HiddenLines hidden;
    state.loaded = table::load_table(table::operation_table, table::table_path,
                                     [&hidden](const table::ReadLine& read) { hidden.see(read); });
    menu::cut_to_shown_title(table::operation_table);
    table::table_state.end_mark = state.loaded.end_mark;
    const bool read = nothing_read(state.loaded, false).empty() && state.alike_tables.empty();
    state.hidden_lines = read && state.loaded.read_whole() ? hidden.total() : 0;
    for (Notice (*notice)(const ProgramState&) : START_NOTICES) {
        const Notice said = notice(state);
        if (said.text.empty()) continue;
        state.notice = said.text;
        state.notice_path = said.path;
        state.notice_quiet = said.quiet;
        return;
    }
}

std::string refusal_to_replace() {
    if (program_state.loaded.kind != table::FileKind::OTHER) return {};
    return table::table_path + " is " + std::string(NOT_REGULAR);
}

bool may_discard_changes() {
    if (!unsaved_changes()) return true;
    return menu::ask_yes_no("Discard the changes? (Y/N)", "");
}

bool may_replace_table() {
    const ProgramState& state = program_state;
    const std::string failure = read_failure(state.loaded);
    if (!failure.empty() && !ask(" could not be read (" + failure + ")")) return false;
    const table::FileIdentity now = table::table_store().identity(table::table_path);
    // A file that could not be looked at has no identity to compare: its question was asked.
    const bool seen = state.loaded.identity.exists || failure.empty();
    const bool changed = seen && now.exists && !(now == state.loaded.identity);
    if (changed && !ask(" changed since it was read")) return false;
    if (table::table_store().read_only(table::table_path) && !ask(" is read-only")) return false;
    const std::string host = table::table_store().host_file(table::table_path);
    if (table::table_store().in_use(table::table_path) &&
        !menu::ask_yes_no(host + " is in use by another program: replace the table in it? (Y/N)",
                          host)) {
        return false;
    }
    if (state.hidden_lines > 0 && !ask(": saving drops or changes " +
                                       count_of_lines(state.hidden_lines) + " you have not seen")) {
        return false;
    }
    return true;
}

bool may_replace_other(const std::string& path) {
    const table::FileIdentity there = table::file_store().identity(path);
    if (!there.exists) return true;
    if (!menu::ask_yes_no(path + " exists: replace it? (Y/N)", path)) return false;
    if (table::file_store().read_only(path) &&
        !menu::ask_yes_no(path + " is read-only: replace it? (Y/N)", path)) {
        return false;
    }
    return true;
}

}  // namespace program
