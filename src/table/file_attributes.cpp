/*
 * Reads and sets DOS attribute bits through the FAT ioctls on open files, taking a refused read as
 * a file that has none.
 */
#include "table/file_attributes.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

namespace table {

namespace {

bool attributes_of(int fd, uint32_t& attributes) {
    return ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
}

}  // namespace

bool keep_dos_attributes(int old_fd, int new_fd) {
    uint32_t old_attributes = 0;
    if (!attributes_of(old_fd, old_attributes)) return true;  // not on a FAT mount
    uint32_t new_attributes = 0;
    // Equal bits need no set call; when the new file's cannot be read, the set is still tried.
    if (attributes_of(new_fd, new_attributes) && new_attributes == old_attributes) return true;
    return ::ioctl(new_fd, FAT_IOCTL_SET_ATTRIBUTES, &old_attributes) == 0;
}

bool has_read_only_attribute(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    uint32_t attributes = 0;
    const bool read_only = attributes_of(fd, attributes) && (attributes & ATTR_RO) != 0;
    ::close(fd);
    return read_only;
}

}  // namespace table
