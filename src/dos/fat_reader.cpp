/*
 * Finds a folder and a file in a FAT image and copies out the entries and the bytes. look_into_fat
 * opens the volume, decodes the root folder with entries_of, then goes down the path one part at a
 * time, matching each with named and reading its chain. One byte buffer serves the folders and at
 * last the file, so a folder must be decoded before the next chain is read. answered is set only
 * at the very end, so an early return sends the caller to mtools.
 */
#include "dos/fat_reader.h"

#include "dos/fat_volume.h"
#include "dos/names.h"
#include "dos/utf8.h"

namespace dos {

namespace {

constexpr uint8_t LAST_LONG_PART = 0x40;
constexpr std::size_t LONG_PART_LETTERS = 13;
// The 13 UTF-16 letters of a part lie in runs of 5, 6 and 2, around the attribute, checksum and
// cluster fields.
constexpr auto LONG_LETTER_AT =
    std::to_array<std::size_t>({1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30});

bool plain(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Rotates the sum right by one bit and adds the next byte, modulo 256, over the 11 raw bytes with
// their padding blanks. For a name starting with AB the sum is 0x41, then 0x80 + 0x20 + 0x42 =
// 0xE2.
uint8_t short_checksum(const std::vector<uint8_t>& entries, std::size_t at) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < 11; ++i)
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + entries[at + i]);
    return sum;
}

// The long name that the parts gathered before a short entry make, when they belong to it.
struct LongName {
    std::vector<std::u16string> parts;  // by their number, from 1
    uint8_t checksum = 0;
    bool whole = false;

    // Parts stand on disk with the last one first, and that one carries the 0x40 mark. A name of
    // 20 letters comes as order 0x42, which makes room for 2 parts and fills the second, then as
    // 0x01, which fills the first.
    void take(const std::vector<uint8_t>& entries, std::size_t at) {
        const uint8_t order = entries[at];
        const std::size_t number = order & 0x1F;
        if ((order & LAST_LONG_PART) != 0) {
            parts.assign(number, {});
            checksum = entries[at + 13];
            whole = number > 0;
        }
        // This also keeps the index below in range. After a part that does not fit, only a new
        // last part makes the name usable again.
        if (number == 0 || number > parts.size() || entries[at + 13] != checksum) {
            whole = false;
            return;
        }
        std::u16string letters;
        for (const std::size_t i : LONG_LETTER_AT) {
            const auto letter = static_cast<char16_t>(little(entries, at + i, 2));
            // A zero ends a name that does not fill its part, and 0xFFFF pads the rest.
            if (letter == 0 || letter == 0xFFFF) break;
            letters += letter;
        }
        parts[number - 1] = letters;
    }
    // Empty when no long name belongs to this entry. The checksum shows parts left behind by a
    // program that changed only the short entry. What was gathered is dropped either way, so it
    // cannot stick to a later entry.
    std::string name_for(const std::vector<uint8_t>& entries, std::size_t at) {
        std::string name;
        if (whole && short_checksum(entries, at) == checksum) {
            for (const std::u16string& part : parts)
                for (const char16_t letter : part) append_utf8(name, letter);
        }
        parts.clear();
        whole = false;
        return name;
    }
};

std::string attributes_of(uint8_t bits) {
    std::string letters;
    if (bits & 0x20) letters += 'A';
    if (bits & 0x04) letters += 'S';
    if (bits & 0x02) letters += 'H';
    if (bits & 0x01) letters += 'R';
    return letters;
}

std::vector<FatEntry> entries_of(const Volume& v, const std::vector<uint8_t>& bytes) {
    std::vector<FatEntry> entries;
    LongName long_name;
    for (std::size_t at = 0; at + ENTRY_SIZE <= bytes.size(); at += ENTRY_SIZE) {
        if (bytes[at] == 0) break;
        if (bytes[at] == DELETED) {
            long_name = {};
            continue;
        }
        const uint8_t bits = bytes[at + 11];
        // Tested before the volume label, whose bit is among those of LONG_NAME.
        if ((bits & LONG_NAME) == LONG_NAME) {
            long_name.take(bytes, at);
            continue;
        }
        // Called before the entry may be skipped, so that parts standing before a label are
        // cleared too.
        const std::string found_long = long_name.name_for(bytes, at);
        if ((bits & VOLUME_LABEL) != 0 || bytes[at] == '.') continue;
        FatEntry entry;
        entry.short_name = short_name_of(bytes, at);
        entry.name = found_long.empty() ? entry.short_name : found_long;
        entry.attributes = attributes_of(bits);
        entry.folder = (bits & DIRECTORY) != 0;
        entry.first_cluster = first_cluster_of(v, bytes, at);
        entry.size = little(bytes, at + 28, 4);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The first match wins. The pointer goes into entries and holds only until that vector changes.
const FatEntry* named(const std::vector<FatEntry>& entries, std::string_view name) {
    for (const FatEntry& entry : entries) {
        if (same_ignoring_case(entry.name, name) || same_ignoring_case(entry.short_name, name))
            return &entry;
    }
    return nullptr;
}

// Empty parts are dropped: /DIR/SUB/ gives DIR and SUB, and / gives none, which leaves the root
// folder. The views point into folder's text.
std::vector<std::string_view> parts_of_folder(std::string_view folder) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < folder.size()) {
        const std::size_t slash = folder.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? folder.size() : slash;
        if (end > start) parts.push_back(folder.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

FatLook look_into_fat(const std::string& image, uint64_t offset, std::string_view folder,
                      std::string_view name) {
    FatLook look;
    if (!plain(folder) || !plain(name)) return look;
    Volume v;
    std::vector<uint8_t> bytes;
    if (!open_volume(v, image, offset, false) || !root_bytes(v, bytes)) return look;
    std::vector<FatEntry> entries = entries_of(v, bytes);
    for (const std::string_view part : parts_of_folder(folder)) {
        const FatEntry* inside = named(entries, part);
        if (inside == nullptr || !inside->folder) return look;  // mtools says what is wrong
        if (!chain_bytes(v, inside->first_cluster, inside->name, bytes)) return look;
        entries = entries_of(v, bytes);
    }
    // Set before the file is looked up, so the entries are there even when the file is not.
    look.folder = entries;
    const FatEntry* file = named(entries, name);
    if (file == nullptr || file->folder) return look;  // a missing table: mtools confirms it
    look.file = *file;
    // An empty file has no chain to follow. For others the size is the limit, so clusters beyond
    // it are not read.
    if (file->size > 0 && !chain_bytes(v, file->first_cluster, file->name, bytes, file->size))
        return look;
    if (file->size > 0 && bytes.size() < file->size) return look;
    // The chain comes in whole clusters, so the tail is cut: 700 bytes in 512-byte clusters are
    // read as 1024. For an empty file the buffer still holds the last folder, hence the 0.
    look.bytes.assign(bytes.begin(), bytes.begin() + (file->size > 0 ? file->size : 0));
    look.found = true;
    look.answered = true;
    return look;
}

}  // namespace dos
