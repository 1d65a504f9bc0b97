#include "dos/names.h"

#include <map>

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

bool refused(char c) {
    return static_cast<unsigned char>(c) < 32 || REFUSED_IN_NAMES.find(c) != std::string_view::npos;
}

// DOSBox's alias of a host name: its base without dots, blanks and refused characters, cut
// to six, then ~N, then the first three of its extension.
std::string alias_base(std::string_view host, const CaseTable& table) {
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
    for (std::string_view device : DEVICE_NAMES) {
        if (base == device) return false;
    }
    return true;
}

std::vector<DosEntry> as_dos_sees(std::vector<std::string> names, const CaseTable& table) {
    std::vector<DosEntry> entries;
    entries.reserve(names.size());
    std::map<std::string, int, std::less<>> taken;  // DOS names shown, and aliases per base
    std::map<std::string, int, std::less<>> numbers;
    for (std::string& name : names) {
        if (name == "." || name == "..") continue;
        std::string shown = upper_case(name, table);
        if (is_8_3_name(shown, table) && taken.emplace(shown, 0).second) {
            entries.push_back({std::move(shown), std::move(name), false});
            continue;
        }
        const std::string base = alias_base(name, table);
        const int number = ++numbers[base];
        std::string alias = base + "~" + std::to_string(number) + alias_extension(name, table);
        taken.emplace(alias, 0);
        entries.push_back({std::move(alias), std::move(name), true});
    }
    return entries;
}

std::string fresh_short_name(uint64_t seed, std::string_view extension) {
    static constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = "TAV";
    for (int i = 0; i < 5; ++i) {
        name += LETTERS[seed % LETTERS.size()];
        seed /= LETTERS.size();
    }
    return name + "." + std::string(extension);
}

}  // namespace dos
