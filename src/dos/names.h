// DOS names: letter case, 8.3 names and the ~N aliases a host name gets, the characters and
// device names DOS refuses in a name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos {

// Each byte's upper case. Without a code page only a to z change; a code page's own table
// upper-cases its letters above 127 as DOS's country tables do.
using CaseTable = std::array<uint8_t, 256>;

const CaseTable& ascii_case();

constexpr char upper(char c, const CaseTable& table) {
    return static_cast<char>(table[static_cast<unsigned char>(c)]);
}
char upper(char c);

std::string upper_case(std::string_view text, const CaseTable& table = ascii_case());

// Whether two names are the same ignoring letter case, as DOS compares them.
bool same_ignoring_case(std::string_view a, std::string_view b,
                        const CaseTable& table = ascii_case());

// Characters that no DOS name holds, beside the control characters.
constexpr std::string_view REFUSED_IN_NAMES = "\"*+,/:;<=>?[\\]| ";

// A name DOS accepts as it stands: up to 8 characters, an optional dot and up to 3, upper
// case, none of the refused characters, no device name.
bool is_8_3_name(std::string_view name, const CaseTable& table = ascii_case());

// A host folder's entry as DOS shows it: an 8.3 name in upper case, or for a host name that
// is none (or that another entry already shows as) its ~N alias.
struct DosEntry {
    std::string dos;   // as DOS sees it
    std::string host;  // as the host folder holds it
    bool alias = false;
};

// The entries of one folder as DOS shows them, from their host names ("." and ".." left
// out), each name upper-cased once. Two host names that differ in case only show as one
// under its name and the other under an alias, in the order of their host names.
std::vector<DosEntry> as_dos_sees(std::vector<std::string> names,
                                  const CaseTable& table = ascii_case());

// The entries of a folder by their DOS names, for folders of 100,000 names: open addressing, no
// allocation per name. Its keys point into the entries' names, which must outlive it unmoved
// (a vector of them may be moved as a whole).
class DosIndex {
  public:
    void reserve(std::size_t count);
    void clear();
    // The entry of that name, or -1.
    long find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) >= 0; }
    // Adds the name (which it does not hold yet) for the entry at index.
    void emplace(std::string_view name, std::size_t index);

  private:
    std::size_t slot_of(std::string_view name) const;
    std::vector<std::string_view> names_;
    std::vector<uint32_t> slots_;  // each an entry's place plus one; 0 for none
};
std::vector<DosEntry> as_dos_sees(std::vector<std::string> names, const CaseTable& table,
                                  DosIndex& index);

// A fresh upper-case 8.3 name that makes no long name entry: TAV, five letters or digits
// from seed, then extension.
std::string fresh_short_name(uint64_t seed, std::string_view extension);

}  // namespace dos
