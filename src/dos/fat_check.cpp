// A look at a FAT file system before anything is written into it: mtools trusts the FAT, so a
// save into a damaged one can free what another file still uses. Read-only, and bounded by
// the FAT's own size: every directory is walked once and every chain followed once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "dos/fat_media.h"

namespace dos {

namespace {

constexpr uint32_t FIRST_CLUSTER = 2;
constexpr uint32_t ENTRY_SIZE = 32;
constexpr uint8_t DELETED = 0xE5;
constexpr uint8_t LONG_NAME = 0x0F;
constexpr uint8_t VOLUME_LABEL = 0x08;
constexpr uint8_t DIRECTORY = 0x10;
constexpr int MAX_DEPTH = 64;

uint32_t little(const std::vector<uint8_t>& bytes, std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

bool read_at(int fd, uint64_t offset, std::vector<uint8_t>& bytes, std::size_t size) {
    bytes.assign(size, 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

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
    uint32_t next(uint32_t cluster) const {
        if (bits == 12) {
            const uint32_t pair = little(fat, cluster + cluster / 2, 2);
            return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
        }
        if (bits == 16) return little(fat, cluster * 2, 2);
        return little(fat, cluster * 4, 4) & 0x0FFFFFFF;
    }
    bool end_of_chain(uint32_t value) const {
        const uint32_t end = bits == 12 ? 0xFF8 : bits == 16 ? 0xFFF8 : 0x0FFFFFF8;
        return value >= end;
    }
};

bool read_boot_sector(Volume& v) {
    std::vector<uint8_t> boot;
    if (!read_at(v.fd, v.offset, boot, 512)) return false;
    v.sector = little(boot, 11, 2);
    v.cluster_sectors = boot[13];
    v.reserved = little(boot, 14, 2);
    v.fats = boot[16];
    v.root_entries = little(boot, 17, 2);
    const uint32_t total = little(boot, 19, 2) != 0 ? little(boot, 19, 2) : little(boot, 32, 4);
    v.fat_sectors = little(boot, 22, 2) != 0 ? little(boot, 22, 2) : little(boot, 36, 4);
    if (v.sector < 512 || v.sector > 4096 || v.cluster_sectors == 0 || v.fats == 0 ||
        v.fat_sectors == 0) {
        v.damage = "its boot sector does not describe a FAT file system";
        return false;
    }
    const uint32_t root_sectors = (v.root_entries * ENTRY_SIZE + v.sector - 1) / v.sector;
    const uint32_t meta = v.reserved + v.fats * v.fat_sectors + root_sectors;
    if (total <= meta) {
        v.damage = "its boot sector gives no room for data";
        return false;
    }
    v.clusters = (total - meta) / v.cluster_sectors;
    v.bits = v.clusters < 4085 ? 12 : v.clusters < 65525 ? 16 : 32;
    if (v.bits == 32) v.root_cluster = little(boot, 44, 4);
    return true;
}

// The first FAT, and whether the others say the same.
bool read_fats(Volume& v) {
    const std::size_t size = std::size_t{v.fat_sectors} * v.sector;
    const std::size_t needed =
        v.bits == 12 ? (std::size_t{v.last_cluster()} * 3 + 1) / 2 + 2
                     : std::size_t{v.last_cluster() + 1} * static_cast<std::size_t>(v.bits / 8);
    if (needed > size) {
        v.damage = "its FAT is too small for its clusters";
        return false;
    }
    const uint64_t first = v.offset + uint64_t{v.reserved} * v.sector;
    if (!read_at(v.fd, first, v.fat, size)) return false;
    std::vector<uint8_t> other;
    for (uint32_t copy = 1; copy < v.fats; ++copy) {
        if (!read_at(v.fd, first + uint64_t{copy} * size, other, size)) return false;
        if (other != v.fat) {
            v.damage = "its FAT copies differ";
            return false;
        }
    }
    v.used.assign(std::size_t{v.last_cluster()} + 1, false);
    return true;
}

// Follows a chain from its first cluster, marking what it uses; its length in clusters, or
// -1 with the damage noted.
long follow(Volume& v, uint32_t cluster, std::string_view name) {
    long length = 0;
    while (true) {
        if (cluster < FIRST_CLUSTER || cluster > v.last_cluster()) {
            v.damage = std::string(name) + " has a cluster out of range";
            return -1;
        }
        if (v.used[cluster]) {
            v.damage =
                std::string(name) + " shares a cluster with another file (a cross-linked chain)";
            return -1;
        }
        v.used[cluster] = true;
        ++length;
        const uint32_t next = v.next(cluster);
        if (v.end_of_chain(next)) return length;
        if (next == 0) {
            v.damage = std::string(name) + " has a chain that runs into a free cluster";
            return -1;
        }
        cluster = next;
    }
}

bool walk_folder(Volume& v, std::vector<uint8_t> entries, int depth);

// A directory entry's 8.3 name as DOS shows it (NAME.EXT), control characters as '?'.
std::string entry_name(const std::vector<uint8_t>& entries, std::size_t at) {
    std::string name;
    for (std::size_t i = 0; i < 11; ++i) {
        const auto c = static_cast<char>(entries[at + i]);
        if (i == 8 && c != ' ') name += '.';
        if (c == ' ') continue;
        name += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    }
    return name;
}

// The bytes of a folder kept in clusters (every one but FAT12/16's root).
bool folder_bytes(Volume& v, uint32_t first, std::string_view name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::vector<uint8_t> cluster_bytes;
    for (uint32_t cluster = first;;) {
        if (!read_at(v.fd, v.cluster_at(cluster), cluster_bytes, v.cluster_bytes())) return false;
        bytes.insert(bytes.end(), cluster_bytes.begin(), cluster_bytes.end());
        const uint32_t next = v.next(cluster);
        if (v.end_of_chain(next)) return true;
        if (next < FIRST_CLUSTER || next > v.last_cluster()) {
            v.damage = std::string(name) + " has a cluster out of range";
            return false;
        }
        cluster = next;
    }
}

bool walk_entry(Volume& v, const std::vector<uint8_t>& entries, std::size_t at, int depth) {
    const uint8_t attributes = entries[at + 11];
    if ((attributes & LONG_NAME) == LONG_NAME || (attributes & VOLUME_LABEL) != 0) return true;
    if (entries[at] == '.') return true;  // . and .. name folders counted elsewhere
    const std::string name = entry_name(entries, at);
    uint32_t first = little(entries, at + 26, 2);
    if (v.bits == 32) first |= little(entries, at + 20, 2) << 16;
    const uint32_t size = little(entries, at + 28, 4);
    const bool folder = (attributes & DIRECTORY) != 0;
    if (first == 0) {
        if (folder || size != 0) v.damage = name + " has data but no cluster";
        return v.damage.empty();
    }
    const long length = follow(v, first, name);
    if (length < 0) return false;
    if (!folder) {
        const uint64_t needed = (uint64_t{size} + v.cluster_bytes() - 1) / v.cluster_bytes();
        if (needed != static_cast<uint64_t>(length)) {
            v.damage = name + " has a chain of another length than its size";
            return false;
        }
        return true;
    }
    if (depth >= MAX_DEPTH) return true;
    std::vector<uint8_t> inside;
    return folder_bytes(v, first, name, inside) && walk_folder(v, std::move(inside), depth + 1);
}

bool walk_folder(Volume& v, std::vector<uint8_t> entries, int depth) {
    for (std::size_t at = 0; at + ENTRY_SIZE <= entries.size(); at += ENTRY_SIZE) {
        if (entries[at] == 0) return true;  // nothing after the end mark
        if (entries[at] == DELETED) continue;
        if (!walk_entry(v, entries, at, depth)) return false;
    }
    return true;
}

bool walk_root(Volume& v) {
    std::vector<uint8_t> root;
    if (v.bits == 32) {
        if (follow(v, v.root_cluster, "the root folder") < 0) return false;
        if (!folder_bytes(v, v.root_cluster, "the root folder", root)) return false;
    } else if (!read_at(v.fd, v.root_start(), root, std::size_t{v.root_entries} * ENTRY_SIZE)) {
        return false;
    }
    return walk_folder(v, std::move(root), 0);
}

}  // namespace

std::string fat_damage(const std::string& image, uint64_t offset) {
    Volume v;
    v.offset = offset;
    v.fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (v.fd < 0) return {};  // the save's own steps say why the image cannot be used
    const bool whole = read_boot_sector(v) && read_fats(v) && walk_root(v);
    ::close(v.fd);
    if (!whole && v.damage.empty()) v.damage = "it could not be read to its end";
    return v.damage;
}

}  // namespace dos
