// The file store: a table that is a file of the host's file systems. Reading opens it without
// blocking; a save replaces it so that the old table stays whole whatever fails, and keeps the
// file's identity: permission bits, owner and group, hard links and symbolic links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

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
constexpr int TEMPORARY_LETTERS = 6;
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
    return target.stoppable && save_stop_requested != nullptr && save_stop_requested();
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

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A name of fixed length in the target's directory, whatever the length of the target's own.
int create_temporary(const std::string& directory, std::string& temporary) {
    static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long sequence = 0;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        unsigned long seed = (static_cast<unsigned long>(::getpid()) << 16) ^ ++sequence ^
                             static_cast<unsigned long>(::time(nullptr)) * 2654435761UL;
        temporary = directory + std::string(TEMPORARY_PREFIX);
        for (int i = 0; i < TEMPORARY_LETTERS; ++i) {
            temporary += LETTERS[seed % LETTERS.size()];
            seed /= LETTERS.size();
        }
        fd = file_calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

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

bool sync_directory(const std::string& directory) {
    const int fd = file_calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool synced = file_calls.fsync(fd) == 0;
    const int error = errno;
    file_calls.close(fd);
    errno = error;
    return synced;
}

enum class Step { DONE, FAILED, STOPPED, OWNER_REFUSED };

// Gives the temporary file the old file's owner, group and permission bits (the owner first:
// changing it clears the set-id bits).
Step keep_identity(int fd, const Target& target, std::string& reason) {
    const mode_t mode = target.exists ? target.info.st_mode & 07777 : new_file_mode();
    if (target.exists) {
        struct stat made {};
        if (file_calls.fstat(fd, &made) != 0) {
            reason = "cannot look at the new " + target.path + ": " + errno_text(errno);
            return Step::FAILED;
        }
        const bool other_owner =
            made.st_uid != target.info.st_uid || made.st_gid != target.info.st_gid;
        if (other_owner && file_calls.fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
            if (errno == EPERM) return Step::OWNER_REFUSED;
            reason = "cannot keep the owner of " + target.path + ": " + errno_text(errno);
            return Step::FAILED;
        }
    }
    if (file_calls.fchmod(fd, mode) != 0) {
        reason = "cannot keep the permissions of " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    return Step::DONE;
}

// Writes the whole text into the open temporary file and closes it; on failure says why.
Step fill_temporary(int fd, const Target& target, std::string_view text, std::string& reason) {
    Step step = keep_identity(fd, target, reason);
    const char* failed = nullptr;
    if (step == Step::DONE) {
        if (!write_all(fd, text)) {
            failed = "cannot write ";
        } else if (file_calls.fsync(fd) != 0) {
            failed = "cannot flush to disk ";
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

// Writes text over the start of the open file and cuts it there, flushed to disk.
bool overwrite(int fd, std::string_view text) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!write_all(fd, text)) return false;
    if (file_calls.ftruncate(fd, static_cast<off_t>(text.size())) != 0) return false;
    return file_calls.fsync(fd) == 0;
}

bool read_all(int fd, std::string& bytes) {
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = file_calls.read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The route that keeps every name and the owner: the file itself is rewritten. The old bytes
// are read first, so that a write that fails part-way can be undone.
SaveResult save_in_place(const Target& target, std::string_view text) {
    SaveResult result;
    result.route = SaveRoute::IN_PLACE;
    const int fd = file_calls.open(target.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        result.reason = "cannot write " + target.path + ": " + errno_text(errno);
        return result;
    }
    std::string old;
    if (!read_all(fd, old)) {
        result.reason = "cannot read " + target.path + " before writing it: " + errno_text(errno);
    } else if (stop_requested(target)) {
        result.stopped = true;
    } else if (!overwrite(fd, text)) {
        result.reason = "cannot write " + target.path + ": " + errno_text(errno);
        if (!overwrite(fd, old)) {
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
    const Step step = fill_temporary(fd, target, text, result.reason);
    if (step != Step::DONE) {
        file_calls.unlink(temporary.c_str());
        route_refused = step == Step::OWNER_REFUSED;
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

}  // namespace

const TableStore& file_store() {
    static const TableStore store{open_file,      read_file, close_file,           file_identity,
                                  file_read_only, save_file, release_replaced_file};
    return store;
}

}  // namespace table
