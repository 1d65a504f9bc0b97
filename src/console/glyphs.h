// The glyph of every byte on the screen, in the code page of the machine the table is for: the
// upper half from that code page, the control range and the bytes a code page leaves undefined
// from the PC font (code page 437). Built once at the start; every draw looks it up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/code_pages.h"

namespace console {

struct Glyphs {
    int code_page = 437;
    // A code page was named: the fields take the code page's characters above 127 too.
    bool given = false;
    std::array<char32_t, 256> unicode{};
    std::array<uint8_t, 256> line_shapes{};  // LINE_UP and the rest, 0 for other glyphs
    std::array<char, 257> ascii{};           // plain stand-ins for terminals without Unicode
    // Each character typed that the code page has, sorted, with its byte.
    std::vector<std::pair<char32_t, uint8_t>> bytes;
};

// Code page 437 as the console has always shown it.
const Glyphs& cp437_glyphs();

Glyphs glyphs_of(const dos::CodePage& page, bool given);

// The byte that shows this character, or -1 when the code page has none. Control characters
// have no byte: they are keys, not glyphs.
int byte_for(const Glyphs& glyphs, char32_t character);

// The character of host text (UTF-8) at at, and how many bytes it takes; a byte that is no
// UTF-8 is a character of its own, of length 1 and code 0.
struct HostCharacter {
    char32_t code = 0;
    std::size_t length = 1;
};
HostCharacter host_character(std::string_view text, std::size_t at);

// The bytes that show host text (a name, a message) on the screen: ? for what the code page
// does not have.
std::string screen_bytes(const Glyphs& glyphs, std::string_view text);

}  // namespace console
