/*
 * Turns a screen model into a picture in two ways: as palette indexes that write_png encodes, and
 * as SVG text. Both start from cell_rows, which looks up a cell's character in the font and gives
 * sixteen rows of nine bits, the leftmost pixel in bit 8. screen_picture spreads those bits into
 * one byte a pixel; screen_svg turns them into paths that cells of the same shape share. The
 * PictureGlyphs passed in also gathers the characters the font lacks.
 */
#include "console/screen_picture.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace console {

namespace {

// VGA repeats the eighth pixel column in the ninth for these bytes, so horizontal lines join
// across cells; other glyphs get a blank ninth column.
constexpr uint8_t FIRST_LINE_BYTE = 0xC0;
constexpr uint8_t LAST_LINE_BYTE = 0xDF;

uint8_t foreground_of(const Cell& cell) {
    return cell.attribute & 0x0F;
}

uint8_t background_of(const Cell& cell) {
    // The shift binds tighter than the mask. All four upper bits count, so attribute 0x1F gives
    // background 1 and foreground 15.
    return static_cast<uint8_t>(cell.attribute >> 4 & 0x0F);
}

char32_t character_of(const Cell& cell, const Glyphs& glyphs) {
    // A foreign character stands in place of the glyph, so it is asked for first; byte 0 draws as
    // a blank.
    if (cell.foreign != 0) return foreign_of(cell);
    return cell.glyph == 0 ? U' ' : glyphs.unicode[cell.glyph];
}

// The cell's pixels, nine a row: the glyph, and its ninth column as VGA makes it.
std::array<uint16_t, CELL_HEIGHT> cell_rows(const Cell& cell, PictureGlyphs& draw) {
    const char32_t character = character_of(cell, draw.glyphs);
    std::optional<GlyphRows> rows = draw.fonts.glyph(character);
    if (!rows) {
        // Each missing character is listed once, however many cells show it.
        if (std::find(draw.missing.begin(), draw.missing.end(), character) == draw.missing.end())
            draw.missing.push_back(character);
        rows = draw.fonts.replacement();
    }
    const bool line =
        cell.foreign == 0 && cell.glyph >= FIRST_LINE_BYTE && cell.glyph <= LAST_LINE_BYTE;
    std::array<uint16_t, CELL_HEIGHT> out{};
    for (std::size_t y = 0; y < out.size(); ++y) {
        const uint8_t bits = (*rows)[y];
        // Row 0xFF becomes 0x1FE, or 0x1FF for a line byte, whose lowest bit is repeated.
        out[y] = static_cast<uint16_t>(bits << 1 | (line ? bits & 1 : 0));
    }
    return out;
}

bool lit(const std::array<uint16_t, CELL_HEIGHT>& rows, int x, int y) {
    return (rows[static_cast<std::size_t>(y)] >> (CELL_WIDTH - 1 - x) & 1) != 0;
}

std::string hex_color(uint8_t index) {
    // Room for #, six digits and the NUL; a palette entry must stay within 0xFFFFFF.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", VGA_PALETTE[index]);
    return text;
}

// A glyph's pixels as one path: each row's runs, merged with the same runs of the rows below.
std::string glyph_path(const std::array<uint16_t, CELL_HEIGHT>& rows) {
    std::string path;
    // Pixels already covered by a rectangle begun in a row above. A run is covered whole or not at
    // all, because rectangles grow only through rows with exactly the same run.
    std::array<bool, CELL_WIDTH * CELL_HEIGHT> done{};
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        for (int x = 0; x < CELL_WIDTH; ++x) {
            if (!lit(rows, x, y) || done[static_cast<std::size_t>(y * CELL_WIDTH + x)]) continue;
            int width = 1;
            while (x + width < CELL_WIDTH && lit(rows, x + width, y)) ++width;
            // As deep as the same run goes on, and no further.
            int height = 1;
            for (; y + height < CELL_HEIGHT; ++height) {
                bool same = true;
                // The check goes from one pixel left of the run to one right of it: the run must
                // be lit and both neighbours dark, and a neighbour outside the cell is skipped.
                for (int i = -1; i <= width; ++i) {
                    const int at = x + i;
                    if (at < 0 || at >= CELL_WIDTH) continue;
                    const bool inside = i >= 0 && i < width;
                    same &= lit(rows, at, y + height) == inside;
                }
                if (!same) break;
            }
            for (int dy = 0; dy < height; ++dy)
                for (int dx = 0; dx < width; ++dx)
                    done[static_cast<std::size_t>((y + dy) * CELL_WIDTH + x + dx)] = true;
            // A stem two pixels wide at x 3, from row 2 through row 9, gives M3 2h2v8h-2z.
            path += "M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                    std::to_string(width) + "v" + std::to_string(height) + "h-" +
                    std::to_string(width) + "z";
            x += width - 1;
        }
    }
    return path;
}

