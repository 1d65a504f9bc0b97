// The file store: a table that is a file of the host's file systems. Reading opens it without
// blocking; a save replaces it so that the old table stays whole whatever fails, and keeps the
// file's identity: permission bits, owner and group, hard links and symbolic links.
#include "table/file_store.h"

#include "table/table_lock.h"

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

#include "table/file_attributes.h"
#include "table/table_reader.h"

namespace table {

namespace {

constexpr std::string_view TEMPORARY_PREFIX = ".tavelo-";
constexpr std::size_t TEMPORARY_LETTERS = 6;
constexpr int TEMPORARY_NAMES = 100;
constexpr int MAX_LINK_HOPS = 40;

std::string errno_text(int error) {
    return std::strerror(error);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string own_name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

TableIdentity identity_of(const struct stat& info) {
    TableIdentity identity;
    identity.exists = true;
    identity.marks = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<uint64_t>(info.st_size),
                      static_cast<uint64_t>(info.st_mtim.tv_sec),
                      static_cast<uint64_t>(info.st_mtim.tv_nsec)};
    return identity;
}

// The temporary name a save of the table called name gives its new file, of fixed length
// whatever the length of the table's own; attempt 0 first, so that what a stopped save left
// is found with one look.
std::string temporary_name(const std::string& directory, const std::string& name, int attempt) {
    static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t seed = 14695981039346656037ULL;  // FNV-1a of the name and the attempt
    for (const char c : name + "/" + std::to_string(attempt)) {
        seed ^= static_cast<unsigned char>(c);
        seed *= 1099511628211ULL;
    }
    std::string temporary = directory + "/" + std::string(TEMPORARY_PREFIX);
    for (std::size_t i = 0; i < TEMPORARY_LETTERS; ++i) {
        temporary += LETTERS[seed % LETTERS.size()];
        seed /= LETTERS.size();
    }
    return temporary;
}

// What the save found of the file it replaces.
struct Target {
    std::string path;  // the file a chain of symbolic links finally names
    bool exists = false;
    struct stat info {};
};

// One save: the calls it makes, what it replaces, and what may stop it.
struct Saving {
    const FileCalls& calls;
    Target target;
    StopCheck stop;
    int& replaced_file;  // the store's, held past the rename

