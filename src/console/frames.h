// Frames, rules and lines of code page 437 box characters, and texts placed at the shared
// print position. All of it draws in the current colors.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace console {

// top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
using FrameStyle = std::array<uint8_t, 8>;

constexpr FrameStyle FRAME_DOUBLE{0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};
constexpr FrameStyle FRAME_SINGLE{0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
constexpr FrameStyle FRAME_RULE{0xC7, 0xC4, 0xB6, 0xB3, 0xB6, 0xC4, 0xC7, 0xB3};
constexpr FrameStyle FRAME_COLUMN{0xC2, 0xC4, 0xC2, 0xB3, 0xCF, 0xC4, 0xCF, 0xB3};
constexpr FrameStyle FRAME_LINE{0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4};

void draw_frame(int top, int left, int bottom, int right, const FrameStyle& style);
void print_centered(std::string_view text);
void print_centered_line(std::string_view text);
void print_and_advance(std::string_view text);
void clear_row(int row);

// Fills text with blanks up to width and ends it there; text holds at least width + 1 bytes.
void pad_right(char* text, int width);

}  // namespace console
