// The file store: a table that is a file of the host's file systems. Reading opens it without
// blocking; a save replaces it so that the old table stays whole whatever fails, and keeps the
// file's identity: permission bits, owner and group, hard links and symbolic links.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "table/table_reader.h"
#include "table/table_state.h"
#include "table/table_store.h"

namespace table {

bool FileIdentity::operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

namespace {

constexpr std::string_view TEMPORARY_PREFIX = "/.tavelo-";
constexpr std::size_t TEMPORARY_LETTERS = 6;
constexpr int MAX_LINK_HOPS = 40;

std::string errno_text(int error) {
    return std::strerror(error);
}

// What the save found of the file it replaces.
struct Target {
    std::string path;  // the file a chain of symbolic links finally names
    bool exists = false;
    struct stat info {};
    bool stoppable = true;  // a save that the end of the run may abandon
};

void release_replaced_file();

bool stop_requested(const Target& target) {
    return save_stopped(target.stoppable ? SaveMode::STOPPABLE : SaveMode::UNSTOPPABLE);
}

// Follows symbolic links to the file they finally name, so that the link itself survives.
bool resolve_target(const std::string& path, std::string& target, std::string& reason) {
    target = path;
    for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::array<char, 4096> link{};
        const ssize_t size = ::readlink(target.c_str(), link.data(), link.size() - 1);
        if (size < 0) {
            reason = "cannot follow the link " + target + ": " + errno_text(errno);
            return false;
        }
        std::string next(link.data(), static_cast<std::size_t>(size));
        const std::size_t slash = target.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = target.substr(0, slash + 1) + next;
        target = next;
    }
    reason = "cannot follow the link " + path + ": " + errno_text(ELOOP);
    return false;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool look_at_target(Target& target, std::string& reason) {
    if (::stat(target.path.c_str(), &target.info) == 0) {
        target.exists = true;
        if (S_ISDIR(target.info.st_mode)) {
            reason = target.path + " is a directory";
            return false;
        }
        if (!S_ISREG(target.info.st_mode)) {
            reason = target.path + " is not a regular file";
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        reason = "cannot look at " + target.path + ": " + errno_text(errno);
        return false;
    }
    return true;
}

}  // namespace

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool is_save_leftover(std::string_view name) {
    return name.size() == TEMPORARY_PREFIX.size() - 1 + TEMPORARY_LETTERS &&
           name.starts_with(TEMPORARY_PREFIX.substr(1));
}

namespace {

// A name of fixed length in the target's directory, whatever the length of the target's own.
std::string temporary_name(const std::string& directory) {
    static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long sequence = 0;
    unsigned long seed = (static_cast<unsigned long>(::getpid()) << 16) ^ ++sequence ^
                         static_cast<unsigned long>(::time(nullptr)) * 2654435761UL;
    std::string temporary = directory + std::string(TEMPORARY_PREFIX);
    for (std::size_t i = 0; i < TEMPORARY_LETTERS; ++i) {
        temporary += LETTERS[seed % LETTERS.size()];
        seed /= LETTERS.size();
    }
    return temporary;
}

// The new file, without a name until it is complete where the file system can do that (so
// that a kill leaves nothing), otherwise under a temporary name; temporary is empty for the
// first.
int create_temporary(const std::string& directory, std::string& temporary) {
    temporary.clear();
    const int unnamed = file_calls.open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporary_name(directory);
        fd = file_calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// Gives the unnamed new file a temporary name once it is complete.
bool name_temporary(int fd, const std::string& directory, std::string& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(directory);
        if (file_calls.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(),
                              AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return false;
}

}  // namespace

bool write_all(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = file_calls.write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

namespace {

// A directory flush that the file system does not offer (FAT through FUSE, some network file
// systems) is no failure: there is nothing more to make sure of.
bool sync_directory(const std::string& directory) {
    const int fd = file_calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool synced =
        file_calls.fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    const int error = errno;
    file_calls.close(fd);
    errno = error;
    return synced;
}

// What a file system answers when it holds no Unix owner, mode or attribute of its own (FAT,
// exFAT, SMB): the new file keeps what it was given.
bool not_kept_here(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EINVAL;
}

enum class Step { DONE, FAILED, STOPPED, ROUTE_REFUSED };

// Gives the new file the old file's owner and group, then its permission bits (the owner
// first: changing it clears the set-id bits), each only where the new file has others. Where
// the file system refuses and the new file would not look like the old one, the route is
// refused: the save goes in place.
Step keep_owner_and_mode(int fd, const Target& target, std::string& reason) {
    const mode_t mode = target.exists ? target.info.st_mode & 07777 : new_file_mode();
    struct stat made {};
    if (file_calls.fstat(fd, &made) != 0) {
        reason = "cannot look at the new " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    if (target.exists && (made.st_uid != target.info.st_uid || made.st_gid != target.info.st_gid) &&
        file_calls.fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
        if (not_kept_here(errno)) return Step::ROUTE_REFUSED;
        reason = "cannot keep the owner of " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    if ((made.st_mode & 07777) != mode && file_calls.fchmod(fd, mode) != 0) {
        if (!target.exists) return Step::DONE;  // a new table takes what the file system gives
        if (not_kept_here(errno)) return Step::ROUTE_REFUSED;
        reason = "cannot keep the permissions of " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    return Step::DONE;
}

// Gives the new file the old file's access list and extended attributes, as coreutils does:
// where they cannot be kept the route is refused, so that a save never widens access.
Step keep_access(int fd, const Target& target) {
    if (!target.exists) return Step::DONE;
    const int old = ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (old < 0) return Step::DONE;  // the save's own reads of it report what is wrong
    Step step = Step::DONE;
    if (::attr_copy_fd(target.path.c_str(), old, nullptr, fd, nullptr, nullptr) != 0 &&
        errno != ENOTSUP && errno != EOPNOTSUPP) {
        step = Step::ROUTE_REFUSED;
    }
    if (step == Step::DONE && ::acl_extended_fd(old) == 1) {
        const acl_t acl = ::acl_get_fd(old);
        if (acl == nullptr || ::acl_set_fd(fd, acl) != 0) step = Step::ROUTE_REFUSED;
        if (acl != nullptr) ::acl_free(acl);
    }
    ::close(old);
    return step;
}

Step keep_identity(int fd, const Target& target, std::string& reason) {
    const Step step = keep_owner_and_mode(fd, target, reason);
    return step == Step::DONE ? keep_access(fd, target) : step;
}

// Writes the whole text into the open new file, names it where it has no name yet, and closes
// it; on failure says why.
Step fill_temporary(int fd, const Target& target, std::string_view text, std::string& temporary,
                    std::string& reason) {
    Step step = keep_identity(fd, target, reason);
    const char* failed = nullptr;
    if (step == Step::DONE) {
        if (!write_all(fd, text)) {
            failed = "cannot write ";
        } else if (file_calls.fsync(fd) != 0) {
            failed = "cannot flush to disk ";
        } else if (temporary.empty() && !name_temporary(fd, directory_of(target.path), temporary)) {
            failed = "cannot name the new ";
        }
    }
    const int error = errno;
    const bool closed = file_calls.close(fd) == 0;
    const int close_error = errno;
    if (step != Step::DONE) return step;
    if (failed != nullptr) {
        reason = failed + target.path + ": " + errno_text(error);
        return Step::FAILED;
    }
    if (!closed) {
        reason = "cannot write " + target.path + ": " + errno_text(close_error);
        return Step::FAILED;
    }
    return stop_requested(target) ? Step::STOPPED : Step::DONE;
}

// The DOS end-of-file mark (END_OF_FILE_MARK) at the start of a line ends the table for the
// reader.

// Writes bytes over the start of the open file, flushed to disk.
bool write_over(int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!write_all(fd, bytes)) return false;
    return file_calls.fsync(fd) == 0;
}

bool cut_to(int fd, off_t length) {
    return file_calls.ftruncate(fd, length) == 0 && file_calls.fsync(fd) == 0;
}

// The first bytes of the open file, as many as size asks (fewer at its end).
bool read_start(int fd, std::string& bytes, std::size_t size) {
    bytes.assign(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// The route that keeps every name and the owner: the file itself is rewritten, so that at any
// moment it reads as the old table or the new one. The new bytes go out in one write, followed
// by the end-of-file mark where the old file was longer, so that the old rest behind them is
// never read as rows; only then is the file cut to length. Of the old file only what that write
// covers is held, to put back if it fails part-way.
SaveResult save_in_place(const Target& target, std::string_view text) {
    SaveResult result;
    result.route = SaveRoute::IN_PLACE;
    const int fd = file_calls.open(target.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        result.reason = "cannot write " + target.path + ": " + errno_text(errno);
        return result;
    }
    struct stat info {};
    const bool known = file_calls.fstat(fd, &info) == 0;
    const auto old_size = static_cast<std::size_t>(known ? info.st_size : 0);
    const bool shorter = text.size() < old_size;
    std::string written(text);
    if (shorter) written += END_OF_FILE_MARK;
    std::string old;
    if (!known || !read_start(fd, old, std::min(old_size, written.size()))) {
        result.reason = "cannot read " + target.path + " before writing it: " + errno_text(errno);
    } else if (stop_requested(target)) {
        result.stopped = true;
    } else if (!write_over(fd, written) ||
               (shorter && !cut_to(fd, static_cast<off_t>(text.size())))) {
        result.reason = "cannot write " + target.path + ": " + errno_text(errno);
        if (!write_over(fd, old) || !cut_to(fd, static_cast<off_t>(old_size))) {
            result.reason += "; and the old table could not be written back: " + errno_text(errno) +
                             " (" + target.path + " may be damaged)";
        } else {
            result.restored = true;
        }
    } else {
        result.saved = true;
    }
    // The bytes were flushed to disk before: a failing close loses nothing.
    file_calls.close(fd);
    return result;
}

SaveResult save_by_rename(const Target& target, std::string_view text, bool& route_refused) {
    SaveResult result;
    result.route = SaveRoute::RENAME;
    const std::string directory = directory_of(target.path);
    std::string temporary;
    if (stop_requested(target)) {
        result.stopped = true;
        return result;
    }
    const int fd = create_temporary(directory, temporary);
    if (fd < 0) {
        const int error = errno;
        route_refused = target.exists && (error == EACCES || error == EPERM);
        result.reason = "cannot create a file in " + directory + ": " + errno_text(error);
        return result;
    }
    const Step step = fill_temporary(fd, target, text, temporary, result.reason);
    if (step != Step::DONE) {
        if (!temporary.empty()) file_calls.unlink(temporary.c_str());
        route_refused = step == Step::ROUTE_REFUSED;
        result.stopped = step == Step::STOPPED;
        return result;
    }
    // Dropping the old file's last name makes the kernel free all its blocks at once, which
    // takes long for a large one: an open descriptor defers that to the end of the run.
    release_replaced_file();
    if (target.exists) {
        table_state.replaced_file =
            file_calls.open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    }
    if (file_calls.rename(temporary.c_str(), target.path.c_str()) != 0) {
        result.reason = "cannot replace " + target.path + ": " + errno_text(errno);
        file_calls.unlink(temporary.c_str());
        release_replaced_file();
        return result;
    }
    result.saved = true;
    if (!sync_directory(directory)) {
        result.reason = "saved " + target.path + ", but could not make sure that its directory " +
                        directory + " reached the disk: " + errno_text(errno);
    }
    return result;
}

void release_replaced_file() {
    if (table_state.replaced_file >= 0) ::close(table_state.replaced_file);
    table_state.replaced_file = -1;
}

SaveResult save_file(const std::string& path, std::string_view text, SaveMode mode) {
    SaveResult result;
    Target target;
    target.stoppable = mode == SaveMode::STOPPABLE;
    result.path = path;
    if (!resolve_target(path, target.path, result.reason)) return result;
    result.path = target.path;
    if (!look_at_target(target, result.reason)) return result;
    bool route_refused = target.exists && target.info.st_nlink > 1;
    if (!route_refused) result = save_by_rename(target, text, route_refused);
    if (route_refused) result = save_in_place(target, text);
    result.path = target.path;
    return result;
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::REGULAR;
    if (S_ISDIR(mode)) return FileKind::DIRECTORY;
    return FileKind::OTHER;
}

OpenedTable open_file(const std::string& path) {
    OpenedTable opened;
    const int fd = file_calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) {
        if (errno != ENOENT) opened.error = errno;
        return opened;
    }
    struct stat info {};
    if (file_calls.fstat(fd, &info) != 0) {
        opened.error = errno;
        file_calls.close(fd);
        return opened;
    }
    opened.kind = kind_of(info.st_mode);
    opened.identity = identity_of(info);
    if (opened.kind == FileKind::REGULAR) {
        opened.fd = fd;
    } else {
        file_calls.close(fd);
    }
    return opened;
}

ssize_t read_file(int fd, void* data, std::size_t size) {
    return file_calls.read(fd, data, size);
}

int close_file(int fd) {
    file_calls.close(fd);
    return 0;
}

FileIdentity file_identity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return identity_of(info);
}

bool file_read_only(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return (info.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && errno == EACCES);
}

bool file_in_use(const std::string&) {
    return false;  // a file is replaced whole, whoever has it open
}

std::string file_host_file(const std::string& path) {
    return path;
}

}  // namespace

const TableStore& file_store() {
    static const TableStore store{open_file,
                                  read_file,
                                  close_file,
                                  file_identity,
                                  file_read_only,
                                  save_file,
                                  release_replaced_file,
                                  file_in_use,
                                  file_host_file};
    return store;
}

}  // namespace table