    bool stop_requested() const { return stop != nullptr && stop(); }
    std::string directory() const { return directory_of(target.path); }
    std::string temporary(int attempt) const {
        return temporary_name(directory(), own_name(target.path), attempt);
    }
};

void release(const FileCalls& calls, int& replaced_file) {
    if (replaced_file >= 0) calls.close(replaced_file);
    replaced_file = -1;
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

// The new file, without a name until it is complete where the file system can do that (so
// that a kill leaves nothing), otherwise under a temporary name; temporary is empty for the
// first.
int create_temporary(const Saving& saving, std::string& temporary) {
    temporary.clear();
    const int unnamed =
        saving.calls.open(saving.directory().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < TEMPORARY_NAMES && fd < 0; ++attempt) {
        temporary = saving.temporary(attempt);
        fd = saving.calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// Gives the unnamed new file a temporary name once it is complete.
bool name_temporary(const Saving& saving, int fd, std::string& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < TEMPORARY_NAMES; ++attempt) {
        temporary = saving.temporary(attempt);
        if (saving.calls.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(),
                                AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return false;
}

// A directory flush that the file system does not offer (FAT through FUSE, some network file
// systems) is no failure: there is nothing more to make sure of.
bool sync_directory(const FileCalls& calls, const std::string& directory) {
    const int fd = calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool synced =
        calls.fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    const int error = errno;
    calls.close(fd);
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
Step keep_owner_and_mode(const Saving& saving, int fd, std::string& reason) {
    const Target& target = saving.target;
    const FileCalls& calls = saving.calls;
    const mode_t mode = target.exists ? target.info.st_mode & 07777 : new_file_mode();
    struct stat made {};
    if (calls.fstat(fd, &made) != 0) {
        reason = "cannot look at the new " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    if (target.exists && (made.st_uid != target.info.st_uid || made.st_gid != target.info.st_gid) &&
        calls.fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
        if (not_kept_here(errno)) return Step::ROUTE_REFUSED;
        reason = "cannot keep the owner of " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    if ((made.st_mode & 07777) != mode && calls.fchmod(fd, mode) != 0) {
        if (!target.exists) return Step::DONE;  // a new table takes what the file system gives
        if (not_kept_here(errno)) return Step::ROUTE_REFUSED;
        reason = "cannot keep the permissions of " + target.path + ": " + errno_text(errno);
        return Step::FAILED;
    }
    return Step::DONE;
}

// Gives the new file the old file's access list and extended attributes, as coreutils does:
// where they cannot be kept the route is refused, so that a save never widens access.
Step keep_access(const Saving& saving, int fd) {
    const Target& target = saving.target;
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

// The DOS attributes on a kernel FAT mount, once the bytes are in (read-only among them).
bool keep_dos_attributes_of(const Saving& saving, int fd) {
    if (!saving.target.exists) return true;
    const int old =
        ::open(saving.target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (old < 0) return true;
    const bool kept = keep_dos_attributes(old, fd);
    ::close(old);
    return kept;
}

Step keep_identity(const Saving& saving, int fd, std::string& reason) {
    const Step step = keep_owner_and_mode(saving, fd, reason);
    return step == Step::DONE ? keep_access(saving, fd) : step;
}

// Writes the whole text into the open new file, names it where it has no name yet, and closes
// it; on failure says why.
Step fill_temporary(const Saving& saving, int fd, std::string_view text, std::string& temporary,
                    std::string& reason) {
    const FileCalls& calls = saving.calls;
    const std::string& path = saving.target.path;
    Step step = keep_identity(saving, fd, reason);
    const char* failed = nullptr;
    if (step == Step::DONE) {
        if (!write_all(calls, fd, text)) {
            failed = "cannot write ";
        } else if (!keep_dos_attributes_of(saving, fd)) {
            step = Step::ROUTE_REFUSED;  // in place, the file keeps its own
        } else if (calls.fsync(fd) != 0) {
            failed = "cannot flush to disk ";
        } else if (temporary.empty() && !name_temporary(saving, fd, temporary)) {
            failed = "cannot name the new ";
        }
    }
    const int error = errno;
    const bool closed = calls.close(fd) == 0;
    const int close_error = errno;
    if (step != Step::DONE) return step;
    if (failed != nullptr) {
        reason = failed + path + ": " + errno_text(error);
        return Step::FAILED;
    }
    if (!closed) {
        reason = "cannot write " + path + ": " + errno_text(close_error);
        return Step::FAILED;
    }
    return saving.stop_requested() ? Step::STOPPED : Step::DONE;
}

// Writes bytes over the start of the open file, flushed to disk.
bool write_over(const FileCalls& calls, int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!write_all(calls, fd, bytes)) return false;
    return calls.fsync(fd) == 0;
}

bool cut_to(const FileCalls& calls, int fd, off_t length) {
    return calls.ftruncate(fd, length) == 0 && calls.fsync(fd) == 0;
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
SaveResult save_in_place(const Saving& saving, std::string_view text) {
    const FileCalls& calls = saving.calls;
    const std::string& path = saving.target.path;
    SaveResult result;
    result.route = SaveRoute::IN_PLACE;
    const int fd = calls.open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        result.reason = "cannot write " + path + ": " + errno_text(errno);
        return result;
    }
    struct stat info {};
    const bool known = calls.fstat(fd, &info) == 0;
    const auto old_size = static_cast<std::size_t>(known ? info.st_size : 0);
    const bool shorter = text.size() < old_size;
    std::string written(text);
    if (shorter) written += END_OF_FILE_MARK;
    std::string old;
    if (!known || !read_start(fd, old, std::min(old_size, written.size()))) {
        result.reason = "cannot read " + path + " before writing it: " + errno_text(errno);
    } else if (saving.stop_requested()) {
        result.stopped = true;
    } else if (!write_over(calls, fd, written) ||
               (shorter && !cut_to(calls, fd, static_cast<off_t>(text.size())))) {
        result.reason = "cannot write " + path + ": " + errno_text(errno);
        if (!write_over(calls, fd, old) || !cut_to(calls, fd, static_cast<off_t>(old_size))) {
            result.reason += "; and the old table could not be written back: " + errno_text(errno) +
                             " (" + path + " may be damaged)";
        } else {
            result.restored = true;
        }
    } else {
        result.saved = true;
    }
    // The bytes were flushed to disk before: a failing close loses nothing.
    calls.close(fd);
    return result;
}

SaveResult save_by_rename(Saving& saving, std::string_view text, bool& route_refused) {
    const FileCalls& calls = saving.calls;
    const Target& target = saving.target;
    SaveResult result;
    result.route = SaveRoute::RENAME;
    std::string temporary;
    if (saving.stop_requested()) {
        result.stopped = true;
        return result;
    }
    const int fd = create_temporary(saving, temporary);
    if (fd < 0) {
        const int error = errno;
        route_refused = target.exists && (error == EACCES || error == EPERM);
        result.reason = "cannot create a file in " + saving.directory() + ": " + errno_text(error);
        return result;
    }
    const Step step = fill_temporary(saving, fd, text, temporary, result.reason);
    if (step != Step::DONE) {
        if (!temporary.empty()) calls.unlink(temporary.c_str());
        route_refused = step == Step::ROUTE_REFUSED;
        result.stopped = step == Step::STOPPED;
        return result;
    }
    // Dropping the old file's last name makes the kernel free all its blocks at once, which
    // takes long for a large one: an open descriptor defers that to the end of the run.
    release(calls, saving.replaced_file);
    if (target.exists) {
        saving.replaced_file =
            calls.open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    }
    if (calls.rename(temporary.c_str(), target.path.c_str()) != 0) {
        result.reason = "cannot replace " + target.path + ": " + errno_text(errno);
        calls.unlink(temporary.c_str());
        release(calls, saving.replaced_file);
        return result;
    }
    result.saved = true;
    if (!sync_directory(calls, saving.directory())) {
        result.reason = "saved " + target.path + ", but could not make sure that its directory " +
                        saving.directory() + " reached the disk: " + errno_text(errno);
    }
    return result;
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::REGULAR;
    if (S_ISDIR(mode)) return FileKind::DIRECTORY;
    return FileKind::OTHER;
}

class FileBytes final : public TableBytes {
  public:
    FileBytes(const FileCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    ~FileBytes() override { close(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ssize_t read(void* data, std::size_t size) override { return calls_.read(fd_, data, size); }
    int close() override {
        if (fd_ >= 0) calls_.close(fd_);
        fd_ = -1;
        return 0;
    }

  private:
    const FileCalls& calls_;
    int fd_;
};

class FileStore final : public TableStore {
  public:
    FileStore(std::string path, const FileCalls& calls) : path_(std::move(path)), calls_(calls) {}
    ~FileStore() override { release(); }
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    const std::string& name() const override { return path_; }
    std::string host_file() const override { return path_; }
    dos::TablePlace place() const override { return {path_, {}}; }

    OpenedTable open() override {
        OpenedTable opened;
        const int fd = calls_.open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
        if (fd < 0) {
            if (errno != ENOENT) opened.error = errno;
            return opened;
        }
        struct stat info {};
        if (calls_.fstat(fd, &info) != 0) {
            opened.error = errno;
            calls_.close(fd);
            return opened;
        }
        opened.kind = kind_of(info.st_mode);
        opened.identity = identity_of(info);
        if (opened.kind == FileKind::REGULAR) {
            opened.bytes = std::make_unique<FileBytes>(calls_, fd);
        } else {
            calls_.close(fd);
        }
        return opened;
    }

    TableIdentity identity() override {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return {};
        return identity_of(info);
    }

    bool read_only() override {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return false;
        if ((info.st_mode & 0222) == 0 || has_read_only_attribute(path_)) return true;
        return ::access(path_.c_str(), W_OK) != 0 && errno == EACCES;
    }

    SaveResult save(std::string_view text, StopCheck stop) override {
        SaveResult result;
        Saving saving{calls_, {}, stop, replaced_file_};
        result.path = path_;
        if (!resolve_target(path_, saving.target.path, result.reason)) return result;
        result.path = saving.target.path;
        if (!look_at_target(saving.target, result.reason)) return result;
        bool route_refused = saving.target.exists && saving.target.info.st_nlink > 1;
        if (!route_refused) result = save_by_rename(saving, text, route_refused);
        if (route_refused) result = save_in_place(saving, text);
        result.path = saving.target.path;
        return result;
    }

    void release() override { table::release(calls_, replaced_file_); }
    bool hold(std::string& reason) override { return lock_.hold(path_, reason); }
    void let_go() override { lock_.let_go(); }

    std::vector<std::string> leftovers() override {
        std::vector<std::string> found;
        const std::string directory = directory_of(path_);
        for (int attempt = 0; attempt < TEMPORARY_NAMES; ++attempt) {
            const std::string name = temporary_name(directory, own_name(path_), attempt);
            struct stat info {};
            if (::lstat(name.c_str(), &info) != 0) break;
            found.push_back(path_.find('/') == std::string::npos ? own_name(name) : name);
        }
        return found;
    }

    std::string copy_base() const override { return path_; }

    std::optional<timespec> modified() override {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return std::nullopt;
        return info.st_mtim;
    }

    std::string check_arguments() const override { return path_; }

    std::unique_ptr<TableStore> store_for(const std::string& name, std::string&) const override {
        return make_file_store(name, calls_);
    }

  private:
    std::string path_;
    const FileCalls& calls_;
    int replaced_file_ = -1;  // what a save replaced, held open to the end of the run
    TableLock lock_;
};

}  // namespace

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_all(const FileCalls& calls, int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = calls.write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::unique_ptr<TableStore> make_file_store(std::string path, const FileCalls& calls) {
    return std::make_unique<FileStore>(std::move(path), calls);
}

}  // namespace table
