// The glyphs of the PC's VGA text mode, 8x16 pixels, from the VGA console fonts the system
// ships (PSF, read through their Unicode tables). No one of them holds every glyph of code page
// 437; each glyph is taken from the first font of a fixed list that has it, each font read only
// once a glyph is looked for in it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace console {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;

// Sixteen rows of eight pixels, the leftmost pixel the highest bit.
using GlyphRows = std::array<uint8_t, GLYPH_HEIGHT>;

// Where the fonts are, in the order they are looked in.
std::vector<std::string> vga_font_files();

class VgaFonts {
  public:
    explicit VgaFonts(std::vector<std::string> files = vga_font_files());
    ~VgaFonts();
    VgaFonts(const VgaFonts&) = delete;
    VgaFonts& operator=(const VgaFonts&) = delete;
    // The glyph of a character, or nothing when no font has it.
    std::optional<GlyphRows> glyph(char32_t character);
    // What stands for a character no font has: the fonts' replacement glyph, or a box.
    GlyphRows replacement();
    // No font could be read at all: why.
    const std::string& problem() const { return problem_; }

  private:
    struct Font;
    const Font* font(std::size_t index);
    std::vector<std::string> files_;
    std::vector<std::unique_ptr<Font>> fonts_;  // loaded as needed, in the order of files_
    std::vector<bool> tried_;
    std::map<char32_t, GlyphRows> found_;
    std::string problem_;
};

}  // namespace console
