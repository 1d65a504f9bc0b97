/*
 * Finds 8x16 glyphs in gzipped PSF console fonts. A lookup goes through the font list in order,
 * and each font is unpacked and parsed when a lookup first reaches it; the parsed font, or the
 * fact that it failed, is kept, so no file is read twice. Both parsers leave the same result, a
 * block of glyph bytes and an index from character to glyph number. Found glyphs are remembered by
 * character; misses are not, and go through the loaded fonts again.
 */
#include "console/vga_font.h"

#include <zlib.h>

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "dos/utf8.h"

namespace console {

namespace {

constexpr std::string_view FONT_FOLDER = "/usr/share/consolefonts/";
// FullGreek has every glyph of 437 but four letters, which Uni2 has; the others bring the
// letters of the other code pages.
constexpr auto FONT_NAMES = std::to_array<std::string_view>(
    {"FullGreek", "Uni2", "FullCyrSlav", "Uni1", "Lat2", "Lat7", "Lat38", "Lat15", "Greek",
     "Hebrew", "Arabic", "CyrKoi", "CyrSlav"});

// Two names of one glyph: the fonts have one of them.
constexpr std::array<std::pair<char32_t, char32_t>, 2> SAME_GLYPH{{
    {U'\u25BA', U'\u25B6'},  // ► ▶
    {U'\u25C4', U'\u25C0'},  // ◄ ◀
}};

// Bounds the memory a file can take once unpacked; one that reaches this size is refused.
constexpr std::size_t MAX_FONT_BYTES = 1 << 20;

bool read_gzip(const std::string& path, std::string& bytes) {
    gzFile file = ::gzopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[16384];
    int got;
    while ((got = ::gzread(file, buffer, sizeof buffer)) > 0 && bytes.size() < MAX_FONT_BYTES)
        bytes.append(buffer, static_cast<std::size_t>(got));
    // Zero is the end of the data and a negative count an error. When the size limit stopped the
    // loop, the count is still positive, so that fails here too.
    const bool fine = got == 0;
    ::gzclose(file);
    return fine && bytes.size() < MAX_FONT_BYTES;
}

unsigned byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

uint32_t word_at(std::string_view bytes, std::size_t at) {
    // Lowest byte first: 20 00 00 00 is 32. The caller must have checked that four bytes are
    // there.
    return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
           byte_at(bytes, at + 3) << 24;
}

}  // namespace

struct VgaFonts::Font {
    std::string glyphs;  // GLYPH_HEIGHT bytes a glyph
    std::unordered_map<char32_t, uint32_t> index;

    // PSF 1: 0x36 0x04, mode, height; 256 or 512 glyphs; a table of UCS-2 values, each glyph's
    // ended by 0xFFFF, 0xFFFE starting sequences (which are no single character).
    bool read_psf1(std::string_view bytes) {
        if (bytes.size() < 4 || byte_at(bytes, 3) != GLYPH_HEIGHT) return false;
        const unsigned mode = byte_at(bytes, 2);
        const std::size_t count = (mode & 1) != 0 ? 512 : 256;
        const std::size_t table = 4 + count * GLYPH_HEIGHT;
        // Without a Unicode table no glyph could be found by character, so such a font is refused.
        // With 256 glyphs the table starts at 4 + 256 * 16 = 4100.
        if ((mode & 6) == 0 || bytes.size() < table) return false;
        glyphs = std::string(bytes.substr(4, count * GLYPH_HEIGHT));
        bool in_sequence = false;
        uint32_t glyph = 0;
        // A table that ends early is accepted: the glyphs it does not reach just have no
        // character. Stopping at count keeps every indexed glyph inside the glyph block.
        for (std::size_t at = table; at + 1 < bytes.size() && glyph < count; at += 2) {
            const char32_t value = byte_at(bytes, at) | byte_at(bytes, at + 1) << 8;
            if (value == 0xFFFF) {
                ++glyph;
                in_sequence = false;
            } else if (value == 0xFFFE) {
                in_sequence = true;
            } else if (!in_sequence) {
                // emplace keeps the first glyph when a character is listed twice.
                index.emplace(value, glyph);
            }
        }
        return true;
    }

