// UTF-8, the host's text (names, arguments, messages, what a terminal sends): one decoder by
// UTF-8's rules (no overlong form, no surrogate, nothing past U+10FFFF), one encoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

struct Utf8Character {
    char32_t code = 0;
    // The bytes it takes; for bytes that are no character, how many of them belong together
    // (a lead byte and the continuations after it), at least one.
    std::size_t length = 1;
    bool valid = false;
    bool truncated = false;  // the text ends inside a character that began well
};

// The character that starts at at (which must be inside text).
Utf8Character utf8_character(std::string_view text, std::size_t at = 0);

void append_utf8(std::string& out, char32_t code);
std::string utf8_of(char32_t code);

}  // namespace dos
