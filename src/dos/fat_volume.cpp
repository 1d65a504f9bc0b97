/*
 * Reads the structures of a FAT12, FAT16 or FAT32 file system with positioned reads. open_volume
 * comes first: the boot sector gives the layout, from which the cluster count and the width of a
 * FAT entry follow, and the first FAT is then held in memory. chain_bytes steps through that table
 * with next and reads each cluster from the image; root_bytes does the same for FAT32 but reads a
 * fixed area for the others. Contradictions in the file system are put in words in damage, while a
 * failed read leaves it as it was.
 */
#include "dos/fat_volume.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

// Starts at the highest byte, so 0x34 0x12 gives 0x1234. The caller keeps at + size within bytes,
// and size is at most 4.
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
        // The end of the image counts as a failure too: callers get all size bytes or false.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

Volume::~Volume() {
    if (fd >= 0) ::close(fd);
}

// A FAT12 entry takes a byte and a half, so two share a byte: cluster 4 is the low 12 bits of
// bytes 6 and 7, cluster 5 the high 12 bits of bytes 7 and 8. The cluster must not exceed
// last_cluster(), up to which read_fats has checked the table's size.
uint32_t Volume::next(uint32_t cluster) const {
    if (bits == 12) {
        const uint32_t pair = little(fat, cluster + cluster / 2, 2);
        return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
    }
    if (bits == 16) return little(fat, cluster * 2, 2);
    // The top four bits of a FAT32 entry are reserved and no part of the cluster number.
    return little(fat, cluster * 4, 4) & 0x0FFFFFFF;
}

namespace {

bool read_boot_sector(Volume& v) {
    std::vector<uint8_t> boot;
    if (!read_at(v.fd, v.offset, boot, 512)) return false;
    v.sector = little(boot, 11, 2);
    v.cluster_sectors = boot[13];
    v.reserved = little(boot, 14, 2);
    v.fats = boot[16];
    v.root_entries = little(boot, 17, 2);
    // The 16-bit count is 0 when the number stands in the 32-bit field instead; the FAT's size
    // below works alike.
    const uint32_t total = little(boot, 19, 2) != 0 ? little(boot, 19, 2) : little(boot, 32, 4);
    v.fat_sectors = little(boot, 22, 2) != 0 ? little(boot, 22, 2) : little(boot, 36, 4);
    // The zero checks also protect the divisions by sector and cluster_sectors below.
    if (v.sector < 512 || v.sector > 4096 || v.cluster_sectors == 0 || v.fats == 0 ||
        v.fat_sectors == 0) {
        v.damage = "its boot sector does not describe a FAT file system";
        return false;
    }
    const uint32_t root_sectors = (v.root_entries * ENTRY_SIZE + v.sector - 1) / v.sector;
    const uint32_t meta = v.reserved + v.fats * v.fat_sectors + root_sectors;
    // Without this the unsigned subtraction below would wrap to a huge cluster count.
    if (total <= meta) {
        v.damage = "its boot sector gives no room for data";
        return false;
    }
    v.clusters = (total - meta) / v.cluster_sectors;
    // The cluster count alone decides the type. A floppy of 2880 sectors with 1 reserved, 2 FATs
    // of 9 and 14 for the root folder has 2880 - 33 = 2847 clusters, hence FAT12.
    v.bits = v.clusters < 4085 ? 12 : v.clusters < 65525 ? 16 : 32;
    if (v.bits == 32) v.root_cluster = little(boot, 44, 4);
    return true;
}

// The first FAT, and (every_fat) whether the others say the same.
bool read_fats(Volume& v, bool every_fat) {
    const std::size_t size = std::size_t{v.fat_sectors} * v.sector;
    // The bytes that next may touch. For a last cluster of 2848 in FAT12 that is 8545 / 2 + 2 =
    // 4274, just enough for the two bytes it reads at 4272.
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
    for (uint32_t copy = 1; every_fat && copy < v.fats; ++copy) {
        if (!read_at(v.fd, first + uint64_t{copy} * size, other, size)) return false;
        if (other != v.fat) {
            v.damage = "its FAT copies differ";
            return false;
        }
    }
    // Indexed by the cluster number itself, so places 0 and 1 exist but stand for no cluster.
    v.used.assign(std::size_t{v.last_cluster()} + 1, false);
    return true;
}

}  // namespace

// Takes a fresh Volume, whose destructor closes the image even when a later step fails. An fd
// below 0 afterwards means that the open itself failed.
bool open_volume(Volume& v, const std::string& image, uint64_t offset, bool every_fat) {
    v.offset = offset;
    v.fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return v.fd >= 0 && read_boot_sector(v) && read_fats(v, every_fat);
}

bool chain_bytes(Volume& v, uint32_t first, std::string_view name, std::vector<uint8_t>& bytes,
                 uint64_t limit) {
    bytes.clear();
    std::vector<uint8_t> cluster_bytes;
    uint64_t clusters = 0;
    for (uint32_t cluster = first;;) {
        // A chain longer than the volume has clusters must have come back on itself, so the count
        // ends a loop. A link to a free cluster, 0, is caught here on the next round.
        if (cluster < FIRST_CLUSTER || cluster > v.last_cluster() || ++clusters > v.clusters) {
            v.damage = std::string(name) + " has a cluster out of range";
            return false;
        }
        if (!read_at(v.fd, v.cluster_at(cluster), cluster_bytes, v.cluster_bytes())) return false;
        bytes.insert(bytes.end(), cluster_bytes.begin(), cluster_bytes.end());
        // Checked after a whole cluster, so the result can pass the limit: 1000 with 512-byte
        // clusters gives 1024 bytes.
        if (bytes.size() >= limit) return true;
        const uint32_t next = v.next(cluster);
        if (v.end_of_chain(next)) return true;
        cluster = next;
    }
}

bool root_bytes(Volume& v, std::vector<uint8_t>& bytes) {
    if (v.bits == 32) return chain_bytes(v, v.root_cluster, "the root folder", bytes);
    return read_at(v.fd, v.root_start(), bytes, std::size_t{v.root_entries} * ENTRY_SIZE);
}

uint32_t first_cluster_of(const Volume& v, const std::vector<uint8_t>& entries, std::size_t at) {
    uint32_t first = little(entries, at + 26, 2);
    // Only FAT32 keeps the upper half of the number at offset 20; for the others these bytes are
    // left out.
    if (v.bits == 32) first |= little(entries, at + 20, 2) << 16;
    return first;
}

std::string short_name_of(const std::vector<uint8_t>& entries, std::size_t at) {
    std::string name;
    for (std::size_t i = 0; i < 11; ++i) {
        char c = static_cast<char>(entries[at + i]);
        // A name that really starts with 0xE5 is stored with 0x05, since 0xE5 there marks a
        // deleted entry.
        if (i == 0 && static_cast<unsigned char>(c) == 0x05) c = static_cast<char>(0xE5);
        // The dot comes only with an extension: README, two blanks and TXT give README.TXT, while
        // a blank extension leaves the name bare.
        if (i == 8 && c != ' ') name += '.';
        if (c == ' ') continue;
        name += c;
    }
    return name;
}

}  // namespace dos
