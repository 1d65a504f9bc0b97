/*
 * Plays whole editor sessions from scripted keys, then checks the stored title and colors and the
 * screens seen on the way. The usual path is t for the title, Enter to the foreground screen,
 * Enter to the background screen and one digit back to the menu, with Esc and y to leave. A screen
 * picture is numbered by how many keys had been read before it, so adding a key to a script shifts
 * the numbers of all later pictures.
 */
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "key_names.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"
#include "table/text.h"

namespace {

using namespace console;
using table::operation_table;
using testing_support::run_session;
using testing_support::screen_picture_at;

using namespace key_names;

class TitleAndColorsTest : public testing_support::EditorTest {};

TEST_F(TitleAndColorsTest, TheTitleQuestionAndTheTwoColorScreens) {
    // The background takes a single digit and moves on without Enter, so the Esc after 1 already
    // goes to the menu. Pictures 1, 2 and 3 are the title, foreground and background questions,
    // each seen before its answer is read.
    run_session({'t', ENTER, ENTER, '1', ESC, 'y'});
    EXPECT_EQ(screen_picture_at(1, 18, 18),
              "   Title ►TAVELO                                                           ◄\n");
    EXPECT_EQ(screen_picture_at(2, 3, 15),
              "                               FOREGROUND COLORS\n"
              "                   ┌───────────────────────────────────────┐\n"
              "                   │     0 - Black      8 - Grey           │\n"
              "                   │     1 - Blue       9 - L.Blue         │\n"
              "                   │     2 - Green     10 - L.Green        │\n"
              "                   │     3 - Cyan      11 - L.Cyan         │\n"
              "                   │     4 - Red       12 - L.Red          │\n"
              "                   │     5 - Magenta   13 - L.Magenta      │\n"
              "                   │     6 - Brown     14 - Yellow         │\n"
              "                   │     7 - White     15 - L.White        │\n"
              "                   └───────────────────────────────────────┘\n"
              "\n"
              "                          Enter the foreground color ►15◄\n");
    EXPECT_EQ(screen_picture_at(3, 3, 15),
              "                               BACKGROUND COLORS\n"
              "                             ┌───────────────────┐\n"
              "                             │    0 - Black      │\n"
              "                             │    1 - Blue       │\n"
              "                             │    2 - Green      │\n"
              "                             │    3 - Cyan       │\n"
              "                             │    4 - Red        │\n"
              "                             │    5 - Magenta    │\n"
              "                             │    6 - Brown      │\n"
              "                             │    7 - White      │\n"
              "                             └───────────────────┘\n"
              "\n"
              "                          Enter the background color ►0◄\n");
    EXPECT_EQ(operation_table.foreground, 15);
    EXPECT_EQ(operation_table.background, 1);
}

// Typing replaces the character under the cursor, which starts at the first one: N, e, w covers
// all of Old, and three DELs empty it. The long title is 60 + 9 = 69 characters, and Enter keeps
// the first 65.
TEST_F(TitleAndColorsTest, Titles) {
    const std::string long_title = std::string(60, 'a') + "bcdefghij";  // 69 characters
    const struct {
        const char* name;
        std::string before;
        std::initializer_list<KeyCode> keys;
        std::string after;
    } cases[] = {
        {"over 65 characters is cut on Enter",
         long_title,
         {'t', ENTER, ESC, ESC, 'y'},
         long_title.substr(0, 65)},
        {"F10 ends it too", "Old", {'t', 'N', 'e', 'w', KEYCODE_F10, ESC, ESC, 'y'}, "New"},
        {"blanks only make it empty", "Old", {'t', DEL, DEL, DEL, ENTER, ESC, ESC, 'y'}, ""},
        {"Esc keeps the old title", "Old", {'t', 'N', ESC, ESC}, "Old"},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        // Must follow the reset, which would otherwise put the starting title back over the one
        // the case needs.
        table::copy_bounded(operation_table.title, c.before);
        run_session(c.keys);
        EXPECT_EQ(std::string(operation_table.title.data()), c.after) << c.name;
        // These scripts leave the foreground screen by Esc, or never reach it, so the color must
        // be untouched.
        EXPECT_EQ(operation_table.foreground, 15) << c.name;
    }
}

TEST_F(TitleAndColorsTest, ABlankTitleLeavesTheMenuUntitled) {
    // Six DELs, one for each letter of TAVELO. Nine keys have been read once the first Esc has
    // left the foreground screen, so picture 9 is the menu again.
    run_session({'t', DEL, DEL, DEL, DEL, DEL, DEL, ENTER, ESC, ESC, 'y'});
    EXPECT_STREQ(operation_table.title.data(), "");
    EXPECT_EQ(screen_picture_at(9, 1, 3), "\n\n\n") << "the next preview has no title";
}

// Keys overtype the 15 from its first digit: 3 makes it 35, which is over the limit, sounds one
// tone and brings the question back. A blank on either side of a digit is ignored, and an empty
// field counts as 0. The letter never enters the field, so Enter still accepts 15.
TEST_F(TitleAndColorsTest, ForegroundFieldReadings) {
    // The field starts as "15"; the background question is then answered with 1.
    const struct {
        const char* name;
        std::vector<KeyCode> foreground_keys;
        int foreground;
        int tones;
    } cases[] = {
        {"blank reads 0", {DEL, DEL, ENTER}, 0, 0},
        {"blank then 7", {' ', '7', ENTER}, 7, 0},
        {"7 then blank", {'7', ' ', ENTER}, 7, 0},
        {"0 then 7", {'0', '7', ENTER}, 7, 0},
        {"one digit over 15 reads 35 and is refused", {'3', ENTER, '0', '9', ENTER}, 9, 1},
        {"a letter is refused by the field", {'x', ENTER}, 15, 1},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        std::vector<KeyCode> keys{'t', ENTER};
        keys.insert(keys.end(), c.foreground_keys.begin(), c.foreground_keys.end());
        // Background 1 differs from every foreground the cases end with, so the refusal of equal
        // colors cannot add a tone of its own.
        keys.insert(keys.end(), {'1', ESC, 'y'});
        run_session(keys);
        EXPECT_EQ(operation_table.foreground, c.foreground) << c.name;
        EXPECT_EQ(operation_table.background, 1) << c.name;
        // Counted for one case at a time; without the reset above, the last case would see the
        // tone of the one before it.
        EXPECT_EQ(screen.tones, c.tones) << c.name;
    }
}

// Picture 3 is taken before Enter is read and shows the typed 35; picture 4, one key later, shows
// the field back at 15. A number out of range is not kept as the next starting value.
TEST_F(TitleAndColorsTest, ARefusedForegroundIsAskedAgainShowingThePreviousValue) {
    run_session({'t', ENTER, '3', ENTER, '0', '9', ENTER, '1', ESC, 'y'});
    EXPECT_EQ(screen_picture_at(3, 15, 15),
              "                          Enter the foreground color ►35◄\n");
    EXPECT_EQ(screen_picture_at(4, 15, 15),
              "                          Enter the foreground color ►15◄\n");
}

// 9 is the bright form of 1 (1 + 8), yet only exactly equal numbers are refused.
TEST_F(TitleAndColorsTest, ABrightForegroundOnItsDarkCounterpartIsAccepted) {
    run_session({'t', ENTER, '0', '9', ENTER, '1', ESC, 'y'});
    EXPECT_EQ(operation_table.foreground, 9);
    EXPECT_EQ(operation_table.background, 1);
    EXPECT_EQ(screen.tones, 0);
}

// Unlike a number out of range, the refused pair stays in the fields: picture 6 offers 07 and
// picture 7 offers 7. Enter can therefore keep the foreground while only the background is changed
// to 2.
TEST_F(TitleAndColorsTest, EqualColorsAreRefusedAndBothAskedAgain) {
    run_session({'t', ENTER, '0', '7', ENTER, '7',  // refused
                 ENTER,                             // 07 again, then the background shows 7
                 '2', ESC, 'y'});
    EXPECT_EQ(screen.tones, 1);
    EXPECT_EQ(screen_picture_at(6, 15, 15),
              "                          Enter the foreground color ►07◄\n");
    EXPECT_EQ(screen_picture_at(7, 15, 15),
              "                          Enter the background color ►7◄\n");
    EXPECT_EQ(operation_table.foreground, 7);
    EXPECT_EQ(operation_table.background, 2);
}

TEST_F(TitleAndColorsTest, EscAtTheBackgroundGoesBackToTheForegroundScreen) {
    // Esc is the seventh key, so picture 7 is the foreground screen it returns to. The 14 entered
    // before is still in the field, and the next Enter accepts it unchanged.
    run_session({'t', 'N', ENTER, '1', '4', ENTER, ESC, ENTER, '1', ESC, 'y'});
    EXPECT_EQ(screen_picture_at(7, 3, 3), "                               FOREGROUND COLORS\n");
    EXPECT_EQ(screen_picture_at(7, 15, 15),
              "                          Enter the foreground color ►14◄\n");
    EXPECT_EQ(operation_table.foreground, 14);
    EXPECT_EQ(operation_table.background, 1);
}

// The title is stored when its question ends, but the colors only once both are answered. The
// first Esc returns to the foreground and the second to the menu, so the 14 is dropped while N
// over TAVELO stays as NAVELO.
TEST_F(TitleAndColorsTest, EscThenEscKeepsTheNewTitleAndTheOldColors) {
    run_session({'t', 'N', ENTER, '1', '4', ENTER, ESC, ESC, ESC, 'y'});
    EXPECT_EQ(std::string(operation_table.title.data()), "NAVELO");
    EXPECT_EQ(operation_table.foreground, 15);
    EXPECT_EQ(operation_table.background, 0);
}

}  // namespace
