/*
 * Runs literal inputs through four text helpers: an in-place trim, a bounded copy, a decimal
 * reader and an escaper for terminal output. The tests share no state, and the looping ones put
 * the input in the failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "table/text.h"

namespace {

TEST(TrimRight, RemovesOnlyTrailingBlanks) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"", ""},        {"   ", ""},        {"abc  ", "abc"},  {"  abc", "  abc"},
        {"a b ", "a b"}, {"tab\t", "tab\t"}, {"cr\r ", "cr\r"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // The trim edits the string's own buffer, so size() keeps the old length and the check has
        // to read c_str().
        table::trim_right(text.data());
        EXPECT_STREQ(text.c_str(), c.trimmed) << "from \"" << c.text << "\"";
    }
}

TEST(CopyBounded, CutsToNAndAlwaysTerminatesAtN) {
    std::array<char, 6> destination;
    destination.fill('#');
    table::copy_bounded(destination.data(), "abcdefgh", 5);
    EXPECT_STREQ(destination.data(), "abcde");
    destination.fill('#');
    table::copy_bounded(destination.data(), "ab", 5);
    EXPECT_STREQ(destination.data(), "ab");
    // The '#' fill makes this meaningful: even a two-character source puts a terminator at index
    // n, so the destination needs n + 1 bytes.
    EXPECT_EQ(destination[5], '\0');
    table::copy_bounded(destination.data(), std::string_view("x\0yz", 4), 5);
    EXPECT_STREQ(destination.data(), "x");
}

// Only spaces are skipped, so a leading tab or minus gives 0. Larger values wrap modulo 65536:
// 99999 - 131072 = -31073.
TEST(ParseDecimal, ReadsDigitsAfterBlanksInSixteenBits) {
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {
        {"15", 15},   {"  12", 12},      {"7,7", 7},       {"", 0},           {"x", 0},
        {"-5", 0},    {"\t5", 0},        {"32767", 32767}, {"32768", -32768}, {"65536", 0},
        {"65537", 1}, {"1 2", 1},        {" 7", 7},        {"7 ", 7},         {"07", 7},
        {"  ", 0},    {"99999", -31073},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table::parse_decimal(c.text), c.value) << "\"" << c.text << "\"";
    }
}

// Escaped bytes without a short form become three octal digits, as 0x1b gives \033. A backslash
// already in the input stays single.
TEST(Escaped, WhatReachesATerminalCannotActOnIt) {
    const struct {
        std::string_view raw;
        const char* shown;
    } cases[] = {
        {"plain/name.tbl", "plain/name.tbl"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\\U\x1b[31m", "\\U\\033[31m"},
        {"\x7f", "\\177"},
        {"Łódź é", "Łódź é"},  // UTF-8 letters stay
        {"\x9b"
         "2J",
         "\\2332J"},  // a lone byte that is no UTF-8
        {"\xc2\x9b"
         "2J",
         "\\302\\2332J"},   // C1 CSI, as UTF-8
        {"\xc3", "\\303"},  // cut short
        {"\xe2\x82", "\\342\\202"},
    };
    for (const auto& c : cases) EXPECT_EQ(table::escaped(c.raw), c.shown) << c.raw;
}

}  // namespace
