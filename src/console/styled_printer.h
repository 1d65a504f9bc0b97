// Screen rows printed as text: styled with the terminal's own colors, or plain.
#pragma once

#include <cstddef>
#include <cstdio>

namespace console {

// Prints screen rows after margin blanks: styled with the terminal's colors, or as plain UTF-8
// text without the blanks at the ends of the rows.
void write_rows(int first, int last, bool styled, std::FILE* out, int margin = 0);

// Prints the words of screen rows, one line for each row that has some, without frames and cut
// to width bytes: for a terminal too small for the rows themselves.
void write_words(int first, int last, std::size_t width, std::FILE* out);

}  // namespace console
