// Reading a table out of a FAT image in the editor itself, without starting mtools: a path
// found by its long or short names (letter case ignored), the folder's entries with their
// attributes, a file's bytes. Only plain names are looked up here; where a name holds other
// than ASCII, or the image is not as expected, the caller asks mtools instead. Writing is
// always mtools'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct FatEntry {
    std::string name;        // the long name where it has one, else the 8.3 name
    std::string short_name;  // NAME.EXT
    std::string attributes;  // of A, S, H, R
    bool folder = false;
    uint32_t first_cluster = 0;
    uint32_t size = 0;
};

// What the image holds at a folder: its entries and, when asked for by name, the file's bytes.
struct FatLook {
    bool answered = false;  // false: the editor cannot tell; ask mtools
    bool found = false;     // the file is there
    std::vector<FatEntry> folder;
    FatEntry file;
    std::string bytes;
};

// The entries of folder (/DIR/SUB/) and the file name in it with its bytes.
FatLook look_into_fat(const std::string& image, uint64_t offset, std::string_view folder,
                      std::string_view name);

}  // namespace dos
