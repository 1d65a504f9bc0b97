// The screen model as text: each row in UTF-8, for printing a screen and for reading it back.
#pragma once

#include <string>
#include <string_view>

#include "dos/utf8.h"

namespace console {

using dos::utf8_of;

// Columns first to last (1-based) of a row, as UTF-8.
std::string row_text(int row, int first = 1, int last = 80);

// The 25 rows, each ended by a line feed.
std::string screen_text();

// Bytes as the screen shows them (its code page), as UTF-8.
std::string screen_glyphs_to_utf8(std::string_view text);

}  // namespace console
