/*
 * Keeps unsaved changes as a copy when a run ends early, and finds that copy again at a later
 * start. Writing and searching build their names with the same two helpers, copy_bases and
 * numbered, so a change to the naming must serve both. An accepted copy replaces the table in
 * memory and its path stays in program_state.used_session, which marks the table as unsaved until
 * forget_used_session deletes the copy.
 */
#include "program/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "menu/message_line.h"
#include "program/program_state.h"
#include "table/table_file.h"

namespace program {

namespace {

constexpr std::string_view SAVE_SUFFIX = ".save";
constexpr int MAX_SAVE_NUMBER = 99;
constexpr std::string_view STATE_FOLDER = "tavelo-edit";

// Number 0 is the bare name: a.tbl.save, then a.tbl.save.1 up to a.tbl.save.99, so 100 names for
// each base.
std::string numbered(const std::string& base, int number) {
    return number == 0 ? base : base + "." + std::to_string(number);
}

// The folder for copies the table's own folder cannot take, made when it is missing.
std::string state_folder(bool make) {
    // A relative XDG_STATE_HOME is passed over for HOME; when HOME is not absolute either, there
    // is no second place.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    if (state != nullptr && *state == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home != '/') return {};
        folder = home;
        folder += "/.local";
        // mkdir makes one level at a time, and its result is ignored: the folder often exists
        // already, and a real failure shows when the copy is opened.
        if (make) ::mkdir(folder.c_str(), 0700);
        folder += "/state";
    }
    if (make) ::mkdir(folder.c_str(), 0700);
    folder += '/';
    folder.append(STATE_FOLDER);
    if (make) ::mkdir(folder.c_str(), 0700);
    return folder;
}

// The table's whole path as one file name: / becomes %, and % doubles.
std::string flattened(const std::string& table_path) {
    std::string whole = table_path;
    // A relative path gets the current folder in front, so tables of one name in two folders do
    // not share a copy name. /home/a/5%.tbl becomes %home%a%5%%.tbl.
    if (whole.empty() || whole[0] != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here) != nullptr) whole = std::string(here) + "/" + whole;
    }
    std::string name;
    for (char c : whole) {
        if (c == '%')
            name += "%%";
        else if (c == '/')
            name += '%';
        else
            name += c;
    }
    return name;
}

// The two places a copy may stand, the table's own folder first.
std::vector<std::string> copy_bases(const std::string& table_path, bool make) {
    std::vector<std::string> bases{table_path + std::string(SAVE_SUFFIX)};
    const std::string folder = state_folder(make);
    if (!folder.empty()) bases.push_back(folder + "/" + flattened(table_path) + ".save");
    return bases;
}

// A copy takes the table's own permission bits, so the copy of a 0600 table is no more readable
// than the table.
mode_t table_mode() {
    struct stat info {};
    if (::stat(table::table_path.c_str(), &info) == 0) return info.st_mode & 0777;
    return table::new_file_mode();
}

bool write_whole(int fd, const std::string& bytes) {
    return table::write_all(fd, bytes) && ::fsync(fd) == 0;
}

// A new file of this base name (or numbered after it) holding the bytes; its path, or empty.
std::string write_new_copy(const std::string& base, const std::string& bytes, int& error) {
    for (int number = 0; number <= MAX_SAVE_NUMBER; ++number) {
        const std::string path = numbered(base, number);
        // O_EXCL tests and creates in one step, so an earlier copy is never overwritten; a taken
        // name moves on to the next number, while another error gives up this base.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              table_mode());
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = errno;
            return {};
        }
        ::fchmod(fd, table_mode());  // whatever the umask made of it
        const bool written = write_whole(fd, bytes);
        // Taken before close and unlink, which may change errno.
        error = errno;
        ::close(fd);
        if (written) return path;
        ::unlink(path.c_str());
        return {};
    }
    error = EEXIST;
    return {};
}

timespec modified(const std::string& path, bool& exists) {
    struct stat info {};
    exists = ::stat(path.c_str(), &info) == 0;
    return exists ? info.st_mtim : timespec{};
}

// Strict: equal times are not newer, and nanoseconds decide only within the same second.
bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

bool unsaved_changes() {
    return !program_state.used_session.empty() ||
           !table::first_difference(program_state.as_loaded, table::operation_table).empty();
}

std::string keep_session(std::string& reason) {
    reason.clear();
    if (!unsaved_changes()) return {};
    const std::string bytes = table::table_file_text(table::operation_table);
    int error = 0;
    // A failure beside the table is forgotten when the state folder takes the copy; if both fail,
    // reason tells the last error.
    for (const std::string& base : copy_bases(table::table_path, true)) {
        const std::string written = write_new_copy(base, bytes, error);
        if (!written.empty()) return written;
    }
    reason = std::string("the changes could not be kept: ") + std::strerror(error);
    return {};
}

std::vector<std::string> kept_sessions(const std::string& table_path) {
    std::vector<std::pair<timespec, std::string>> found;
    for (const std::string& base : copy_bases(table_path, false)) {
        // Tries each number without stopping at a gap, so .save.1 is found after .save was
        // deleted.
        for (int number = 0; number <= MAX_SAVE_NUMBER; ++number) {
            bool exists = false;
            const timespec when = modified(numbered(base, number), exists);
            if (exists) found.emplace_back(when, numbered(base, number));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return newer(a.first, b.first); });
    std::vector<std::string> paths;
    for (const auto& entry : found) paths.push_back(entry.second);
    return paths;
}

std::string session_to_offer(const std::string& table_path) {
    const std::vector<std::string> kept = kept_sessions(table_path);
    if (kept.empty()) return {};
    bool table_exists = false;
    const timespec table_time = modified(table::table_store().host_file(table_path), table_exists);
    bool exists = false;
    const timespec copy_time = modified(kept.front(), exists);
    // With no table on disk the newest copy is offered whatever its age.
    return !table_exists || newer(copy_time, table_time) ? kept.front() : std::string();
}

void offer_kept_session() {
    const std::string copy = session_to_offer(table::table_path);
    if (copy.empty()) return;
    if (!menu::ask_yes_no(copy + " holds changes that were not saved: use them? (Y/N)", copy)) {
        return;
    }
    // Read into a separate table, so a copy that fails to load leaves the one in memory untouched
    // and is not marked as used.
    table::OperationTable from_copy = table::built_in_table();
    const table::LoadResult read = table::load_table_from(table::file_store(), from_copy, copy);
    if (!read.read_whole() || read.kind != table::FileKind::REGULAR) return;
    table::operation_table = from_copy;
    program_state.used_session = copy;
}

void forget_used_session() {
    if (program_state.used_session.empty()) return;
    ::unlink(program_state.used_session.c_str());
    // Cleared so that a second call deletes nothing and unsaved_changes goes back to comparing
    // tables.
    program_state.used_session.clear();
}

}  // namespace program
