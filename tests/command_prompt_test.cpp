/*
 * Drives the command prompt and the operation picker with scripted keys, then checks the cells,
 * the sounds and the globals they leave. The prompt stores its answer in command_key; the picker
 * reads it to choose its heading and to decide what an empty table means, and leaves the chosen
 * row in selected_index. Esc in either one sets form::abort_requested. These globals outlive a
 * call, so a loop whose cases move the highlight resets the run state first, while the Esc test
 * relies on the row surviving. Screen rows and columns count from 1, but indexes into a screen's
 * cells count from 0.
 */
#include <cstring>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/fields.h"
#include "menu/command_prompt.h"
#include "menu/menu_display.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"

namespace {

using namespace console;
using menu::command_key;
using menu::selected_index;
using table::operation_table;

class CommandPromptTest : public testing_support::EditorTest {
  protected:
    void prompt(std::initializer_list<KeyCode> keys) {
        menu::draw_menu();
        use_script(keys);
        menu::prompt_command(menu::run_editing());
        // A key left over means the prompt returned too early, for example by accepting a letter
        // it should refuse.
        EXPECT_EQ(keys_left(), 0u);
    }
    void pick(char command, std::initializer_list<KeyCode> keys) {
        menu::draw_menu();
        // Setting the command directly lets the picker run without the prompt.
        command_key = command;
        use_script(keys);
        {
            // The block ends the life of the Editing object before the checks run.
            menu::Editing editing = menu::run_editing();
            menu::pick_operation(editing);
        }
        EXPECT_EQ(keys_left(), 0u);
    }
};

// One row refuses D and twenty rows refuse A, in either case of the letter, with one tone per
// refusal. With one row, 'd' and 'D' give two tones, then 'c' is taken and stored as 'C'.
TEST_F(CommandPromptTest, TheLettersAllowedByCount) {
    const struct {
        int count;
        std::initializer_list<KeyCode> keys;
        char command;
        int tones;
    } cases[] = {
        {1, {'d', 'D', 'c'}, 'C', 2},  {1, {'a'}, 'A', 0},  {2, {'d'}, 'D', 0},
        {20, {'a', 'A', 'q'}, 'Q', 2}, {20, {'d'}, 'D', 0}, {4, {'t'}, 'T', 0},
        {4, {'z', 'Q'}, 'Q', 1},
    };
    for (const auto& c : cases) {
        // Tones add up over a run, so without this the counts of earlier cases would be included.
        testing_support::reset_run_state();
        testing_support::set_rows(c.count);
        prompt(c.keys);
        EXPECT_EQ(command_key, c.command) << c.count;
        EXPECT_EQ(screen.tones, c.tones) << c.count;
        EXPECT_EQ(form::abort_requested, 0);
    }
}

TEST_F(CommandPromptTest, ThePromptLineAndItsField) {
    prompt({KEYCODE_ENTER, KEYCODE_F10, 'c'});
    const Screen& asked = screens_at_reads()[0];
    std::string row18;
    for (const Cell& cell : asked.cells[17]) row18 += static_cast<char>(cell.glyph);
    EXPECT_EQ(row18.substr(8, 62),
              "(A)dd (C)hange (D)elete   (T)itle/colors   (Q)uit  (A,C,D,T,Q)");
    // The marks stand in columns 73 and 75 around a one-character field, so the cursor waits in
    // column 74.
    EXPECT_EQ(row18.substr(72, 3), "\x10 \x11");
    EXPECT_EQ(asked.cursor_row, 18);
    EXPECT_EQ(asked.cursor_column, 74);
    EXPECT_EQ(command_key, 'C') << "Enter and F10 on the blank ask again";
    EXPECT_EQ(row_text(18), std::string(79, ' ') + " ") << "the prompt row is blank afterwards";
}

// An accepted command blanks the prompt row; Esc returns with its text still there.
TEST_F(CommandPromptTest, EscLeavesThePromptRowAndRaisesTheFlag) {
    prompt({KEYCODE_ESCAPE});
    EXPECT_EQ(form::abort_requested, 1);
    EXPECT_EQ(row_text(18, 9, 13), "(A)dd");
}

// The four built-in rows put the prompt on row 18. Here the prompt's own answer, 'C', passes to
// the picker through command_key, and the heading must take over the same row.
TEST_F(CommandPromptTest, WithEighteenOperationsThePromptAndTheHeadingAreOnRow25) {
    testing_support::set_rows(18);
    prompt({'c'});
    EXPECT_EQ(screens_at_reads()[0].cursor_row, 25);
    use_script({KEYCODE_ENTER});
    {
        menu::Editing editing = menu::run_editing();
        menu::pick_operation(editing);
    }
    EXPECT_EQ(row_text(25, 27, 53), "Pick an operation to CHANGE");
}

// Each heading is centered on 80 columns, with the odd blank on the right: 25 characters run from
// column 28 to 52, 27 characters from 27 to 53.
TEST_F(CommandPromptTest, PickerHeadings) {
    const struct {
        char command;
        int column;
        const char* heading;
    } cases[] = {{'A', 28, "ADD near which operation?"},
                 {'C', 27, "Pick an operation to CHANGE"},
                 {'D', 27, "Pick an operation to DELETE"}};
    for (const auto& c : cases) {
        pick(c.command, {KEYCODE_ENTER});
        EXPECT_EQ(row_text(18, c.column, c.column + static_cast<int>(std::strlen(c.heading)) - 1),
                  c.heading);
        EXPECT_EQ(cell_at(18, c.column - 1).glyph, ' ');
    }
}

TEST_F(CommandPromptTest, MoveKeysWrapAndJump) {
    const struct {
        const char* name;
        int start;
        std::initializer_list<KeyCode> keys;
        int selected;
    } cases[] = {
        {"Down on the last", 3, {KEYCODE_DOWN, KEYCODE_ENTER}, 0},
        {"Tab on the last", 3, {KEYCODE_TAB, KEYCODE_ENTER}, 0},
        {"Up on the first", 0, {KEYCODE_UP, KEYCODE_SPACE}, 3},
        {"Shift-Tab on the first", 0, {KEYCODE_SHIFT_TAB, KEYCODE_F10}, 3},
        {"Down twice", 0, {KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_ENTER}, 2},
        {"Home", 2, {KEYCODE_HOME, KEYCODE_ENTER}, 0},
        {"PgUp", 2, {KEYCODE_PAGE_UP, KEYCODE_ENTER}, 0},
        {"Ctrl-Home", 2, {KEYCODE_CTRL_HOME, KEYCODE_ENTER}, 0},
        {"Ctrl-PgUp", 2, {KEYCODE_CTRL_PAGE_UP, KEYCODE_ENTER}, 0},
        {"End", 1, {KEYCODE_END, KEYCODE_ENTER}, 3},
        {"PgDn", 1, {KEYCODE_PAGE_DOWN, KEYCODE_ENTER}, 3},
        {"Ctrl-End", 1, {KEYCODE_CTRL_END, KEYCODE_ENTER}, 3},
        {"Ctrl-PgDn", 1, {KEYCODE_CTRL_PAGE_DOWN, KEYCODE_ENTER}, 3},
        {"Enter at once", 2, {KEYCODE_ENTER}, 2},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        // This has to follow the reset, which puts the highlight back on row 0.
        selected_index = static_cast<int16_t>(c.start);
        pick('C', c.keys);
        EXPECT_EQ(selected_index, c.selected) << c.name;
        EXPECT_EQ(form::abort_requested, 0) << c.name;
        // Index 0 is on screen row 12, so index 3 is on row 15. 0x70 is the reverse of the normal
        // 0x0F.
        EXPECT_TRUE(
            testing_support::region_has_attribute(12 + c.selected, 35, 12 + c.selected, 49, 0x70))
            << c.name << ": the accepted row stays highlighted";
        // The other rows must be back in the normal colors, which shows that each move cleared the
        // highlight it left.
        for (int i = 0; i < 4; ++i) {
            if (i != c.selected) {
                EXPECT_TRUE(testing_support::region_has_attribute(12 + i, 31, 12 + i, 49, 0x0F))
                    << c.name;
            }
        }
    }
}

// With one row, both wrapping and jumping land on row 0 again. The key count in pick also shows
// that no move ended the picker before Enter.
TEST_F(CommandPromptTest, ASingleOperationStaysSelectedWhateverTheMove) {
    testing_support::set_rows(1);
    pick('C', {KEYCODE_DOWN, KEYCODE_UP, KEYCODE_END, KEYCODE_HOME, KEYCODE_TAB, KEYCODE_ENTER});
    EXPECT_EQ(selected_index, 0);
}

// A matching letter accepts its row at once, without Enter, and case is ignored. 'C' stands at
// indexes 1 and 4, so 'c' must give 1. A letter without a match rings the bell, not the tone, and
// leaves the highlight where it was.
TEST_F(CommandPromptTest, SearchByCommandLetter) {
    const struct {
        const char* name;
        std::initializer_list<KeyCode> keys;
        int selected;
        int bells;
        uint16_t fourth_key = ' ';
    } cases[] = {
        {"f finds F", {'f'}, 0, 0},
        {"T finds t stored in lower case", {'T'}, 2, 0},
        {"the lower index wins", {'c'}, 1, 0},
        {"no match rings the bell and waits", {'z', KEYCODE_DOWN, KEYCODE_ENTER}, 1, 1},
        {"a blank key cannot be typed: Space accepts",
         {KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_DOWN, ' '},
         3,
         0},
        {"a special key matches by its low byte", {KEYCODE_F9}, 3, 0, KEYCODE_F9 & 0xFF},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        testing_support::set_rows(5);
        auto& keys = operation_table.keys;
        keys[0] = 'F';
        keys[1] = 'C';
        keys[2] = 't';
        keys[3] = c.fourth_key;
        keys[4] = 'C';
        pick('D', c.keys);
        EXPECT_EQ(selected_index, c.selected) << c.name;
        EXPECT_EQ(screen.bells, c.bells) << c.name;
        EXPECT_EQ(screen.tones, 0) << c.name;
        // The position comes from the layout because the menu's place depends on the row count,
        // which is five here.
        const int row = menu::menu_layout.first_row + c.selected;
        EXPECT_TRUE(testing_support::region_has_attribute(
            row, menu::menu_layout.left_column + 4, row, menu::menu_layout.right_column, 0x70))
            << c.name;
    }
}

TEST_F(CommandPromptTest, TypingTheHighlightedLetterChoosesItAndLeavesItHighlighted) {
    selected_index = 1;
    pick('C', {'C'});
    EXPECT_EQ(selected_index, 1);
    EXPECT_TRUE(testing_support::region_has_attribute(13, 31, 13, 33, 0x70));
}

TEST_F(CommandPromptTest, EscKeepsTheHighlightedRowForTheNextPicker) {
    pick('C', {KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_ESCAPE});
    EXPECT_EQ(form::abort_requested, 1);
    EXPECT_EQ(selected_index, 2);
    EXPECT_TRUE(testing_support::region_has_attribute(14, 31, 14, 33, 0x70));
    pick('D', {KEYCODE_ENTER});
    EXPECT_EQ(selected_index, 2);
    // The second script starts a new record of screens, so read 0 is the second picker's first
    // wait. The cell is row 14, column 32.
    EXPECT_EQ(screens_at_reads()[0].cells[13][31].attribute, 0x70)
        << "the next picker starts there";
}

TEST_F(CommandPromptTest, NoCursorShowsInThePicker) {
    pick('C', {KEYCODE_DOWN, KEYCODE_ENTER});
    for (const Screen& seen : screens_at_reads()) EXPECT_EQ(seen.cursor_shape, CURSOR_HIDDEN);
}

// The scripts are empty because the picker must return without reading a key. Change has nothing
// to act on, so it sounds the tone and aborts; Add can still go on, with index 0.
TEST_F(CommandPromptTest, AnEmptyTableHasNoRowToPick) {
    operation_table.count = 0;
    pick('C', {});
    EXPECT_EQ(form::abort_requested, 1);
    EXPECT_EQ(screen.tones, 1);
    // Cleared by hand, or the flag from Change would still be set when Add is checked.
    form::abort_requested = 0;
    pick('A', {});
    EXPECT_EQ(form::abort_requested, 0);
    EXPECT_EQ(selected_index, 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_TRUE(testing_support::region_has_attribute(row, 1, row, 80, 0x0F))
            << "nothing highlighted";
    }
}

}  // namespace
