// Small text operations on zero-terminated code page 437 strings, shared by the table file,
// the form engine and the editing screens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace table {

// Removes trailing blanks (code 32 only) in place.
void trim_right(char* text);

// Copies at most n characters of source and always terminates destination at position n or
// earlier; destination holds n + 1 bytes.
void copy_bounded(char* destination, std::string_view source, std::size_t n);

template <std::size_t SIZE>
void copy_bounded(std::array<char, SIZE>& destination, std::string_view source) {
    copy_bounded(destination.data(), source, SIZE - 1);
}

// Upper case as the editor converts it: only a to z change.
constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads a decimal number fed one character at a time: leading blanks skipped, digits in 16-bit
// arithmetic (only the low 16 bits remain), no sign, stops at the first other character.
struct DecimalReader {
    uint16_t value = 0;
    bool in_digits = false;
    bool done = false;
    void feed(char c);
    int16_t result() const { return static_cast<int16_t>(value); }
};

// The text with its control characters as escapes (\n, \t, \r, \033 and the like), and each
// byte that is no UTF-8 character or one of the C1 controls as \ooo: what reaches a terminal
// from a file, a field, a name or an argument.
std::string escaped(std::string_view text);

// The text as a shell reads it back as one word: in single quotes where it holds anything but
// letters, digits and / . _ - + : , @ %.
std::string shell_quoted(std::string_view text);

// The number at the start of text (up to its end or its terminating zero); 0 without digits.
int16_t parse_decimal(std::string_view text);

}  // namespace table
