/*
 * Finds FAT file systems in disk images through libblkid and tells whether an image is locked by
 * another program. The searches run the same way: open_image checks the path and opens it,
 * partitions_of lists the partition table and holds_fat probes one byte range of the image.
 * Offsets and sizes are kept in bytes, while libblkid counts partitions in sectors. Each search
 * opens the image anew and closes it before returning, so nothing is kept between calls.
 */
#include "dos/fat_media.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace dos {

namespace {

// libblkid gives partition starts and sizes in units of 512 bytes, whatever sector size the device
// itself has.
constexpr uint64_t SECTOR = 512;

// The image opened for reading without ever blocking on it; -1 with why.
int open_image(const std::string& image, std::string& reason) {
    // The kind of file is checked before the open, so that a folder or a FIFO gets a reason of its
    // own.
    if (!readable_as_image(image, reason)) return -1;
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) reason = "cannot open " + image + ": " + std::strerror(errno);
    return fd;
}

// Whether the bytes from offset on (size of them, 0: to the end) hold a FAT file system. Only
// FAT is probed for: the other file systems' probes would read the image for nothing.
bool holds_fat(int fd, uint64_t offset, uint64_t size) {
    blkid_probe probe = blkid_new_probe();
    if (probe == nullptr) return false;
    bool fat = false;
    if (blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                               static_cast<blkid_loff_t>(size)) == 0) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE);
        // The filter takes pointers to non-const char, ended by a null one, hence a local array
        // and not a literal.
        char vfat[] = "vfat";
        char* only[] = {vfat, nullptr};
        blkid_probe_filter_superblocks_type(probe, BLKID_FLTR_ONLYIN, only);
        blkid_probe_enable_partitions(probe, 0);
        const char* type = nullptr;
        // Only 0 is a clear result: 1 means that nothing matched, a negative value an error or
        // conflicting signatures.
        if (blkid_do_safeprobe(probe) == 0 &&
            blkid_probe_lookup_value(probe, "TYPE", &type, nullptr) == 0) {
            // libblkid calls FAT12, FAT16 and FAT32 alike vfat. The value belongs to the probe, so
            // it is compared before the probe is freed.
            fat = std::string_view(type) == "vfat";
        }
    }
    blkid_free_probe(probe);
    return fat;
}

struct Partition {
    int number;
    uint64_t start;
    uint64_t size;
};

// In the order of the partition table; empty both when there is no table and when the probe fails.
// A partition at sector 2048 gets the start 2048 * 512 = 1048576.
std::vector<Partition> partitions_of(int fd) {
    std::vector<Partition> found;
    blkid_probe probe = blkid_new_probe();
    if (probe == nullptr) return found;
    if (blkid_probe_set_device(probe, fd, 0, 0) == 0) {
        blkid_probe_enable_superblocks(probe, 0);
        blkid_probe_enable_partitions(probe, 1);
        blkid_partlist list = blkid_probe_get_partitions(probe);
        const int count = list != nullptr ? blkid_partlist_numof_partitions(list) : 0;
        for (int i = 0; i < count; ++i) {
            blkid_partition partition = blkid_partlist_get_partition(list, i);
            // The partition's own number, not the loop's index: the logical partitions of an MBR
            // count from 5.
            found.push_back({blkid_partition_get_partno(partition),
                             static_cast<uint64_t>(blkid_partition_get_start(partition)) * SECTOR,
                             static_cast<uint64_t>(blkid_partition_get_size(partition)) * SECTOR});
        }
    }
    blkid_free_probe(probe);
    return found;
}

// With wanted 0 the first partition that holds FAT is taken, otherwise only the one of that
// number. numbered remembers that the number exists, which decides between the two reasons given
// for a failure.
FatVolume in_partitions(int fd, const std::string& image, int wanted) {
    FatVolume volume;
    bool numbered = false;
    for (const Partition& partition : partitions_of(fd)) {
        if (wanted != 0 && partition.number != wanted) continue;
        numbered = true;
        if (holds_fat(fd, partition.start, partition.size)) {
            volume.found = true;
            volume.offset = partition.start;
            return volume;
        }
    }
    if (wanted != 0) {
        volume.reason = numbered ? "partition " + std::to_string(wanted) + " of " + image +
                                       " holds no FAT file system"
                                 : image + " has no partition " + std::to_string(wanted);
    } else {
        volume.reason = image + " holds no FAT file system";
    }
    return volume;
}

}  // namespace

bool readable_as_image(const std::string& path, std::string& reason) {
    struct stat info {};
    // stat follows symbolic links, so a link to an image is judged by what it points to.
    if (::stat(path.c_str(), &info) != 0) {
        reason = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = path + " is a directory, not a disk image";
        return false;
    }
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        reason = path + " is not a regular file or a block device";
        return false;
    }
    return true;
}

FatVolume find_fat_volume(const std::string& image, int partition) {
    FatVolume volume;
    const int fd = open_image(image, volume.reason);
    if (fd < 0) return volume;
    // The image as a whole is tried first, and then the offset stays 0; a partition asked for by
    // number skips this step.
    if (partition == 0 && holds_fat(fd, 0, 0)) {
        volume.found = true;
    } else {
        volume = in_partitions(fd, image, partition);
    }
    ::close(fd);
    return volume;
}

std::vector<FatPartition> fat_partitions(const std::string& image) {
    std::vector<FatPartition> found;
    std::string reason;
    const int fd = open_image(image, reason);
    if (fd < 0) return found;
    for (const Partition& partition : partitions_of(fd)) {
        if (holds_fat(fd, partition.start, partition.size))
            found.push_back({partition.number, partition.start});
    }
    ::close(fd);
    return found;
}

bool image_in_use(const std::string& image, int64_t looked_at) {
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool held = false;
    // Asking for a write lock over the range conflicts with read and write locks alike, and the
    // kernel sets l_type to F_UNLCK when nothing stands in the way. The struct is built anew for
    // each query because the call overwrites it, and F_OFD_GETLK requires the zeroed l_pid.
    for (const int query : {F_OFD_GETLK, F_GETLK}) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = looked_at;  // 0: the whole file
        if (::fcntl(fd, query, &lock) == 0 && lock.l_type != F_UNLCK) held = true;
    }
    // A flock lock shows only to a try at one of its own, let go again at once.
    if (!held && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) held = true;
    ::close(fd);  // lets go of a flock lock it took
    return held;
}

}  // namespace dos
