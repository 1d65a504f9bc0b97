/*
 * Converts screen cells and code-page bytes to UTF-8 through the glyph table that
 * console_state.glyphs points to, so that table must be set first; the whole screen is built from
 * row_text, row by row.
 */
#include "console/screen_text.h"

#include "console/cp437.h"
#include "console/screen.h"

namespace console {

std::string screen_glyphs_to_utf8(std::string_view text) {
    const Glyphs& glyphs = *console_state.glyphs;
    std::string out;
    // Where char is signed, a byte from 0x80 up would index before the table without the cast.
    for (char c : text) out += utf8_of(glyphs.unicode[static_cast<unsigned char>(c)]);
    return out;
}

std::string row_text(int row, int first, int last) {
    std::string out;
    for (int column = first; column <= last; ++column) {
        const Cell& cell = cell_at(row, column);
        out += utf8_of(cell.foreign != 0 ? foreign_of(cell)
                                         : console_state.glyphs->unicode[cell.glyph]);
    }
    return out;
}

std::string screen_text() {
    std::string out;
    for (int row = 1; row <= SCREEN_ROWS; ++row) out += row_text(row) + "\n";
    return out;
}

}  // namespace console
