/*
 * Builds the tables that turn screen bytes into characters, and finds the byte for a character.
 * cp437_glyphs makes the base set once; glyphs_of copies it and replaces the upper half where
 * another code page differs. Both leave a list of characters sorted for byte_for to search.
 * screen_bytes decodes host text one character at a time and sends what is not ASCII through that
 * search.
 */
#include "console/glyphs.h"

#include <algorithm>

#include "console/cp437.h"
#include "dos/utf8.h"

namespace console {

namespace {

constexpr unsigned FIRST_CHARACTER = 0x20;

void sort_bytes(Glyphs& glyphs) {
    // Emptied first because glyphs_of passes a copy whose list is already filled.
    glyphs.bytes.clear();
    for (unsigned byte = FIRST_CHARACTER; byte < 256; ++byte) {
        glyphs.bytes.emplace_back(glyphs.unicode[byte], byte);
    }
    std::sort(glyphs.bytes.begin(), glyphs.bytes.end());
}

// The line shape and stand-in of a glyph code page 437 also has, where it has it.
int cp437_byte_of(char32_t character) {
    for (unsigned byte = FIRST_CHARACTER; byte < 256; ++byte) {
        if (CP437_UNICODE[byte] == character) return static_cast<int>(byte);
    }
    return -1;
}

}  // namespace

const Glyphs& cp437_glyphs() {
    static const Glyphs glyphs = [] {
        Glyphs built;
        built.unicode = CP437_UNICODE;
        built.line_shapes = CP437_LINES;
        built.ascii = CP437_ASCII;
        sort_bytes(built);
        return built;
    }();
    return glyphs;
}

Glyphs glyphs_of(const dos::CodePage& page, bool given) {
    Glyphs glyphs = cp437_glyphs();
    glyphs.code_page = page.number;
    glyphs.given = given;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const char32_t character = page.characters[byte];
        // A character of 0 marks a byte the page leaves undefined; it keeps the base glyph.
        if (character == 0 || character == CP437_UNICODE[byte]) continue;
        glyphs.unicode[byte] = character;
        const int same = cp437_byte_of(character);
        // Shapes follow the character, not the byte: a box line the page has at another byte keeps
        // its joins.
        glyphs.line_shapes[byte] = same < 0 ? 0 : CP437_LINES[static_cast<std::size_t>(same)];
        glyphs.ascii[byte] =
            same < 0 ? page.plain[byte] : CP437_ASCII[static_cast<std::size_t>(same)];
    }
    sort_bytes(glyphs);
    // The undefined bytes show the PC font's glyph but cannot be typed.
    std::erase_if(glyphs.bytes, [&](const std::pair<char32_t, uint8_t>& entry) {
        return entry.second >= 0x80 && page.characters[entry.second] == 0;
    });
    return glyphs;
}

int byte_for(const Glyphs& glyphs, char32_t character) {
    if (character >= FIRST_CHARACTER && character < 0x7F) return static_cast<int>(character);
    // Pairs sort by character, then byte, so searching with byte 0 lands on the lowest byte of a
    // character held twice.
    const auto found = std::lower_bound(glyphs.bytes.begin(), glyphs.bytes.end(),
                                        std::pair<char32_t, uint8_t>{character, 0});
    if (found == glyphs.bytes.end() || found->first != character) return -1;
    return found->second;
}

HostCharacter host_character(std::string_view text, std::size_t at) {
    const dos::Utf8Character character = dos::utf8_character(text, at);
    if (!character.valid) return {0, 1};
    return {character.code, character.length};
}

std::string screen_bytes(const Glyphs& glyphs, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const HostCharacter character = host_character(text, at);
        at += character.length;
        const int byte = character.code < 0x80 && character.length == 1
                             ? static_cast<int>(character.code)
                             : byte_for(glyphs, character.code);
        // A byte that is no UTF-8 comes as code 0 and ends as ?, as does the -1 for an unknown
        // character.
        out += byte > 0 ? static_cast<char>(byte) : '?';
    }
    return out;
}

}  // namespace console
