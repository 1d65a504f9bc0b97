/*
 * Finds where a FAT file system starts in a disk image by letting libblkid examine the file,
 * without mounting it. find_fat_volume opens the image for reading and lends the descriptor to
 * holds_fat, which probes one byte range, and to in_partitions, which calls holds_fat for the
 * partitions it considers. image_in_use stands apart and asks the kernel about locks.
 */
#include "table/disk_image.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace table {

namespace {

// libblkid counts partition starts and sizes in units of 512 bytes: a start of 2048 becomes the
// offset 1048576.
constexpr uint64_t SECTOR = 512;

// Whether the bytes from offset on (size of them, 0: to the end) hold a FAT file system.
bool holds_fat(int fd, uint64_t offset, uint64_t size) {
    blkid_probe probe = blkid_new_probe();
    if (probe == nullptr) return false;
    bool fat = false;
    if (blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                               static_cast<blkid_loff_t>(size)) == 0) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE);
        blkid_probe_enable_partitions(probe, 0);
        const char* type = nullptr;
        // A safe probe returns 0 only for one clear result, so a range with conflicting signatures
        // counts as holding no FAT.
        if (blkid_do_safeprobe(probe) == 0 &&
            blkid_probe_lookup_value(probe, "TYPE", &type, nullptr) == 0) {
            fat = std::string_view(type) == "vfat" || std::string_view(type) == "msdos";
        }
    }
    // The type string belongs to the probe, so it is compared before this call.
    blkid_free_probe(probe);
    return fat;
}

FatVolume in_partitions(int fd, const std::string& image, int wanted) {
    FatVolume volume;
    blkid_probe probe = blkid_new_probe();
    if (probe == nullptr || blkid_probe_set_device(probe, fd, 0, 0) != 0) {
        if (probe != nullptr) blkid_free_probe(probe);
        volume.reason = "cannot look into " + image;
        return volume;
    }
    blkid_probe_enable_partitions(probe, 1);
    blkid_partlist partitions = blkid_probe_get_partitions(probe);
    const int count = partitions != nullptr ? blkid_partlist_numof_partitions(partitions) : 0;
    for (int i = 0; i < count && !volume.found; ++i) {
        blkid_partition partition = blkid_partlist_get_partition(partitions, i);
        const int number = blkid_partition_get_partno(partition);
        if (wanted != 0 && number != wanted) continue;
        const auto start = static_cast<uint64_t>(blkid_partition_get_start(partition)) * SECTOR;
        const auto size = static_cast<uint64_t>(blkid_partition_get_size(partition)) * SECTOR;
        if (holds_fat(fd, start, size)) {
            volume.found = true;
            volume.offset = start;
        } else if (wanted != 0) {
            volume.reason = "partition " + std::to_string(wanted) + " of " + image +
                            " holds no FAT file system";
        }
    }
    blkid_free_probe(probe);
    // An empty reason here means that the wanted partition was not in the list, or that none was
    // asked for and no FAT partition turned up.
    if (!volume.found && volume.reason.empty()) {
        volume.reason = wanted != 0 ? image + " has no partition " + std::to_string(wanted)
                                    : image + " holds no FAT file system";
    }
    return volume;
}

}  // namespace

FatVolume find_fat_volume(const std::string& image, int partition) {
    FatVolume volume;
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        volume.reason = "cannot open " + image + ": " + std::strerror(errno);
        return volume;
    }
    // The whole image is tried only when no partition was named; offset then stays 0.
    if (partition == 0 && holds_fat(fd, 0, 0)) {
        volume.found = true;
    } else {
        volume = in_partitions(fd, image, partition);
    }
    ::close(fd);
    return volume;
}

bool image_in_use(const std::string& image) {
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool held = false;
    for (const int query : {F_OFD_GETLK, F_GETLK}) {
        // Cleared for each query: fcntl overwrites the structure, and the F_OFD_GETLK query
        // requires l_pid to be 0.
        struct flock lock {};
        // A write lock conflicts with read and write locks alike, so asking about one reveals
        // either. The query takes no lock itself and sets l_type to F_UNLCK when nothing is in the
        // way.
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;  // the whole file
        if (::fcntl(fd, query, &lock) == 0 && lock.l_type != F_UNLCK) held = true;
    }
    ::close(fd);
    return held;
}

}  // namespace table
