#include "table/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace table {

namespace {

constexpr int OPEN_FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Waits for the flock; false with errno.
bool wait_for(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool TableLock::hold(const std::string& path, std::string& reason) {
    let_go();
    for (;;) {
        int fd = ::open(path.c_str(), OPEN_FLAGS);
        const bool missing = fd < 0 && errno == ENOENT;
        if (missing) fd = ::open(folder_of(path).c_str(), OPEN_FLAGS | O_DIRECTORY);
        if (fd < 0 || !wait_for(fd)) {
            reason =
                "cannot lock " + (missing ? folder_of(path) : path) + ": " + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        // Still the file the path names (a save may have put a new one there meanwhile), or
        // still no file while the folder is held.
        struct stat held {
        }, now{};
        const bool there = ::stat(path.c_str(), &now) == 0;
        const bool same =
            ::fstat(fd, &held) == 0 &&
            (missing ? !there : there && held.st_dev == now.st_dev && held.st_ino == now.st_ino);
        if (same) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
}

bool TableLock::hold_image(const std::string& image, std::string& reason) {
    let_go();
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // An image this run cannot write is not written: no other run's save to wait for.
    if (fd < 0) return true;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = RUN_LOCK_BYTE;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        // Held by a lock of the whole image (another program's: Q asks about it), or by a run.
        struct flock other {};
        other.l_type = F_WRLCK;
        other.l_whence = SEEK_SET;
        other.l_len = RUN_LOCK_BYTE;
        if (::fcntl(fd, F_OFD_GETLK, &other) == 0 && other.l_type != F_UNLCK) {
            ::close(fd);
            return true;
        }
        while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
            if (errno != EINTR) {
                reason = "cannot lock " + image + ": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
        }
    }
    fd_ = fd;
    return true;
}

void TableLock::let_go() {
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with it
    fd_ = -1;
}

}  // namespace table
