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
#include "table/file_store.h"
#include "table/table_file.h"

namespace program {

namespace {

constexpr std::string_view SAVE_SUFFIX = ".save";
constexpr int MAX_SAVE_NUMBER = 99;
constexpr std::string_view STATE_FOLDER = "tavelo-edit";
// No table the editor writes comes near this: a header and 20 rows of full cells.
constexpr off_t LARGEST_COPY = 8192;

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

// The table's whole path as one file name that no other path gives: / becomes %2F, % %25.
std::string flattened(const std::string& base) {
    std::string whole = base;
    if (whole.empty() || whole[0] != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here) != nullptr) whole = std::string(here) + "/" + whole;
    }
    std::string name;
    for (const char c : whole) {
        if (c == '%')
            name += "%25";
        else if (c == '/')
            name += "%2F";
        else
            name += c;
    }
    return name;
}

// The two places a copy may stand, the table's own folder first.
std::vector<std::string> copy_bases(const table::TableStore& store, bool make) {
    const std::string base = store.copy_base();
    std::vector<std::string> bases{base + std::string(SAVE_SUFFIX)};
    const std::string folder = state_folder(make);
    if (!folder.empty()) bases.push_back(folder + "/" + flattened(base) + std::string(SAVE_SUFFIX));
    return bases;
}

mode_t table_mode(const table::TableStore& store) {
    struct stat info {};
    if (::stat(store.host_file().c_str(), &info) == 0) return info.st_mode & 0777;
    return table::new_file_mode();
}

// A new file of this base name (or numbered after it) holding the bytes; its path, or empty.
std::string write_new_copy(const std::string& base, const std::string& bytes, mode_t mode,
                           int& error) {
    for (int number = 0; number <= MAX_SAVE_NUMBER; ++number) {
        const std::string path = numbered(base, number);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = errno;
            return {};
        }
        ::fchmod(fd, mode);  // whatever the umask made of it
        const bool written =
            table::write_all(table::table_state.file_calls, fd, bytes) && ::fsync(fd) == 0;
        error = errno;
        ::close(fd);
        if (written) return path;
        ::unlink(path.c_str());
        return {};
    }
    error = EEXIST;
    return {};
}

// Strict: equal times are not newer, and nanoseconds decide only within the same second.
bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The bytes of a regular file up to limit + 1 of them, never blocking on it.
bool read_small_file(const std::string& path, std::string& bytes, off_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    bytes.assign(static_cast<std::size_t>(limit) + 1, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    return true;
}

// The table a copy holds, when it is exactly what the editor writes for one; else why not.
std::string not_a_copy(const std::string& path, table::OperationTable& table) {
    std::string bytes;
    if (!read_small_file(path, bytes, LARGEST_COPY)) return "it cannot be read";
    if (static_cast<off_t>(bytes.size()) > LARGEST_COPY) return "it is larger than any table";
    auto copy = table::make_file_store(path, table::table_state.file_calls);
    table = table::built_in_table();
    const table::LoadResult read = table::load_table(*copy, table);
    if (!read.read_whole() || read.kind != table::FileKind::REGULAR ||
        table::table_file_text(table) != bytes) {
        return "it is not a copy tavelo-edit wrote";
    }
    return {};
}

// Why a copy found by its name is not offered: what it is and who made it.
std::string not_offered(const std::string& path, const struct stat& info,
                        const table::TableStore& store) {
    if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    struct stat table_info {};
    const bool table_known = ::stat(store.host_file().c_str(), &table_info) == 0;
    if (info.st_uid != ::geteuid() && !(table_known && info.st_uid == table_info.st_uid))
        return "another user made it";
    table::OperationTable ignored;
    return not_a_copy(path, ignored);
}

// The numbered copies of a base, in order, up to the first number that does not exist.
std::vector<std::string> numbered_copies(const std::string& base) {
    std::vector<std::string> found;
    for (int number = 0; number <= MAX_SAVE_NUMBER; ++number) {
        struct stat info {};
        if (::lstat(numbered(base, number).c_str(), &info) != 0) break;
        found.push_back(numbered(base, number));
    }
    return found;
}

}  // namespace

bool unsaved_changes() {
    return !program_state.used_session.empty() ||
           !table::first_difference(program_state.as_loaded, table::operation_table).empty();
}

std::string keep_session(std::string& reason) {
    reason.clear();
    if (!unsaved_changes()) return {};
    const table::TableStore& store = table::table_store();
    const std::string bytes = table::table_file_text(table::operation_table);
    int error = 0;
    for (const std::string& base : copy_bases(store, true)) {
        const std::string written = write_new_copy(base, bytes, table_mode(store), error);
        if (!written.empty()) return written;
    }
    reason = std::string("the changes could not be kept: ") + std::strerror(error);
    return {};
}

std::vector<KeptCopy> kept_copies(table::TableStore& store) {
    std::vector<std::pair<timespec, KeptCopy>> found;
    const std::optional<timespec> table_time = store.modified();
    for (const std::string& base : copy_bases(store, false)) {
        for (const std::string& path : numbered_copies(base)) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0) continue;
            KeptCopy copy{path, not_offered(path, info, store)};
            // A copy older than the table was overtaken by a save: nothing to offer.
            if (copy.left_alone.empty() && table_time && !newer(info.st_mtim, *table_time))
                continue;
            found.emplace_back(info.st_mtim, copy);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return newer(a.first, b.first); });
    std::vector<KeptCopy> copies;
    for (auto& entry : found) copies.push_back(std::move(entry.second));
    return copies;
}

void offer_kept_session() {
    for (const KeptCopy& copy : kept_copies(table::table_store())) {
        if (!copy.left_alone.empty()) {
            add_notice({copy.path + " was left alone: " + copy.left_alone, copy.path});
            continue;
        }
        if (!program_state.used_session.empty()) continue;  // one is in use: the rest wait
        const std::string question =
            copy.path + " holds changes that were not saved: use them? (Y/N)";
        if (!menu::ask_yes_no(question, copy.path)) continue;
        table::OperationTable from_copy;
        if (!not_a_copy(copy.path, from_copy).empty()) continue;
        table::operation_table = from_copy;
        program_state.used_session = copy.path;
    }
}

void forget_used_session() {
    std::string& used = program_state.used_session;
    if (used.empty()) return;
    // The numbers stay without a gap, so that each copy is found by counting up: the last
    // copy of the same base takes the used one's place.
    for (const std::string& base : copy_bases(table::table_store(), false)) {
        const std::vector<std::string> copies = numbered_copies(base);
        const auto at = std::find(copies.begin(), copies.end(), used);
        if (at == copies.end()) continue;
        if (::unlink(used.c_str()) == 0 && copies.back() != used)
            ::rename(copies.back().c_str(), used.c_str());
        used.clear();
        return;
    }
    ::unlink(used.c_str());
    used.clear();
}

}  // namespace program
