/*
 * Turns UTF-8 bytes into code points and back. The decoder takes the length from the lead byte,
 * then checks the finished value; even bad bytes give a length of at least one, so a caller can
 * always step on. The encoder writes the number it gets without those checks.
 */
#include "dos/utf8.h"

namespace dos {

Utf8Character utf8_character(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return {first, 1, true, false};
    std::size_t length = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) length = 2, least = 0x80;
    if (first >= 0xE0 && first <= 0xEF) length = 3, least = 0x800;
    if (first >= 0xF0 && first <= 0xF4) length = 4, least = 0x10000;
    if (length == 0) return {};
    // The mask keeps the lead byte's payload: five, four or three bits for length 2, 3 or 4. E2 82
    // AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t code = first & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return {0, i, false, true};
        const auto byte = static_cast<unsigned char>(text[at + i]);
        // Not a continuation: the start of what comes next, which stays.
        if ((byte & 0xC0) != 0x80) return {0, i, false, false};
        code = (code << 6) | (byte & 0x3Fu);
    }
    // E0 80 80 has the right shape but gives 0, below 0x800, so it is refused as overlong.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, length, false, false};
    return {code, length, true, false};
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
}

std::string utf8_of(char32_t code) {
    std::string out;
    append_utf8(out, code);
    return out;
}

}  // namespace dos
