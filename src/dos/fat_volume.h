// A FAT file system inside an image as the editor reads it itself: the boot sector, the FATs,
// the clusters of a chain, the entries of a folder with their long names. Shared by the look
// for damage and the reader of a table's bytes; writing is mtools' alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

constexpr uint32_t FIRST_CLUSTER = 2;
constexpr uint32_t ENTRY_SIZE = 32;
constexpr uint8_t DELETED = 0xE5;
constexpr uint8_t LONG_NAME = 0x0F;
constexpr uint8_t VOLUME_LABEL = 0x08;
constexpr uint8_t DIRECTORY = 0x10;

uint32_t little(const std::vector<uint8_t>& bytes, std::size_t at, int size);

bool read_at(int fd, uint64_t offset, std::vector<uint8_t>& bytes, std::size_t size);

struct Volume {
    int fd = -1;
    uint64_t offset = 0;
    uint32_t sector = 0;
    uint32_t cluster_sectors = 0;
    uint32_t reserved = 0;
    uint32_t fats = 0;
    uint32_t root_entries = 0;
    uint32_t fat_sectors = 0;
    uint32_t root_cluster = 0;  // FAT32: the root folder's first cluster
    uint32_t clusters = 0;
    int bits = 12;
    std::vector<uint8_t> fat;
    std::vector<bool> used;
    std::string damage;

    Volume() = default;
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;
    ~Volume();

    uint64_t cluster_bytes() const { return uint64_t{cluster_sectors} * sector; }
    uint64_t root_start() const {
        return offset + uint64_t{sector} * (reserved + fats * fat_sectors);
    }
    uint64_t data_start() const {
        return root_start() + (uint64_t{root_entries} * ENTRY_SIZE + sector - 1) / sector * sector;
    }
    uint64_t cluster_at(uint32_t cluster) const {
        return data_start() + uint64_t{cluster - FIRST_CLUSTER} * cluster_bytes();
    }
    uint32_t last_cluster() const { return clusters + FIRST_CLUSTER - 1; }
    uint32_t next(uint32_t cluster) const;
    bool end_of_chain(uint32_t value) const {
        const uint32_t end = bits == 12 ? 0xFF8 : bits == 16 ? 0xFFF8 : 0x0FFFFFF8;
        return value >= end;
    }
};

// Opens the image and reads the file system's boot sector and first FAT (with every_fat, the
// others too, which must say the same); false with the damage noted, or nothing noted when the
// image could not be read.
bool open_volume(Volume& v, const std::string& image, uint64_t offset, bool every_fat);

// The bytes of the clusters of a chain (a folder's, or a file's), at most limit of them; false
// for a chain that runs out of range.
bool chain_bytes(Volume& v, uint32_t first, std::string_view name, std::vector<uint8_t>& bytes,
                 uint64_t limit = UINT64_MAX);

// The entries of the root folder, as bytes.
bool root_bytes(Volume& v, std::vector<uint8_t>& bytes);

// The first cluster of the entry at at.
uint32_t first_cluster_of(const Volume& v, const std::vector<uint8_t>& entries, std::size_t at);

// A directory entry's 8.3 name as DOS shows it (NAME.EXT).
std::string short_name_of(const std::vector<uint8_t>& entries, std::size_t at);

}  // namespace dos
