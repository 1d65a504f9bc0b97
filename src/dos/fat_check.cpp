// A look at a FAT file system before anything is written into it: mtools trusts the FAT, so a
// save into a damaged one can free what another file still uses. Read-only, and bounded by
// the FAT's own size: every directory is walked once and every chain followed once.
#include <string_view>
#include <vector>

#include "dos/fat_media.h"
#include "dos/fat_volume.h"

namespace dos {

namespace {

constexpr int MAX_DEPTH = 64;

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
    std::string name = short_name_of(entries, at);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return name;
}

bool walk_entry(Volume& v, const std::vector<uint8_t>& entries, std::size_t at, int depth) {
    const uint8_t attributes = entries[at + 11];
    if ((attributes & LONG_NAME) == LONG_NAME || (attributes & VOLUME_LABEL) != 0) return true;
    if (entries[at] == '.') return true;  // . and .. name folders counted elsewhere
    const std::string name = entry_name(entries, at);
    const uint32_t first = first_cluster_of(v, entries, at);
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
    return chain_bytes(v, first, name, inside) && walk_folder(v, std::move(inside), depth + 1);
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
    if (v.bits == 32 && follow(v, v.root_cluster, "the root folder") < 0) return false;
    return root_bytes(v, root) && walk_folder(v, std::move(root), 0);
}

}  // namespace

std::string fat_damage(const std::string& image, uint64_t offset) {
    Volume v;
    if (!open_volume(v, image, offset, true)) {
        // An image that cannot be opened: the save's own steps say why.
        if (v.fd < 0) return {};
        return v.damage.empty() ? "it could not be read to its end" : v.damage;
    }
    if (!walk_root(v) && v.damage.empty()) v.damage = "it could not be read to its end";
    return v.damage;
}

}  // namespace dos
