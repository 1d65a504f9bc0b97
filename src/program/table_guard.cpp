#include "program/table_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "menu/menu_display.h"
#include "menu/message_line.h"
#include "program/program_state.h"
#include "table/table_state.h"

namespace program {

namespace {

constexpr std::string_view NOT_REGULAR = "not a regular file";

bool ask(std::string_view condition) {
    return menu::ask_yes_no(table::table_path + std::string(condition) + ": replace it? (Y/N)",
                            table::table_path);
}

}  // namespace

std::string read_failure(const table::LoadResult& loaded) {
    if (loaded.kind == table::FileKind::OTHER) return std::string(NOT_REGULAR);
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
    std::fprintf(stderr, "tavelo-edit: cannot read %s: %s\n", path.c_str(), why.c_str());
}

bool refused_as_unreadable(const std::string& path, const table::LoadResult& loaded) {
    const std::string why = nothing_read(loaded, true);
    if (!why.empty()) say_cannot_read(path, why);
    return !why.empty();
}

void load_table_file() {
    ProgramState& state = program_state;
    state.loaded = table::load_table(table::operation_table, table::table_path);
    menu::cut_to_shown_title(table::operation_table);
    const std::string failure = nothing_read(state.loaded, false);
    if (failure.empty()) return;
    state.notice = table::table_path + " read error: " + failure;
    state.notice_path = table::table_path;
}

std::string refusal_to_replace() {
    if (program_state.loaded.kind != table::FileKind::OTHER) return {};
    return table::table_path + " is " + std::string(NOT_REGULAR);
}

bool may_discard_changes() {
    if (table::first_difference(program_state.as_loaded, table::operation_table).empty()) {
        return true;
    }
    return menu::ask_yes_no("Discard the changes? (Y/N)", "");
}

bool may_replace_table() {
    const table::LoadResult& loaded = program_state.loaded;
    const std::string failure = read_failure(loaded);
    if (!failure.empty()) return ask(" could not be read (" + failure + ")");
    const table::FileIdentity now = table::table_store().identity(table::table_path);
    if (now.exists && !(now == loaded.identity)) return ask(" changed since it was read");
    if (table::table_store().read_only(table::table_path)) return ask(" is read-only");
    return true;
}

}  // namespace program
