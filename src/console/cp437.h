// Code page 437: the glyph of every byte as Unicode, the line shape of the box characters and a
// plain ASCII stand-in for terminals that cannot show Unicode.
#pragma once

#include <array>
#include <cstdint>

namespace console {

extern const std::array<char32_t, 256> CP437_UNICODE;

// Which way a box character's lines run: 1 up, 2 down, 4 left, 8 right; 0 for other glyphs.
constexpr uint8_t LINE_UP = 1, LINE_DOWN = 2, LINE_LEFT = 4, LINE_RIGHT = 8;
extern const std::array<uint8_t, 256> CP437_LINES;

extern const std::array<char, 257> CP437_ASCII;

}  // namespace console