    // PSF 2: a header of eight words; UTF-8 sequences, 0xFF ending each glyph's, 0xFE sequences.
    bool read_psf2(std::string_view bytes) {
        if (bytes.size() < 32) return false;
        const uint32_t header = word_at(bytes, 8), flags = word_at(bytes, 12),
                       count = word_at(bytes, 16), size = word_at(bytes, 20),
                       height = word_at(bytes, 24), width = word_at(bytes, 28);
        // The count is widened before multiplying, so a large one cannot wrap around in 32 bits
        // and pass the length check.
        if (height != GLYPH_HEIGHT || width != GLYPH_WIDTH || size != GLYPH_HEIGHT ||
            (flags & 1) == 0 || bytes.size() < header + std::size_t{count} * size)
            return false;
        glyphs = std::string(bytes.substr(header, std::size_t{count} * size));
        uint32_t glyph = 0;
        bool in_sequence = false;
        for (std::size_t at = header + std::size_t{count} * size;
             at < bytes.size() && glyph < count;) {
            const unsigned first = byte_at(bytes, at);
            // Neither byte occurs in UTF-8, so both can be tested before decoding. 0xFE keeps the
            // glyph and skips what follows; 0xFF moves to the next glyph and ends the skipping.
            if (first == 0xFF || first == 0xFE) {
                glyph += first == 0xFF ? 1 : 0;
                in_sequence = first == 0xFE;
                ++at;
                continue;
            }
            const dos::Utf8Character character = dos::utf8_character(bytes, at);
            if (character.valid && !in_sequence) index.emplace(character.code, glyph);
            at += character.length;
        }
        return true;
    }

    std::optional<GlyphRows> rows_of(char32_t character) const {
        const auto found = index.find(character);
        if (found == index.end()) return std::nullopt;
        GlyphRows rows{};
        // Glyph 3 starts at byte 48. The parsers index only glyphs below the count they copied, so
        // the copy stays inside the block.
        std::memcpy(rows.data(), glyphs.data() + std::size_t{found->second} * GLYPH_HEIGHT,
                    GLYPH_HEIGHT);
        return rows;
    }
};

std::vector<std::string> vga_font_files() {
    std::vector<std::string> files;
    for (std::string_view name : FONT_NAMES)
        files.push_back(std::string(FONT_FOLDER) + std::string(name) + "-VGA16.psf.gz");
    return files;
}

// files_ is declared first and so is initialized first; the other two take their size from the
// list already moved into it.
VgaFonts::VgaFonts(std::vector<std::string> files)
    : files_(std::move(files)), fonts_(files_.size()), tried_(files_.size(), false) {}

// Defined here because destroying the unique_ptrs needs the complete Font, which the header only
// declares.
VgaFonts::~VgaFonts() = default;

const VgaFonts::Font* VgaFonts::font(std::size_t at) {
    if (!tried_[at]) {
        // Set before reading, so that a font that fails stays null and is not tried again.
        tried_[at] = true;
        std::string bytes;
        auto loaded = std::make_unique<Font>();
        const bool read = read_gzip(files_[at], bytes) &&
                          (bytes.starts_with("\x36\x04")           ? loaded->read_psf1(bytes)
                           : bytes.starts_with("\x72\xB5\x4A\x86") ? loaded->read_psf2(bytes)
                                                                   : false);
        if (read) fonts_[at] = std::move(loaded);
    }
    return fonts_[at].get();
}

std::optional<GlyphRows> VgaFonts::glyph(char32_t character) {
    if (const auto known = found_.find(character); known != found_.end()) return known->second;
    char32_t other = 0;
    for (const auto& [a, b] : SAME_GLYPH) {
        if (character == a) other = b;
        if (character == b) other = a;
    }
    bool any = false;
    for (std::size_t at = 0; at < files_.size(); ++at) {
        const Font* loaded = font(at);
        if (loaded == nullptr) continue;
        any = true;
        std::optional<GlyphRows> rows = loaded->rows_of(character);
        // The other name is tried in the same font before the next font is asked: for U+25BA,
        // U+25B6 here comes before U+25BA further down the list. The result is stored under the
        // character asked for.
        if (!rows && other != 0) rows = loaded->rows_of(other);
        if (rows) return found_[character] = *rows;
    }
    // Set only when every font failed to load; a character missing from readable fonts leaves it
    // alone.
    if (!any) problem_ = "no VGA console font could be read (" + files_.front() + ", ...)";
    return std::nullopt;
}

GlyphRows VgaFonts::replacement() {
    if (const std::optional<GlyphRows> rows = glyph(U'\uFFFD')) return *rows;
    GlyphRows box{};
    // Rows 2 to 13 of the 16: 0x7E draws six pixels for the top and bottom edges, 0x42 the two
    // sides.
    for (int row = 2; row < 14; ++row)
        box[static_cast<std::size_t>(row)] = row == 2 || row == 13 ? 0x7E : 0x42;
    return box;
}

}  // namespace console
