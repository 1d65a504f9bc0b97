// Exactly what the presenter sends for a terminfo entry, change by change, without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/terminal_output.h"
#include "console/terminal_state.h"
#include "support.h"

#include <curses.h>
#include <term.h>

namespace {

using namespace console;

// xterm-256color's entry, on a terminal of exactly 80x25 that shows the model after one present.
class PresenterTest : public testing_support::EditorTest {
  protected:
    // The order matters: the size variables are set before setupterm reads them, the entry is
    // loaded before its strings and color mode are learned, and the colors and cursor are set
    // before the first presentation.
    void SetUp() override {
        EditorTest::SetUp();
        ::setenv("LINES", "25", 1);
        ::setenv("COLUMNS", "80", 1);
        ::unsetenv("TMUX");
        // setupterm wants a descriptor; this one keeps the tests away from any real terminal. What
        // would be sent is checked as the text presentation() returns.
        null_ = ::open("/dev/null", O_WRONLY);
        int error = 0;
        // With an error variable passed, setupterm returns a failure; given a null pointer it
        // would end the whole test program.
        ASSERT_EQ(setupterm("xterm-256color", null_, &error), OK);
        terminal = {};
        terminal.utf8 = true;
        terminal.colors = terminfo_color_mode();
        learn_terminal_strings();
        set_normal_colors(7, 0);
        set_cursor_shape(CURSOR_HIDDEN);
        // Taken here so that the model and the presenter agree when a test starts: its own
        // presentation() then returns only what that test changed.
        first_ = presentation();
    }
    void TearDown() override {
        // curses allocates the entry at each setupterm, so it is freed after each test.
        del_curterm(cur_term);
        ::close(null_);
        terminal = {};
    }
    int null_ = -1;
    std::string first_;
};

TEST_F(PresenterTest, TheFirstScreenStartsFromAClearInTheNormalColors) {
    // sgr0, the colors, clear (which homes the cursor), the cursor hidden.
    EXPECT_EQ(first_, "\033(B\033[m\033[37;40m\033[H\033[2J\033[?25l");
    EXPECT_EQ(presentation(), "") << "nothing changed, nothing sent";
}

TEST_F(PresenterTest, OneCellIsTheMoveAndTheCharacter) {
    move_to(5, 10);
    put_text("X");
    EXPECT_EQ(presentation(), "\033[5;10HX");
    move_to(5, 11);
    put_text("Y");
    EXPECT_EQ(presentation(), "Y") << "the cursor already stands there";
    move_to(5, 14);
    put_text("Z");
    EXPECT_EQ(presentation(), "  Z") << "the two blanks between reprinted: shorter than a move";
    move_to(5, 40);
    put_text("W");
    // Z was printed in column 14, which leaves the cursor in column 15; 40 - 15 = 25 columns to
    // the right.
    EXPECT_EQ(presentation(), "\033[25CW") << "right by a count, shorter than reprinting";
}

TEST_F(PresenterTest, ColorsChangeOnlyWhereTheyDiffer) {
    move_to(3, 1);
    // The color numbers are the PC's, where blue is 1 and yellow 14; the terminal counts blue as 4
    // and bright yellow as 93, hence 93;44.
    set_colors(14, 1);
    put_text("ab");
    set_colors(15, 1);
    put_text("c");
    // Down from the home position by a count (shorter than a jump); the two colors at once,
    // then the foreground alone.
    EXPECT_EQ(presentation(), "\033[2B\033[93;44mab\033[97mc");
}

TEST_F(PresenterTest, ABlankRunToTheLineEndIsErased) {
    move_to(8, 1);
    set_colors(7, 0);
    put_text("abcdefghij");
    // Presented once so that the letters count as shown; otherwise blanking them again would be no
    // change and nothing would be sent.
    presentation();
    move_to(8, 1);
    put_text("          ");
    EXPECT_EQ(presentation(), "\r\033[10X") << "back to the first column, ten blanks erased";
}

TEST_F(PresenterTest, ARunOfOneCellIsPrintedOnceAndRepeated) {
    move_to(2, 1);
    put_text(std::string(20, '='));
    // Row 1 to row 2 is one down; then one = printed and 19 repeats make the 20.
    EXPECT_EQ(presentation(), "\033[1B=\033[19b");
}

TEST_F(PresenterTest, TheCursorIsShownWhereTheModelHasIt) {
    move_to(10, 20);
    set_cursor_shape(CURSOR_BLOCK);
    EXPECT_EQ(presentation(), "\033[?12l\033[?25h\033[2 q\033[10;20H");
}

TEST_F(PresenterTest, TheEndGivesTheTerminalItsOwnColorsBack) {
    // 0x1E holds the background in the high half and the foreground in the low one: 1 and 14, the
    // colors 93;44 below.
    EXPECT_EQ(pen_change(0x1E, DEFAULT_PEN), "\033(B\033[m");
    EXPECT_EQ(pen_change(0x1E, 0x1E), "");
    EXPECT_EQ(pen_change(DEFAULT_PEN, 0x1E), "\033[93;44m") << "from the default: no reset";
}

TEST(TooSmallNotice, FitsTheTerminalWithTheSizeFoundAlwaysShown) {
    // The wording shrinks with the room: the full sentence, wrapped if needed, then the short
    // form, then the size alone, and at last the size cut to the width, as 5x1 and 2x show.
    const struct {
        int across, down;
        std::vector<std::string> shown;
    } cases[] = {
        {79, 25, {"tavelo-edit needs a terminal of 80x25; this one is 79x25"}},
        {40, 10, {"tavelo-edit needs a terminal of 80x25;", "this one is 40x10"}},
        {20, 2, {"80x25 needed, not", "20x2"}},
        {5, 1, {"5x1"}},
        {2, 1, {"2x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(too_small_notice(c.across, c.down), c.shown) << c.across << "x" << c.down;
    }
}

TEST(TooSmallNotice, SaysTheQuestionBeingAskedWhereThereIsRoom) {
    // The blank line goes first, then the long wording, then the question. At 16x6 four rows of
    // notice and two of question just fit; at 16x3 even the short notice takes two rows, which
    // leaves one for a question that needs two.
    const struct {
        int across, down;
        std::vector<std::string> shown;
    } cases[] = {
        {40,
         10,
         {"tavelo-edit needs a terminal of 80x25;", "this one is 40x10", "",
          "Discard the changes? (Y/N)"}},
        {40,
         3,
         {"tavelo-edit needs a terminal of 80x25;", "this one is 40x3",
          "Discard the changes? (Y/N)"}},
        {40, 2, {"80x25 needed, not 40x2", "Discard the changes? (Y/N)"}},
        {16,
         6,
         {"tavelo-edit", "needs a terminal", "of 80x25; this", "one is 16x6", "Discard the",
          "changes? (Y/N)"}},
        {16, 3, {"80x25 needed,", "not 16x3"}},  // no room for the question
    };
    for (const auto& c : cases) {
        EXPECT_EQ(too_small_notice(c.across, c.down, "Discard the changes? (Y/N)"), c.shown)
            << c.across << "x" << c.down;
    }
}

}  // namespace
