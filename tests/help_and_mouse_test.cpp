// F1 wherever the user is, and the mouse on the prompt, the picker and the forms.
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "key_names.h"
#include "menu/commands.h"
#include "menu/help_screen.h"
#include "menu/menu_state.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"

namespace {

using namespace console;
using table::operation_table;
using testing_support::screen_picture_at;

using namespace key_names;

class HelpAndMouseTest : public testing_support::EditorTest {};

// The tone count is left out, since it is not part of the picture; the help test compares it
// separately.
bool same_screen(const Screen& a, const Screen& b) {
    return a.cells == b.cells && a.cursor_row == b.cursor_row &&
           a.cursor_column == b.cursor_column && a.cursor_shape == b.cursor_shape;
}

// Screen `at` is the place before help, at + 1 is the help page waiting for a key, and at + 2 is
// the place again after 'x'. For the picker these are reads 2, 3 and 4. The form case turns insert
// mode on and moves the cursor first, so that both must be restored as well.
TEST_F(HelpAndMouseTest, HelpShowsTheKeysOfThePlaceAndGoesBackToExactlyThatScreen) {
    const struct {
        const char* place;
        std::vector<int16_t> keys;  // the key at `at` asks for the help; 'x' leaves it
        std::size_t at;
        const char* heading;
    } cases[] = {
        {"command prompt", {F1, 'x', ESC}, 0, "KEYS AT THE COMMAND PROMPT"},
        {"command prompt, by ?", {'?', 'x', ESC}, 0, "KEYS AT THE COMMAND PROMPT"},
        {"picker", {'c', KEYCODE_DOWN, F1, 'x', ESC, ESC}, 2, "KEYS IN THE PICKER"},
        {"operation form in insert mode",
         {'c', ENTER, TAB, KEYCODE_INSERT, KEYCODE_RIGHT, F1, 'x', ESC, ESC, 'y'},
         5,
         "KEYS IN THE OPERATION FORM"},
        {"title question", {'t', KEYCODE_END, F1, 'x', ESC, ESC}, 2, "KEYS AT THE TITLE"},
        {"color screen", {'t', ENTER, F1, 'x', ESC, ESC}, 2, "KEYS ON THE COLOR SCREENS"},
        {"a yes or no question", {'d', ENTER, ESC, F1, 'x', 'y'}, 3, "KEYS AT A QUESTION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        testing_support::reset_run_state();
        try {
            testing_support::run_session(c.keys);
        } catch (const ScriptExhausted&) {
            // Caught here so that one place that takes too many keys is reported and the others
            // still run; its record may be too short for the checks below.
            ADD_FAILURE() << "the run went on after its last key";
            continue;
        }
        const auto& screens = screens_at_reads();
        const std::string help = screen_picture_at(c.at + 1, 1, 25);
        EXPECT_NE(help.find(c.heading), std::string::npos) << help;
        EXPECT_NE(help.find("Press any key to go back"), std::string::npos);
        for (int row = 2; row <= 23; ++row) {
            EXPECT_EQ(screens.at(c.at + 1).cells[static_cast<std::size_t>(row - 1)][79].glyph, 0xBA)
                << "the text runs over the frame on row " << row;
        }
        EXPECT_TRUE(same_screen(screens.at(c.at), screens.at(c.at + 2)))
            << screen_picture_at(c.at + 2, 1, 25);
        EXPECT_EQ(screens.at(c.at + 2).tones, screens.at(c.at).tones) << "x did nothing else";
    }
}

TEST_F(HelpAndMouseTest, EveryHelpPageFitsItsFrame) {
    EXPECT_EQ(menu::help_page_that_does_not_fit(), "") << "a page has more than its frame holds";
}

TEST_F(HelpAndMouseTest, ThePromptsWordsComeFromTheCommands) {
    EXPECT_EQ(menu::prompt_text(),
              "(A)dd (C)hange (D)elete   (T)itle/colors   (Q)uit  (A,C,D,T,Q)");
}

TEST_F(HelpAndMouseTest, AClickOnAPromptCommandGivesItWithTheLettersRefusals) {
    // The built-in prompt stands on row 18 from column 9.
    use_script({});
    // The text starts in column 9, so (D)elete covers columns 24 to 31 and the list of letters 60
    // to 70.
    add_click(18, 26);  // (D)elete
    add_keys({ESC});
    add_click(18, 65);  // the list of letters: nothing
    add_click(18, 9);   // (A)dd
    add_keys({ESC, ESC});
    testing_support::run_scripted_session();
    // A click counts as a read like a key. Read 1 is in the Delete picker, read 2 is back at the
    // prompt, read 3 follows the click on the list, and read 4 is in the Add picker.
    EXPECT_NE(screen_picture_at(1, 18, 18).find("Pick an operation to DELETE"), std::string::npos);
    EXPECT_EQ(screen_picture_at(3, 1, 25), screen_picture_at(2, 1, 25)) << "no command";
    EXPECT_NE(screen_picture_at(4, 18, 18).find("ADD near which operation?"), std::string::npos);

    testing_support::reset_run_state();
    testing_support::set_rows(1);
    use_script({});
    add_click(16, 26);  // (D)elete with one operation (prompt row 16): refused like the letter
    add_keys({ESC});
    testing_support::run_scripted_session();
    EXPECT_EQ(screens_at_reads().at(1).tones, 1);
}

// One click both moves to a row and accepts it: row 14 is 12 + 2, so index 2 is chosen and the
// form is already open at read 2.
TEST_F(HelpAndMouseTest, InThePickerAClickChoosesARowAndTheWheelMovesTheHighlight) {
    use_script({'c'});
    add_click(14, 40);          // Word Processing
    add_keys({F10, ESC, 'y'});  // the form stores a blank drive: a change
    testing_support::run_scripted_session();
    EXPECT_NE(screen_picture_at(2, 1, 25).find("Word Processing"), std::string::npos);
    EXPECT_EQ(menu::selected_index, 2);

    testing_support::reset_run_state();
    use_script({'d'});
    // The wheel moves from the highlighted row, not from the row under the pointer. Two steps down
    // and one up give index 1, although the pointer is on the row of index 2. Deleting index 1
    // then moves Word Processing up into its place.
    add_click(14, 40, KEYCODE_WHEEL_DOWN);
    add_click(14, 40, KEYCODE_WHEEL_DOWN);
    add_click(14, 40, KEYCODE_WHEEL_UP);
    add_click(5, 5);  // outside the rows: nothing
    add_keys({ENTER, ESC, 'y'});
    testing_support::run_scripted_session();
    EXPECT_STREQ(operation_table.descriptions[1].data(), "Word Processing") << "row 1 deleted";
}

TEST_F(HelpAndMouseTest, AClickOnAFieldsCharacterPutsTheCursorThereAndKeepsTheMode) {
    use_script({'c', ENTER, KEYCODE_INSERT});
    add_click(11, 3);  // the drive, the third field
    add_keys({'Z'});
    add_click(1, 40);  // the heading: nothing
    add_keys({F10, ESC, 'y'});
    testing_support::run_scripted_session();
    // The reads are 'c', Enter, Insert, the click and then 'Z', so read 4 shows the form just
    // after the click.
    const Screen& after_click = screens_at_reads().at(4);
    EXPECT_EQ(after_click.cursor_row, 11);
    EXPECT_EQ(after_click.cursor_column, 3);
    EXPECT_EQ(after_click.cursor_shape, CURSOR_BLOCK) << "insert mode stays";
    EXPECT_STREQ(operation_table.drives[0].data(), "Z");
}

// The rule puts the background color on the low three bits of the foreground: 14 has low bits 6,
// so 1 on 6 is 0x61. For 9 on 1 that would be 1 on 1, so 9 on white, 0x79, is used. For 15 on 7,
// white would give 0x7F, the table's normal colors, so black is taken instead.
TEST_F(HelpAndMouseTest, TheHighlightStaysVisibleWhereTheRuleWouldHideIt) {
    const struct {
        int foreground, background;
        unsigned highlight;
    } cases[] = {
        {14, 1, 0x61},  // the rule: the background on the foreground's low bits
        {9, 1, 0x79},   // 1 on 1 by the rule: the table's foreground on white instead
        {15, 7, 0x0F},  // 7 on 7 by the rule: the table's foreground on black instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.foreground);
        testing_support::reset_run_state();
        operation_table.foreground = static_cast<int16_t>(c.foreground);
        operation_table.background = static_cast<int16_t>(c.background);
        testing_support::run_session({'c', ESC, ESC});
        // Row 12, column 37: the first operation, which is highlighted when the picker opens.
        const Cell& bar = screens_at_reads().at(1).cells[11][36];
        EXPECT_EQ(bar.attribute, c.highlight);
    }
}

}  // namespace
