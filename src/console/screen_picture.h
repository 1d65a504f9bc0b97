// The screen as the PC's VGA text mode draws it: 80x25 cells of 9x16 pixels (720x400), the
// ninth column of a cell blank but for the line-drawing bytes 0xC0 to 0xDF, whose eighth
// column it repeats; the sixteen colors of the VGA palette, bright backgrounds as the editor
// shows them, no blinking. As PNG (libpng) or as SVG that any viewer draws exactly.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/glyphs.h"
#include "console/screen.h"
#include "console/vga_font.h"

namespace console {

constexpr int CELL_WIDTH = 9;
constexpr int CELL_HEIGHT = 16;
constexpr int PICTURE_WIDTH = SCREEN_COLUMNS * CELL_WIDTH;
constexpr int PICTURE_HEIGHT = SCREEN_ROWS * CELL_HEIGHT;
constexpr int MAX_SCALE = 4;

// The VGA palette, 0xRRGGBB.
constexpr std::array<uint32_t, 16> VGA_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Each pixel's color, as an index into the palette, row by row.
struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(PICTURE_WIDTH * PICTURE_HEIGHT, 0);
    uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * PICTURE_WIDTH + x)];
    }
};

// What draws the glyphs: the fonts, and each character none of them has, said once.
struct PictureGlyphs {
    const Glyphs& glyphs;
    VgaFonts& fonts;
    std::vector<char32_t> missing;
};

Picture screen_picture(const Screen& shown, PictureGlyphs& draw);

// The picture as PNG, each pixel scale x scale; false with why.
bool write_png(const Picture& picture, int scale, std::FILE* out, std::string& reason);

// The same screen as SVG: each cell's background a rectangle (runs of one color merged), each
// glyph the font's pixels as one path used wherever it stands.
std::string screen_svg(const Screen& shown, PictureGlyphs& draw, int scale);

}  // namespace console
