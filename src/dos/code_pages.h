// DOS code pages: the characters of each byte as a machine running that code page shows them,
// and DOS's upper case there, from glibc's iconv (no table of them is written by hand here).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/names.h"

namespace dos {

struct CodePage {
    int number = 437;
    // Each byte's character in Unicode, from the blank on; 0 where the code page leaves the
    // byte undefined, and for the control range, whose glyphs are the PC font's in every code
    // page (the console's own).
    std::array<char32_t, 256> characters{};
    CaseTable upper = ascii_case();  // a letter with no upper case there stays as it is
    // A plain ASCII letter or sign for each byte (e for é), ? where there is none.
    std::array<char, 256> plain{};
};

// The DOS code pages glibc's iconv knows here, in order.
std::vector<int> known_code_pages();

// Whether this is one of the DOS code pages (no look at iconv, which load_code_page asks).
bool dos_code_page(int number);

// The code page, or nothing when iconv does not know it.
std::optional<CodePage> load_code_page(int number);

// The columns a character takes on a terminal (Unicode's widths), -1 for none.
int character_width(char32_t character);

// Whether two long names (UTF-8) are the same ignoring letter case, as Unicode has it (é and
// É the same); a byte that is no UTF-8 compares as itself.
bool same_long_name(std::string_view a, std::string_view b);

// A host name (UTF-8) in the code page's bytes, as DOS sees it; the name as it stands where
// the code page cannot hold it.
std::string in_code_page(std::string_view host, int number);

// The same for each name of a folder that holds more than ASCII, in place.
void in_code_page(std::vector<std::string>& names, int number);

// The same for each name of a folder that holds more than ASCII, in place.
void in_code_page(std::vector<std::string>& names, int number);

// "437, 737, 775, ...": the known ones, for a usage error.
std::string known_code_pages_text();

}  // namespace dos
