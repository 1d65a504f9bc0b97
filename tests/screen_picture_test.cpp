/*
 * Checks pictures of the screen model pixel by pixel against the font's glyph rows, and what is
 * drawn for a character that no font holds. The first test takes its screen from a scripted
 * session, the second writes two cells by hand. Both draw through a PictureGlyphs, whose missing
 * list collects the characters that had no glyph and is read afterwards.
 */
#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_picture.h"
#include "scripted_backend.h"
#include "support.h"

namespace {

using namespace console;

class ScreenPictureTest : public testing_support::EditorTest {};

TEST_F(ScreenPictureTest, EveryCellIsItsBackgroundAndItsGlyphInItsForeground) {
    testing_support::run_session({KEYCODE_F1, KEYCODE_ESCAPE, KEYCODE_ESCAPE});
    // Read 0 is the screen before F1 was handed over, so read 1 is the one that F1 brought up.
    const Screen help = screens_at_reads().at(1);
    VgaFonts fonts;
    PictureGlyphs draw{cp437_glyphs(), fonts, {}};
    const Picture picture = screen_picture(help, draw);
    EXPECT_TRUE(draw.missing.empty());
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const Cell& cell =
                help.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            const GlyphRows rows = fonts.glyph(cp437_glyphs().unicode[cell.glyph]).value();
            const bool line = cell.glyph >= 0xC0 && cell.glyph <= 0xDF;
            for (int y = 0; y < CELL_HEIGHT; ++y) {
                for (int x = 0; x < CELL_WIDTH; ++x) {
                    // A glyph row has 8 bits. Columns past them repeat the last bit for codes 0xC0
                    // to 0xDF, so that line characters join the next cell, and are background (-1)
                    // for the others.
                    const int bit = x < 8 ? x : line ? 7 : -1;
                    // The leftmost pixel is the top bit: x = 0 shifts by 7, x = 7 by 0.
                    const bool lit =
                        bit >= 0 && (rows[static_cast<std::size_t>(y)] >> (7 - bit) & 1);
                    // An attribute of 0x1E wants 0x0E for a lit pixel and 0x01 for the rest.
                    const uint8_t wanted = lit ? cell.attribute & 0x0F : cell.attribute >> 4;
                    ASSERT_EQ(picture.at(column * CELL_WIDTH + x, row * CELL_HEIGHT + y), wanted)
                        << "row " << row << " column " << column << " pixel " << x << "," << y;
                }
            }
        }
    }
    EXPECT_LT(screen_svg(help, draw, 1).size(), 64u * 1024) << "a full screen of text stays small";
}

TEST_F(ScreenPictureTest, AGlyphNoFontHasIsSaidOnceAndDrawnAsTheStandIn) {
    Screen shown;
    show_foreign(shown.cells[0][0], U'\u0E01');  // a Thai letter: no VGA font has it
    // The same letter a second time: the missing list must still hold it once.
    show_foreign(shown.cells[0][1], U'\u0E01');
    VgaFonts fonts;
    PictureGlyphs draw{cp437_glyphs(), fonts, {}};
    const Picture picture = screen_picture(shown, draw);
    EXPECT_EQ(draw.missing, std::vector<char32_t>{U'\u0E01'});
    int lit = 0;
    for (int y = 0; y < CELL_HEIGHT; ++y)
        for (int x = 0; x < CELL_WIDTH; ++x) lit += picture.at(x, y) == 0x07 ? 1 : 0;
    EXPECT_GT(lit, 0) << "something stands in the cell";

    // With a font path that does not exist even a plain letter has no glyph, and problem() has a
    // text to show.
    VgaFonts none({"/nonexistent/font.psf.gz"});
    EXPECT_FALSE(none.glyph(U'A').has_value());
    EXPECT_NE(none.problem(), "");
}

}  // namespace
