/*
 * Turns host file names into the names DOS shows and finds them again by those names. as_dos_sees
 * upper-cases a name, keeps it when it is a free 8.3 name and otherwise makes a ~N alias, entering
 * each result in a DosIndex as it goes. The index holds views of the entries' strings, so these
 * must stay in place while it is used. Letter case goes through a CaseTable, so the same code
 * serves plain ASCII and a code page.
 */
#include "dos/names.h"

#include <algorithm>
#include <functional>

#include <unordered_map>

namespace dos {

namespace {

constexpr std::size_t BASE_LETTERS = 8;
constexpr std::size_t EXTENSION_LETTERS = 3;
constexpr std::size_t ALIAS_BASE_LETTERS = 6;  // the base keeps room for ~N

constexpr auto DEVICE_NAMES = std::to_array<std::string_view>(
    {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"});

constexpr CaseTable make_ascii_case() {
    CaseTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    }
    return table;
}

constexpr CaseTable ASCII_CASE = make_ascii_case();

// Which bytes no DOS name holds: the control characters and REFUSED_IN_NAMES.
constexpr std::array<bool, 256> make_refused() {
    std::array<bool, 256> table{};
    for (std::size_t i = 0; i < 32; ++i) table[i] = true;
    // The cast matters where char is signed: a byte above 127 would be a negative index.
    for (const char c : REFUSED_IN_NAMES) table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr std::array<bool, 256> REFUSED = make_refused();

bool refused(char c) {
    return REFUSED[static_cast<unsigned char>(c)];
}

// DOSBox's alias of a host name: its base without dots, blanks and refused characters, cut
// to six, then ~N, then the first three of its extension.
std::string alias_base(std::string_view host, const CaseTable& table) {
    // "Letter One.txt" gives LETTER: the part after the last dot is left out, and the loop stops
    // at the sixth letter kept. A name such as .profile has nothing before its dot and gives an
    // empty base.
    std::string base;
    for (const char c : host.substr(0, host.rfind('.'))) {
        if (c == '.' || refused(c)) continue;
        base += upper(c, table);
        if (base.size() == ALIAS_BASE_LETTERS) break;
    }
    return base;
}

std::string alias_extension(std::string_view host, const CaseTable& table) {
    const std::size_t dot = host.rfind('.');
    // A dot in first place starts no extension, so .profile gets the alias ~1 alone.
    if (dot == std::string_view::npos || dot == 0) return {};
    return "." + upper_case(host.substr(dot + 1, EXTENSION_LETTERS), table);
}

}  // namespace

const CaseTable& ascii_case() {
    return ASCII_CASE;
}

char upper(char c) {
    return upper(c, ASCII_CASE);
}

std::string upper_case(std::string_view text, const CaseTable& table) {
    std::string out(text);
    for (char& c : out) c = upper(c, table);
    return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b, const CaseTable& table) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i], table) != upper(b[i], table)) return false;
    }
    return true;
}

// Lower case fails the test, so callers upper-case the name first when case should not count.
bool is_8_3_name(std::string_view name, const CaseTable& table) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > BASE_LETTERS || extension.size() > EXTENSION_LETTERS ||
        extension.find('.') != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        if (c == '.') continue;
        if (refused(c) || upper(c, table) != c) return false;
    }
    // The device names have three or four letters, so other lengths need no comparison. Only the
    // base is compared: CON.TXT is refused like CON.
    if (base.size() < 3 || base.size() > 4) return true;
    for (std::string_view device : DEVICE_NAMES) {
        if (base == device) return false;
    }
    return true;
}

// Empties the index as well. The slot count is a power of two, which slot_of needs for its mask,
// and at least twice count: 100 names get 256 slots.
void DosIndex::reserve(std::size_t count) {
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    slots_.assign(size, 0);
    names_.clear();
    names_.reserve(count);
}

void DosIndex::clear() {
    slots_.clear();
    names_.clear();
}

// Gives the slot that holds the name, or the free one where it would go. There must be slots, and
// one of them free, or the search would not end; emplace sees to both by keeping at least half of
// them empty.
std::size_t DosIndex::slot_of(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a: short names, little to mix
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    // Folds high bits of the hash into the low ones, the only ones the mask keeps.
    std::size_t slot = static_cast<std::size_t>(hash ^ (hash >> 29)) & mask;
    while (slots_[slot] != 0 && names_[slots_[slot] - 1] != name) slot = (slot + 1) & mask;
    return slot;
}

long DosIndex::find(std::string_view name) const {
    if (slots_.empty()) return -1;
    const uint32_t held = slots_[slot_of(name)];
    return held == 0 ? -1 : static_cast<long>(held) - 1;
}

void DosIndex::emplace(std::string_view name, std::size_t index) {
    // Also true for an index without slots, which gets 16 here. With 16 slots the ninth name
    // brings 32. The names are copied first because reserve clears them, and each is entered again
    // since its slot depends on the size.
    if (names_.size() * 2 >= slots_.size()) {
        const std::vector<std::string_view> kept = names_;
        reserve(std::max<std::size_t>(kept.size() * 2, 8));
        for (std::size_t i = 0; i < kept.size(); ++i) emplace(kept[i], i);
    }
    if (index >= names_.size()) names_.resize(index + 1);
    names_[index] = name;
    slots_[slot_of(name)] = static_cast<uint32_t>(index + 1);
}

std::vector<DosEntry> as_dos_sees(std::vector<std::string> names, const CaseTable& table,
                                  DosIndex& index) {
    std::vector<DosEntry> entries;
    // A short string keeps its letters inside the object itself, so growing the vector would leave
    // the index with dangling views.
    entries.reserve(names.size());  // never moved while the index is made: it points into it
    index.clear();
    index.reserve(names.size());
    std::unordered_map<std::string, int> numbers;  // aliases made per base
    for (std::string& name : names) {
        if (name == "." || name == "..") continue;
        std::string shown = upper_case(name, table);
        const bool plain = is_8_3_name(shown, table) && !index.contains(shown);
        if (!plain) {
            const std::string base = alias_base(name, table);
            // The count runs per base, whatever the extension: "Letter One.txt" and "Letter
            // Two.doc" become LETTER~1.TXT and LETTER~2.DOC.
            shown = base + "~" + std::to_string(++numbers[base]) + alias_extension(name, table);
        }
        entries.push_back({std::move(shown), std::move(name), !plain});
        // Entered from the stored entry, not from shown, whose text was moved away.
        index.emplace(entries.back().dos, entries.size() - 1);
    }
    return entries;
}

std::vector<DosEntry> as_dos_sees(std::vector<std::string> names, const CaseTable& table) {
    DosIndex index;
    return as_dos_sees(std::move(names), table, index);
}

std::string fresh_short_name(uint64_t seed, std::string_view extension) {
    static constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = "TAV";
    // Writes the seed in base 36, lowest digit first: seed 37 gives TAVBBAAA. Seeds repeat a name
    // after 36^5, or 60,466,176. The extension comes without its dot.
    for (int i = 0; i < 5; ++i) {
        name += LETTERS[seed % LETTERS.size()];
        seed /= LETTERS.size();
    }
    return name + "." + std::string(extension);
}

}  // namespace dos
