/*
 * Checks how a column of the operation table shifts when a cell is opened or closed, for word,
 * byte and text cells. Columns have a fixed length of MAX_OPERATIONS, so opening a cell loses the
 * last one and closing a cell leaves the last value twice. The numbered cells carry their starting
 * index, so a shift off by one shows as a wrong value.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "table/column_operations.h"
#include "table/table_state.h"

namespace {

constexpr std::size_t MAX_OPERATIONS = table::MAX_OPERATIONS;

// Cell i holds 100 + i, so cell 0 is 100 and cell 19 is 119; none of them equals the blank, 32.
std::array<uint16_t, MAX_OPERATIONS> numbered_words() {
    std::array<uint16_t, MAX_OPERATIONS> column{};
    std::iota(column.begin(), column.end(), uint16_t{100});
    return column;
}

TEST(ColumnOperations, OpeningCellZeroMovesEveryCellDownAndLosesTheLast) {
    auto words = numbered_words();
    table::insert_word_cell(words, 0);
    EXPECT_EQ(words[0], 32);
    for (std::size_t i = 1; i < MAX_OPERATIONS; ++i)
        EXPECT_EQ(words[i], 100 + i - 1) << "cell " << i;

    std::array<uint8_t, MAX_OPERATIONS> bytes{};
    bytes.fill('x');
    // The odd value in the last cell shows that it is dropped rather than kept.
    bytes[19] = 'z';
    table::insert_byte_cell(bytes, 0);
    EXPECT_EQ(bytes[0], ' ');
    EXPECT_EQ(bytes[19], 'x');
}

TEST(ColumnOperations, OpeningTheLastCellChangesOnlyThatCell) {
    auto words = numbered_words();
    table::insert_word_cell(words, 19);
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(words[i], 100 + i);
    EXPECT_EQ(words[19], 32);
}

TEST(ColumnOperations, ClosingCellZeroMovesEveryCellUpAndDuplicatesTheLast) {
    auto words = numbered_words();
    table::delete_word_cell(words, 0);
    // Cell 0 takes 101 and cell 18 takes 119, while cell 19 keeps its 119.
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(words[i], 100 + i + 1);
    EXPECT_EQ(words[18], words[19]);
}

TEST(ColumnOperations, ClosingTheLastCellChangesNothing) {
    auto words = numbered_words();
    const auto before = words;
    table::delete_word_cell(words, 19);
    EXPECT_EQ(words, before);
    std::array<uint8_t, MAX_OPERATIONS> bytes{};
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    const auto bytes_before = bytes;
    table::delete_byte_cell(bytes, 19);
    EXPECT_EQ(bytes, bytes_before);
}

TEST(ColumnOperations, TextCellsOpenEmptyAndMoveTheirStrings) {
    table::TextColumn<table::PROGRAM_WIDTH> column{};
    for (std::size_t i = 0; i < MAX_OPERATIONS; ++i) {
        const std::string text = "P" + std::to_string(i);
        // No terminator is copied; the zeroed column supplies it.
        std::copy(text.begin(), text.end(), column[i].begin());
    }
    table::insert_text_cell<13>(column, 5);
    EXPECT_STREQ(column[4].data(), "P4");
    EXPECT_STREQ(column[5].data(), "");
    EXPECT_STREQ(column[6].data(), "P5");
    EXPECT_STREQ(column[19].data(), "P18");
    // The insert lost P19, so closing the gap brings P5 back but leaves P18 in both last cells.
    table::delete_text_cell<13>(column, 5);
    EXPECT_STREQ(column[5].data(), "P5");
    EXPECT_STREQ(column[18].data(), "P18");
    EXPECT_STREQ(column[19].data(), "P18");
}

}  // namespace
