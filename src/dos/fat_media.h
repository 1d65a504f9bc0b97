// FAT media inside disk images: a floppy or superfloppy image used whole, or a partition of a
// hard-disk image (MBR or GPT) found with libblkid; whether another program holds the image;
// whether its file system is damaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

struct FatVolume {
    bool found = false;
    uint64_t offset = 0;  // in bytes from the image's start
    std::string reason;   // why none was found
};

// The FAT file system of the image: partition 0 asks for the image whole if it is one, else
// the first FAT partition; partition N for that partition. Only a regular file or a block
// device is opened (never a FIFO, which would block).
FatVolume find_fat_volume(const std::string& image, int partition);

struct FatPartition {
    int number = 0;
    uint64_t offset = 0;
};

// The partitions of the image that hold a FAT file system, in order (none for an image used
// whole).
std::vector<FatPartition> fat_partitions(const std::string& image);

// Another program holds a lock on the image: a POSIX, open-file-description or flock lock
// (QEMU locks the images it runs). Its bytes up to looked_at are looked at (0: all of them),
// so that a lock of the caller's own beyond them is no other program's.
bool image_in_use(const std::string& image, int64_t looked_at = 0);

// What a look at the FAT file system from offset found: empty when it is sound, otherwise its
// first damage in words (a cross-linked chain, a cluster out of range, a chain shorter than
// its file, FATs that differ).
std::string fat_damage(const std::string& image, uint64_t offset);

// Whether the path may be read as a disk image without blocking: a regular file or a block
// device; otherwise why not.
bool readable_as_image(const std::string& path, std::string& reason);

}  // namespace dos
