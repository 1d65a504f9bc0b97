/*
 * Checks the text screen that the rest of the editor draws on: cursor moves, wrapping and
 * scrolling, control characters, colors, the print helpers and the frames. Each test writes
 * through the console functions and then reads the shared screen object back as text, attributes,
 * cursor position or sound counters. There are two positions to keep apart: the cursor, which
 * put_text and put_char use, and print_row with print_column, which the print helpers start from.
 * The fixture begins each test with a blank screen in color 7 on 0.
 */
#include <cstring>
#include <string>

#include "console/frames.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "support.h"

namespace {

using namespace console;
using testing_support::screen_rows;

// The glyphs are UTF-8 strings of several bytes, so the fill constructor of std::string, which
// repeats a single char, cannot build these lines.
std::string repeated(std::string_view glyph, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += glyph;
    return out;
}

class ConsoleTest : public testing_support::EditorTest {
  protected:
    // The colors come before the clearing because clear_screen fills the cells with the current
    // attribute, here 0x07.
    void SetUp() override {
        EditorTest::SetUp();
        set_colors(7, 0);
        clear_screen();
    }
    static std::pair<int, int> cursor() { return {screen.cursor_row, screen.cursor_column}; }
};

TEST_F(ConsoleTest, MoveToOutsideTheScreenLeavesTheCursor) {
    move_to(3, 4);
    // Valid rows are 1 to 25 and valid columns 1 to 80. One bad coordinate is enough to refuse the
    // whole move: the valid column 10 is not taken over when the row is 0.
    for (auto [row, column] : {std::pair{0, 10}, {26, 1}, {5, 81}, {5, 0}, {-1, -1}}) {
        move_to(row, column);
        EXPECT_EQ(cursor(), std::pair(3, 4)) << row << "," << column;
    }
    move_to(25, 80);
    EXPECT_EQ(cursor(), std::pair(25, 80));
}

TEST_F(ConsoleTest, TextWrapsFromRow24ToRow25WithoutScrolling) {
    move_to(1, 1);
    put_text("top");
    move_to(24, 75);
    // Columns 75 to 80 take six digits, and the other four go to columns 1 to 4 of row 25, which
    // leaves the cursor at column 5.
    put_text("0123456789");
    EXPECT_EQ(row_text(24, 75, 80), "012345");
    EXPECT_EQ(row_text(25, 1, 5), "6789 ");
    EXPECT_EQ(row_text(1, 1, 3), "top");
    EXPECT_EQ(cursor(), std::pair(25, 5));
}

TEST_F(ConsoleTest, TheCellAtRow25Column80Scrolls) {
    move_to(1, 1);
    put_text("lost");
    move_to(2, 1);
    put_text("kept");
    // Changed only before the last write, so the row that scrolls in shows which color it gets: 14
    // on 1 is 0x1E, the current attribute.
    set_colors(14, 1);
    move_to(25, 80);
    put_char('Z');
    EXPECT_EQ(row_text(1, 1, 4), "kept");
    EXPECT_EQ(cell_at(24, 80).glyph, 'Z');
    EXPECT_EQ(row_text(25), std::string(80, ' '));
    EXPECT_TRUE(testing_support::region_has_attribute(25, 1, 25, 80, 0x1E));
    EXPECT_EQ(cursor(), std::pair(25, 1));
}

TEST_F(ConsoleTest, LineFeedKeepsTheColumnAndScrollsAtRow25) {
    move_to(7, 30);
    put_text("\nx");
    EXPECT_EQ(cell_at(8, 30).glyph, 'x');
    move_to(1, 1);
    put_text("gone");
    // On the last row the line feed moves the screen up instead of the cursor down, so y lands on
    // row 25 in the same column 30.
    move_to(25, 30);
    put_text("\ny");
    EXPECT_EQ(row_text(1, 1, 4), "    ");
    EXPECT_EQ(cell_at(25, 30).glyph, 'y');
    EXPECT_EQ(cell_at(24, 30).glyph, ' ');
}

TEST_F(ConsoleTest, BellBackspaceAndCarriageReturn) {
    move_to(5, 10);
    const auto before = screen.cells;
    put_char(7);
    EXPECT_EQ(screen.cells, before);
    EXPECT_EQ(cursor(), std::pair(5, 10));
    EXPECT_EQ(screen.bells, 1);
    EXPECT_EQ(screen.tones, 0);
    // The backspace only steps left from column 12 to 11, and then c overwrites b. In column 1 it
    // has nowhere to go and does not climb to the row above.
    put_text("ab\bc");
    EXPECT_EQ(row_text(5, 10, 11), "ac");
    put_text("\rX");
    EXPECT_EQ(cell_at(5, 1).glyph, 'X');
    move_to(6, 1);
    put_text("\b");
    EXPECT_EQ(cursor(), std::pair(6, 1));
    beep();
    EXPECT_EQ(screen.tones, 1);
}

TEST_F(ConsoleTest, OtherControlBytesAndHighBytesAreGlyphs) {
    move_to(1, 1);
    // Only bell, backspace, line feed and carriage return act as controls. Tab, form feed, escape
    // and the others print the glyph of their code and advance by one cell.
    put_text("\x09\x0b\x0c\x10\x11\x1b\xb3\xff");
    EXPECT_EQ(row_text(1, 1, 8), "○♂♀►◄←│\u00a0");
}

TEST_F(ConsoleTest, SetColorsMasksTheBackgroundAndClearScreenUsesThem) {
    // The attribute is the background's low three bits times 16 plus the foreground: 15 is masked
    // to 7 and gives 0x70, and 8 is masked to 0 and gives 0x07.
    const struct {
        int foreground, background;
        unsigned attribute;
    } cases[] = {{14, 1, 0x1E}, {0, 15, 0x70}, {7, 8, 0x07}, {15, 7, 0x7F}};
    for (const auto& c : cases) {
        set_colors(c.foreground, c.background);
        print_row = 9;
        move_to(10, 10);
        clear_screen();
        EXPECT_TRUE(testing_support::region_has_attribute(1, 1, 25, 80, c.attribute));
        EXPECT_EQ(cursor(), std::pair(1, 1));
        EXPECT_EQ(print_row, 1);
    }
}

TEST_F(ConsoleTest, PrintCenteredColumns) {
    // The start is 40 minus half the length, rounded down: 12 characters start at 34 and 11 at 35.
    // An empty text prints nothing but still sets the column to 40.
    const struct {
        std::string text;
        int first;
    } cases[] = {
        {"Operations: ", 34}, {std::string(11, 'x'), 35}, {std::string(79, 'y'), 1}, {"", 40}};
    for (const auto& c : cases) {
        clear_screen();
        print_row = 10;
        print_centered(c.text);
        EXPECT_EQ(print_column, c.first) << c.text.size();
        EXPECT_EQ(print_row, 10);
        EXPECT_EQ(cursor(), std::pair(10, c.first + static_cast<int>(c.text.size())));
        if (!c.text.empty()) {
            EXPECT_EQ(row_text(10, c.first, c.first + static_cast<int>(c.text.size()) - 1), c.text);
            // The 79-character text starts in column 1 and has no left neighbor, so the blank is
            // looked for in column 80 instead.
            EXPECT_EQ(cell_at(10, c.first - 1 < 1 ? 80 : c.first - 1).glyph, ' ');
        }
    }
    print_row = 3;
    print_centered_line("ab");
    EXPECT_EQ(print_row, 4);
}

TEST_F(ConsoleTest, PrintAndAdvanceStepsDownAndBackToColumnOne) {
    print_row = 5;
    print_column = 20;
    print_and_advance("one");
    print_and_advance("two");
    EXPECT_EQ(row_text(5, 20, 22), "one");
    EXPECT_EQ(row_text(6, 1, 3), "two");
    EXPECT_EQ(print_row, 7);
    EXPECT_EQ(print_column, 1);
}

TEST_F(ConsoleTest, ClearRowStopsShortOfColumn80AndOfColumn79OnRow25) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Writing to the last cell would scroll the screen and spoil the pattern, so that cell
            // is left out.
            if (row != 25 || column != 80) {
                move_to(row, column);
                put_char('#');
            }
        }
    }
    clear_row(3);
    EXPECT_EQ(row_text(3), std::string(79, ' ') + "#");
    clear_row(25);
    EXPECT_EQ(row_text(25, 1, 79), std::string(78, ' ') + "#");
    move_to(25, 5);
    put_char('#');
    // A row below the screen counts as row 25: the # just put there is gone, and row 1 shows that
    // nothing scrolled.
    clear_row(30);
    EXPECT_EQ(cell_at(25, 5).glyph, ' ');
    EXPECT_EQ(row_text(1, 1, 2), "##");
}