struct PngWriting {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on each return from write_png, including the early one where png or info could not be
    // created.
    ~PngWriting() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// libpng reports errors by a long jump: nothing with a destructor lives in this frame.
bool write_rows(png_structp png, png_infop info, const std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Picture screen_picture(const Screen& shown, PictureGlyphs& draw) {
    Picture picture;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const Cell& cell =
                shown.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            const auto rows = cell_rows(cell, draw);
            const uint8_t colors[2] = {background_of(cell), foreground_of(cell)};
            // Row 2, column 3 starts at 2 * 16 * 720 + 3 * 9 = 23067; each pass of the loop below
            // moves down one picture line.
            uint8_t* pixel =
                picture.pixels.data() +
                static_cast<std::size_t>(row * CELL_HEIGHT * PICTURE_WIDTH + column * CELL_WIDTH);
            for (int y = 0; y < CELL_HEIGHT; ++y, pixel += PICTURE_WIDTH) {
                const unsigned bits = rows[static_cast<std::size_t>(y)];
                for (int x = 0; x < CELL_WIDTH; ++x)
                    pixel[x] = colors[bits >> (CELL_WIDTH - 1 - x) & 1];
            }
        }
    }
    return picture;
}

// scale is 1 or more. reason is set on failure alone, and out stays open for the caller to close.
bool write_png(const Picture& picture, int scale, std::FILE* out, std::string& reason) {
    PngWriting writing;
    writing.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writing.png != nullptr) writing.info = png_create_info_struct(writing.png);
    if (writing.info == nullptr) {
        reason = "cannot start libpng";
        return false;
    }
    const auto width = static_cast<png_uint_32>(PICTURE_WIDTH * scale);
    const auto height = static_cast<png_uint_32>(PICTURE_HEIGHT * scale);
    std::array<png_color, VGA_PALETTE.size()> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {static_cast<png_byte>(VGA_PALETTE[i] >> 16),
                      static_cast<png_byte>(VGA_PALETTE[i] >> 8 & 0xFF),
                      static_cast<png_byte>(VGA_PALETTE[i] & 0xFF)};
    }
    // Sixteen colors: two pixels a byte, each picture row once (a larger scale repeats it).
    const std::size_t stride = (width + 1) / 2;
    // At scale 1 a row of 720 pixels takes 360 bytes; the buffer holds PICTURE_HEIGHT rows at any
    // scale.
    std::vector<png_byte> pixels(stride * PICTURE_HEIGHT, 0);
    std::vector<uint8_t> wide(stride * 2, 0);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        const uint8_t* from = picture.pixels.data() + static_cast<std::size_t>(y) * PICTURE_WIDTH;
        const uint8_t* line = from;
        if (scale > 1) {
            for (std::size_t x = 0; x < width; ++x)
                wide[x] = from[x / static_cast<std::size_t>(scale)];
            line = wide.data();
        }
        png_byte* row = pixels.data() + stride * static_cast<std::size_t>(y);
        // The left pixel goes in the high half: colors 7 and 1 pack as 0x71.
        for (std::size_t at = 0; at < stride; ++at)
            row[at] = static_cast<png_byte>(line[2 * at] << 4 | line[2 * at + 1]);
    }
    std::vector<png_bytep> rows(height);
    // At scale 2, output rows 0 and 1 both point to picture row 0, and rows 2 and 3 to row 1.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + stride * (y / static_cast<png_uint_32>(scale));
    png_init_io(writing.png, out);
    png_set_IHDR(writing.png, writing.info, width, height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(writing.png, writing.info, palette.data(), static_cast<int>(palette.size()));
    // A fixed level and no filter: the same bytes on every run, made quickly.
    png_set_compression_level(writing.png, 3);
    png_set_filter(writing.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // A pixel index is four bits and the palette has sixteen entries, so the check would find
    // nothing.
    png_set_check_for_invalid_index(writing.png, 0);
    if (!write_rows(writing.png, writing.info, rows)) {
        reason = "cannot write the PNG";
        return false;
    }
    return true;
}

std::string screen_svg(const Screen& shown, PictureGlyphs& draw, int scale) {
    std::map<std::array<uint16_t, CELL_HEIGHT>, std::string> ids;  // each glyph's path, once
    std::string defs;
    // Gathered by color so that each color needs one group with one fill; the map's order keeps
    // the output the same for the same screen.
    std::map<uint8_t, std::string> backgrounds, glyph_uses;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS;) {
            const std::size_t r = static_cast<std::size_t>(row);
            const uint8_t background =
                background_of(shown.cells[r][static_cast<std::size_t>(column)]);
            int run = 1;
            while (column + run < SCREEN_COLUMNS &&
                   background_of(shown.cells[r][static_cast<std::size_t>(column + run)]) ==
                       background)
                ++run;
            backgrounds[background] += "<rect x=\"" + std::to_string(column * CELL_WIDTH) +
                                       "\" y=\"" + std::to_string(row * CELL_HEIGHT) +
                                       "\" width=\"" + std::to_string(run * CELL_WIDTH) +
                                       "\" height=\"16\"/>";
            column += run;
        }
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const Cell& cell =
                shown.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            const auto rows = cell_rows(cell, draw);
            std::string path = glyph_path(rows);
            if (path.empty()) continue;
            // The name is made before the insertion, so the first shape is g0; when the shape is
            // already known, the new name is dropped.
            auto [found, added] = ids.emplace(rows, "g" + std::to_string(ids.size()));
            if (added) defs += "<path id=\"" + found->second + "\" d=\"" + path + "\"/>";
            glyph_uses[foreground_of(cell)] += "<use href=\"#" + found->second + "\" x=\"" +
                                               std::to_string(column * CELL_WIDTH) + "\" y=\"" +
                                               std::to_string(row * CELL_HEIGHT) + "\"/>";
        }
    }
    // Only width and height grow with scale: at 2 the picture is 1440 by 800 over a viewBox of 720
    // by 400.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(PICTURE_WIDTH * scale) + "\" height=\"" +
                      std::to_string(PICTURE_HEIGHT * scale) + "\" viewBox=\"0 0 " +
                      std::to_string(PICTURE_WIDTH) + " " + std::to_string(PICTURE_HEIGHT) +
                      "\" shape-rendering=\"crispEdges\">\n<defs>" + defs + "</defs>\n";
    // SVG paints in document order, so the backgrounds must come before the glyphs.
    for (const auto& [color, rects] : backgrounds)
        svg += "<g fill=\"" + hex_color(color) + "\">" + rects + "</g>\n";
    for (const auto& [color, uses] : glyph_uses)
        svg += "<g fill=\"" + hex_color(color) + "\">" + uses + "</g>\n";
    return svg + "</svg>\n";
}

}  // namespace console
