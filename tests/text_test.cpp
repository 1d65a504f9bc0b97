/*
 * Checks the helpers for blank-padded C strings and small numbers, each on plain literals with no
 * shared state. The bounds and odd inputs are the point: what counts as a blank, where the
 * terminator lands and how numbers wrap.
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
        // Shortens the buffer in place by moving the terminator; the string's own size stays as it
        // was, hence the comparison as C strings.
        table::trim_right(text.data());
        EXPECT_STREQ(text.c_str(), c.trimmed) << "from \"" << c.text << "\"";
    }
}

TEST(CopyBounded, CutsToNAndAlwaysTerminatesAtN) {
    std::array<char, 6> destination;
    // The filler makes a missing terminator visible: byte 5 must become zero even when the text
    // ends at byte 2.
    destination.fill('#');
    table::copy_bounded(destination.data(), "abcdefgh", 5);
    EXPECT_STREQ(destination.data(), "abcde");
    destination.fill('#');
    table::copy_bounded(destination.data(), "ab", 5);
    EXPECT_STREQ(destination.data(), "ab");
    EXPECT_EQ(destination[5], '\0');
    table::copy_bounded(destination.data(), std::string_view("x\0yz", 4), 5);
    EXPECT_STREQ(destination.data(), "x");
}

// Values keep their low sixteen bits as a signed number: 99999 - 2 x 65536 = -31073. A tab is no
// blank here, so it ends the reading at 0.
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

}  // namespace
