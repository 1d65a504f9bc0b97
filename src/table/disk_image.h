// A FAT file system inside a disk image: a floppy or superfloppy image used whole, or a
// partition of a hard-disk image (MBR or GPT), found with libblkid.
#pragma once

#include <cstdint>
#include <string>

namespace table {

struct FatVolume {
    bool found = false;
    uint64_t offset = 0;  // in bytes from the image's start
    std::string reason;   // why none was found
};

// The FAT file system of the image: partition 0 asks for the image whole if it is one, else
// the first FAT partition; partition N for that partition.
FatVolume find_fat_volume(const std::string& image, int partition);

// Another program holds a lock on the image (QEMU locks the images it runs).
bool image_in_use(const std::string& image);

}  // namespace table
