/*
 * Types scripts of keys into the add, change and delete commands and checks the form's screens and
 * the rows they leave. Most tests call run_session and then look at the global operation_table and
 * at the screens recorded at the reads; two drive pick_operation and change_operation directly,
 * without the session around them. In a script ENTER takes the row the picker stands on, 'a' or
 * 'b' says on which side of it a new row goes, and a 'y' follows the last ESC when the table has
 * changed.
 */
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "key_names.h"
#include "menu/command_prompt.h"
#include "menu/menu_display.h"
#include "menu/operation_form.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"
#include "table/text.h"

namespace {

using namespace console;
using menu::selected_index;
using table::operation_table;
using testing_support::run_session;
using testing_support::screen_picture_at;

using namespace key_names;

class OperationFormTest : public testing_support::EditorTest {
  protected:
    static std::string description(int row) {
        return operation_table.descriptions[static_cast<std::size_t>(row)].data();
    }
    // Joins a row's fields with bars so that a blank and an empty field differ: "| |" holds one
    // blank, "||" nothing. The first piece is made a std::string because adding a char to a string
    // literal would move a pointer instead.
    static std::string row_cells(int row) {
        const auto i = static_cast<std::size_t>(row);
        const auto& t = operation_table;
        return std::string(1, static_cast<char>(t.keys[i])) + "|" +
               static_cast<char>(t.pause_flags[i]) + "|" + t.descriptions[i].data() + "|" +
               t.drives[i].data() + "|" + t.paths[i].data() + "|" + t.programs[i].data() + "|" +
               t.parameters[i].data();
    }
};

TEST_F(OperationFormTest, TheFormScreen) {
    // Reads 0 to 2 are the prompt, the picker and the above-or-below question; read 3 is the form
    // before a key has reached it, with the defaults C and Y.
    run_session({'a', ENTER, 'a', ESC, ESC});
    EXPECT_EQ(screen_picture_at(3, 1, 25),
              "                                 THE OPERATION\n"
              "────────────────────────────────────────────────────────────────────────────────\n"
              "\n"
              "A 1-character Command for quick selection\n"
              " ► ◄\n"
              "\n"
              "A verbal description\n"
              " [                                        ]\n"
              "\n"
              "Disk drive to switch to, before the operation (optional)\n"
              " [C]\n"
              "\n"
              "Path to switch to, before the operation (optional)\n"
              " [                                        ]\n"
              "\n"
              "The program id or batch file id, example:  PGMNAME.EXE\n"
              " [            ]\n"
              "\n"
              "The parameter line you would use, if doing operation from DOS (optional)\n"
              " [                                                            ]\n"
              "\n"
              "PAUSE after operation, before returning to Tavelo?\n"
              " [Y]\n"
              "────────────────────────────────────────────────────────────────────────────────\n"
              "                  Please respond. Press (F10) when complete.\n");
}

TEST_F(OperationFormTest, TheAddMarkerAndQuestion) {
    menu::selected_index = 1;
    run_session({'a', ENTER, ESC, ESC});
    EXPECT_EQ(row_text(13, 1, 1), " ");  // the closing screen has replaced the marker
    // Read 2 is the question. The marker stands outside the box, on columns 28 and 29, just before
    // the left side at 30.
    const Screen& asked = screens_at_reads()[2];
    EXPECT_EQ(asked.cells[12][27].glyph, 0xCD);  // row 13, column left - 3 = 28
    EXPECT_EQ(asked.cells[12][28].glyph, 0x10);
    EXPECT_EQ(screen_picture_at(2, 18, 18),
              "                            Add (A)bove or (B)elow ►A◄\n");
}

TEST_F(OperationFormTest, AddAboveTheFirstAndBelowTheLast) {
    // The second add starts with five rows; END goes to the last, so 'b' makes the new row index
    // 5. Just its key is typed, and its pause flag and drive C are the form's defaults.
    run_session({'a', ENTER, 'a', 'N', TAB, 'F', 'i', 'r', 's', 't', F10,  // above row 0
                 'a', KEYCODE_END, ENTER, 'b', 'L', F10, ESC, 'y'});       // below the last
    ASSERT_EQ(operation_table.count, 6);
    EXPECT_EQ(row_cells(0), "N|P|First|C|||");
    EXPECT_EQ(description(1), "Database");
    EXPECT_EQ(row_cells(5), "L|P||C|||");
    EXPECT_EQ(selected_index, 5);
}

TEST_F(OperationFormTest, ANewOperationAcceptedUnedited) {
    run_session({'a', ENTER, 'b', F10, ESC, 'y'});
    // F10 with nothing typed still adds a row: a blank key, the pause on, drive C and four empty
    // texts.
    EXPECT_EQ(row_cells(1), " |P||C|||");
    EXPECT_EQ(selected_index, 1);
    EXPECT_EQ(description(2), "Spreadsheet");
}

TEST_F(OperationFormTest, AddAtNineteenGivesTwentyAndThenAIsRefused) {
    testing_support::set_rows(19);
    // The first add fills the last place; the second 'a' is refused at the prompt with one tone,
    // so the ESC after it already leaves the menu.
    run_session({'a', ENTER, 'b', F10, 'a', ESC, 'y'});
    EXPECT_EQ(operation_table.count, 20);
    EXPECT_EQ(screen.tones, 1);
}

TEST_F(OperationFormTest, EscInTheAddFormAfterBelowChangesNothing) {
    menu::selected_index = 2;
    run_session({'a', ENTER, 'b', 'X', ESC, ESC});
    EXPECT_EQ(operation_table.count, 4);
    EXPECT_EQ(selected_index, 2);
    EXPECT_EQ(description(3), "DOS COMMAND");
}

TEST_F(OperationFormTest, ChangeShowsAndStoresTheRowNormalized) {
    auto& t = operation_table;
    table::copy_bounded(t.drives[0], "DE");
    t.pause_flags[1] = ' ';
    t.pause_flags[2] = 'x';
    t.keys[3] = 'd';
    // The cases share one table and build on each other, so their order matters: 'x' on row 2 is
    // stored as P before N clears it, and row 0 has its drive cut to D before it is blanked. UP
    // from the first field goes round to the last, the pause flag. Seven DEL empty the seven
    // characters of ZDB.EXE.
    const struct {
        const char* name;
        int row;
        std::initializer_list<KeyCode> form_keys;
        const char* stored;
    } cases[] = {
        {"a two-character drive shows and stores its first",
         0,
         {F10},
         "F|P|Database|D|\\ZDB|ZDB.EXE|"},
        {"a blank pause flag shows blank and stays blank",
         1,
         {F10},
         "C| |Spreadsheet| |\\ZSS|ZSS.EXE|"},
        {"any other flag shows Y and is stored as P",
         2,
         {F10},
         "T|P|Word Processing| |\\ZWP|ZWPROC.EXE|?Document_name"},
        {"N clears it",
         2,
         {KEYCODE_UP, 'n', F10},
         "T| |Word Processing| |\\ZWP|ZWPROC.EXE|?Document_name"},
        {"keys go upper case, drives keep their case",
         3,
         {'q', TAB, TAB, 'e', F10},
         "Q| |DOS COMMAND|e||COMMAND.COM|?DOS_command"},
        {"blanking the drive stores one blank",
         0,
         {TAB, TAB, ' ', F10},
         "F|P|Database| |\\ZDB|ZDB.EXE|"},
        {"blanking a text stores it empty",
         0,
         {TAB, TAB, TAB, TAB, KEYCODE_CTRL_B, DEL, DEL, DEL, DEL, DEL, DEL, DEL, F10},
         "F|P|Database| |\\ZDB||"},
    };
    // Without run_session the loop does the prompt's part itself: it draws the menu, sets the
    // command key and starts an editing. ENTER then takes the row already set in selected_index.
    for (const auto& c : cases) {
        menu::selected_index = static_cast<int16_t>(c.row);
        use_script({});
        menu::draw_menu();
        menu::command_key = 'C';
        add_keys({ENTER});
        add_keys(c.form_keys);
        menu::Editing editing = menu::run_editing();
        menu::pick_operation(editing);
        menu::change_operation(editing);
        // A key left over would mean that the form closed early and the rest of the script went
        // unread.
        EXPECT_EQ(keys_left(), 0u) << c.name;
        EXPECT_EQ(row_cells(c.row), c.stored) << c.name;
    }
    // Read 1 of the last case is the form as it opened on row 0, whose drive the case before had
    // blanked.
    EXPECT_EQ(screen_picture_at(1, 11, 11), " [ ]\n") << "the drive field of a row without a drive";
}

TEST_F(OperationFormTest, AnEmptyPauseFieldShowsBlankAndStaysEmpty) {
    auto& t = operation_table;
    // Unlike the 'x' in the test above, these two flags are not turned into P. After F10 as well
    // as after ESC the byte must be what it was, so looking at a row does not change it.
    for (const uint8_t flag : {uint8_t{','}, uint8_t{'\0'}}) {
        SCOPED_TRACE(static_cast<int>(flag));
        testing_support::reset_run_state();
        t.pause_flags[0] = flag;  // as read from "F,,Database,..." or "F,"
        for (const KeyCode end : {F10, ESC}) {
            use_script({});
            menu::draw_menu();
            menu::command_key = 'C';
            add_keys({ENTER, end});
            menu::Editing editing = menu::run_editing();
            menu::pick_operation(editing);
            menu::change_operation(editing);
            EXPECT_EQ(screen_picture_at(1, 23, 23), " [ ]\n") << "a row that does not pause";
            EXPECT_EQ(t.pause_flags[0], flag) << "nobody touched it";
        }
    }
}

TEST_F(OperationFormTest, EscInTheChangeFormKeepsTheEdits) {
    // 'x' replaces the command letter, and INSERT lets "My " go in before the old text. The first
    // ESC closes the form; unlike in the add form, what was typed stays.
    run_session({'c', DOWN, ENTER, 'x', TAB, KEYCODE_INSERT, 'M', 'y', ' ', ESC, ESC, 'y'});
    EXPECT_EQ(row_cells(1), "X| |My Spreadsheet| |\\ZSS|ZSS.EXE|");
    EXPECT_EQ(operation_table.count, 4);
}

TEST_F(OperationFormTest, DeleteTheLastAndAMiddleRow) {
    run_session({'d', END, ENTER, 'd', KEYCODE_HOME, ENTER, ESC, 'y'});
    ASSERT_EQ(operation_table.count, 2);
    EXPECT_EQ(description(0), "Spreadsheet");
    EXPECT_EQ(description(1), "Word Processing");
    EXPECT_EQ(selected_index, 0) << "the row that moved into the deleted one's place";
    testing_support::reset_run_state();
    menu::selected_index = 3;
    // Row 3 has no row after it to move up, so the selection falls back to 2.
    run_session({'d', ENTER, ESC, 'y'});
    EXPECT_EQ(selected_index, 2) << "the new last row";
    EXPECT_EQ(operation_table.count, 3);
}

TEST_F(OperationFormTest, WithTwoOperationsDeleteLeavesOneAndThenDIsRefused) {
    testing_support::set_rows(2);
    run_session({'d', ENTER, 'd', ESC, 'y'});
    EXPECT_EQ(operation_table.count, 1);
    EXPECT_EQ(screen.tones, 1);
}

TEST_F(OperationFormTest, TheCommaIsRefusedWhereTheFileCannotHoldItButKeptInTheParameters) {
    // Commas are typed in five fields: those in command, description, path and program give a tone
    // and no character, and the fifth stays in "x,y".
    run_session({'a', ENTER, 'a', ',',                      // command
                 TAB, 'a',   ',', 'b', TAB, TAB, ',', 'p',  // description, drive, path
                 TAB, ',',   'P',                           // program
                 TAB, 'x',   ',', 'y', F10, ESC, 'y'});     // parameters
    EXPECT_EQ(row_cells(0), " |P|ab|C|p|P|x,y");
    EXPECT_EQ(screen.tones, 4);
}

}  // namespace