TEST_F(ConsoleTest, PadRight) {
    // The width both fills and cuts: ab becomes five characters, abcdef is cut to three. The work
    // is done in place, so the buffer needs room for the width and the terminating zero.
    const struct {
        const char* text;
        int width;
        const char* padded;
    } cases[] = {{"ab", 5, "ab   "}, {"abcdef", 3, "abc"}, {"", 0, ""}, {"abc", 3, "abc"}};
    for (const auto& c : cases) {
        std::array<char, 16> buffer{};
        std::copy(c.text, c.text + std::strlen(c.text), buffer.begin());
        pad_right(buffer.data(), c.width);
        EXPECT_STREQ(buffer.data(), c.padded);
    }
}

TEST_F(ConsoleTest, Frames) {
    // The small sizes show which part of a style wins when edges fall together: one row uses only
    // the rule's ends and middle, one column its top and bottom pieces, and a single cell the
    // lower left corner. The expected text includes a margin to catch drawing outside the frame.
    const struct {
        const char* name;
        int top, left, bottom, right;
        const FrameStyle* style;
        int from_row, to_row, from_column, to_column;
        const char* expected;
    } cases[] = {
        {"one-row rule", 5, 10, 5, 20, &FRAME_RULE, 5, 5, 9, 21, "·╟─────────╢·\n"},
        {"one-column line", 4, 30, 9, 30, &FRAME_COLUMN, 3, 10, 30, 30, "·\n┬\n│\n│\n│\n│\n╧\n·\n"},
        {"one cell", 2, 2, 2, 2, &FRAME_DOUBLE, 2, 2, 1, 3, "·╚·\n"},
        {"two rows", 2, 2, 3, 5, &FRAME_SINGLE, 2, 4, 2, 5, "┌──┐\n└──┘\n····\n"},
    };
    for (const auto& c : cases) {
        set_colors(7, 0);
        clear_screen();
        for (auto& row : screen.cells) {
            for (auto& cell : row) cell.glyph = 0xFA;  // a middle dot, to show what is untouched
        }
        draw_frame(c.top, c.left, c.bottom, c.right, *c.style);
        EXPECT_EQ(screen_rows(c.from_row, c.to_row, c.from_column, c.to_column), c.expected)
            << c.name;
    }
}

TEST_F(ConsoleTest, ASingleBoxAcrossTheScreenLeavesItsInside) {
    for (auto& row : screen.cells) {
        for (auto& cell : row) cell.glyph = 0xFA;
    }
    draw_frame(1, 1, 3, 79, FRAME_SINGLE);
    EXPECT_EQ(screen_rows(1, 3), "┌" + repeated("─", 77) + "┐·\n" +      //
                                     "│" + repeated("·", 77) + "│·\n" +  //
                                     "└" + repeated("─", 77) + "┘·\n");
}

TEST_F(ConsoleTest, AFullWidthLineOnRow24DoesNotScroll) {
    move_to(1, 1);
    put_text("top");
    // The last glyph goes to column 80 of row 24, from where the cursor can still wrap to row 25.
    // Only the last cell of row 25 makes the screen scroll.
    draw_frame(24, 1, 24, 80, FRAME_LINE);
    EXPECT_EQ(row_text(24), repeated("─", 80));
    EXPECT_EQ(row_text(1, 1, 3), "top");
}

}  // namespace
