// M moves an operation, F5 copies one, R redoes what U took back, and a refused command says
// why on the row below the prompt.
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "key_names.h"
#include "menu/menu_state.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_file.h"

namespace {

using namespace console;
using table::operation_table;
using testing_support::run_session;

using namespace key_names;

constexpr KeyCode F5 = KEYCODE_F5, F6 = KEYCODE_F6, PGUP = KEYCODE_PAGE_UP;
constexpr KeyCode PGDN = KEYCODE_PAGE_DOWN;
// The built-in table's four operations stand on rows 12 to 15; the prompt is row 18.
constexpr int FIRST_ROW = 12;
// The built-in colours, 15 on 0, swapped and without the bright bit; a table with other colours
// would have another highlight.
constexpr uint8_t HIGHLIGHT = 0x70;

class MoveCopyRedoTest : public testing_support::EditorTest {};

// Reads the table in memory, not the screen: the four built-in rows give "FCTD".
std::string order() {
    std::string letters;
    for (int i = 0; i < operation_table.count; ++i) {
        letters += static_cast<char>(operation_table.keys[static_cast<std::size_t>(i)]);
    }
    return letters;
}

// The letters of the menu's rows at a read, and the row under the highlight (-1: none).
std::string shown_order(std::size_t read, int& highlighted) {
    // Read n is the screen as it stood when the session asked for key n, so it shows the effect of
    // the keys before that one.
    const Screen& at = screens_at_reads().at(read);
    std::string letters;
    highlighted = -1;
    for (int i = 0; i < 4; ++i) {
        // Cells count from 0 and screen places from 1: index 31 is column 32, the middle of the
        // three letter columns.
        const Cell& letter = at.cells[static_cast<std::size_t>(FIRST_ROW + i - 1)][31];
        letters += static_cast<char>(letter.glyph);
        if (letter.attribute == HIGHLIGHT) highlighted = i;
    }
    return letters;
}

TEST_F(MoveCopyRedoTest, AMoveThroughEveryPlaceDrawnAtEachStepWithoutWrapping) {
    // Reads: 0 prompt, 1 picker, then one read per step of the move.
    run_session({'m', ENTER, DOWN, DOWN, DOWN, DOWN, UP, HOME, HOME, KEYCODE_END, PGUP, PGDN, ENTER,
                 ESC, 'y'});
    // One entry for the row as picked and ten for the keys that carry it, so entry i belongs to
    // read 2 + i.
    const struct {
        const char* shown;
        int highlighted;
    } steps[] = {
        {"FCTD", 0},                                         // picked
        {"CFTD", 1}, {"CTFD", 2}, {"CTDF", 3}, {"CTDF", 3},  // Down, and no wrap at the end
        {"CTFD", 2}, {"FCTD", 0}, {"FCTD", 0},               // Up, Home, and no wrap
        {"CTDF", 3}, {"FCTD", 0}, {"CTDF", 3},               // End, PgUp, PgDn
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        int highlighted = 0;
        EXPECT_EQ(shown_order(2 + i, highlighted), steps[i].shown) << "step " << i;
        EXPECT_EQ(highlighted, steps[i].highlighted) << "step " << i;
    }
    EXPECT_EQ(order(), "CTDF");
    EXPECT_EQ(menu::menu_state.selected_index, 3) << "selected_index names the moved row";
    EXPECT_EQ(testing_support::row_text_at(1, 18, 28, 52), "Pick an operation to MOVE")
        << "while one is chosen";
    EXPECT_EQ(testing_support::row_text_at(2, 18, 4, 76),
              "Carry it with the arrows, Home and End; Enter leaves it, Esc puts it back")
        << "while it is carried the prompt row says what the keys do";
}

TEST_F(MoveCopyRedoTest, EscPutsTheMovedRowBackAndF6IsM) {
    // F6, DOWN and ENTER pick C on row 1, two more DOWN carry it to the end, and the first ESC
    // puts it back. The second ESC leaves the menu; no 'y' follows it, as it does in the scripts
    // that change the table.
    run_session({F6, DOWN, ENTER, DOWN, DOWN, ESC, ESC});
    EXPECT_EQ(order(), "FCTD");
    EXPECT_EQ(menu::menu_state.selected_index, 1);
    EXPECT_TRUE(menu::menu_state.history.undo_steps.empty()) << "nothing to undo";
}

TEST_F(MoveCopyRedoTest, AClickPicksTheRowAndAClickOnAnotherPutsItThere) {
    use_script({'m'});
    add_click(FIRST_ROW, 34);
    // The second click both carries F to the third row and leaves it there, so no ENTER follows.
    add_click(FIRST_ROW + 2, 40);
    add_keys({ESC, 'y'});
    testing_support::run_scripted_session();
    EXPECT_EQ(order(), "CTFD");
}

TEST_F(MoveCopyRedoTest, ACopyOpensTheAddFormWithTheRowAndAddsBelowIt) {
    // F5, DOWN and ENTER pick the spreadsheet row; TAB goes to the description and Ctrl-Y empties
    // it before the new text. Path and program are not touched, so they show what the copy brought
    // along.
    run_session({F5, DOWN, ENTER, TAB, KEYCODE_CTRL_Y, 'S', 'h', 'e', 'e', 't', F10,  // a copy
                 F5, ENTER, ESC,  // Esc in the form adds nothing
                 ESC, 'y'});
    ASSERT_EQ(operation_table.count, 5);
    EXPECT_EQ(order(), "FCCTD");
    EXPECT_STREQ(operation_table.descriptions[2].data(), "Sheet");
    EXPECT_STREQ(operation_table.paths[2].data(), "\\ZSS");
    EXPECT_STREQ(operation_table.programs[2].data(), "ZSS.EXE");
    EXPECT_EQ(menu::menu_state.selected_index, 2);
    // Read 4 is taken before Ctrl-Y has acted, so the description copied from the row is still in
    // the form.
    const std::string form = testing_support::screen_picture_at(4, 7, 8);
    EXPECT_NE(form.find("Spreadsheet"), std::string::npos) << "the form shows the row: " << form;
}

TEST_F(MoveCopyRedoTest, UndoAndRedoOfMovesCopiesAddsAndDeletesInAChain) {
    // Four undos go back to FCTD, and four redos must repeat the move, the copy, the add and the
    // delete in that order.
    run_session({'m', ENTER,       DOWN,  ENTER,                           // CFTD, F selected
                 F5,  ENTER,       F10,                                    // CFFTD
                 'a', ENTER,       'b',   'N',   TAB, 'N', 'e', 'w', F10,  // CFFNTD
                 'd', KEYCODE_END, ENTER,                                  // CFFNT
                 'u', 'u',         'u',   'u',   'r', 'r', 'r', 'r', ESC, 'y'});
    EXPECT_EQ(order(), "CFFNT") << "redone to the end";
    testing_support::reset_run_state();
    run_session({'m', ENTER, DOWN, ENTER, F5, ENTER, F10, 'u', 'u', 'r', ESC, 'y'});
    EXPECT_EQ(order(), "CFTD") << "two undone, one redone";
    testing_support::reset_run_state();
    // After the undo the selection is on F again, so the delete takes F from FCTD. That change
    // empties the redo steps, and R is answered with a tone.
    run_session({'m', ENTER, DOWN, ENTER, 'u', 'd', ENTER, 'r', ESC, 'y'});
    EXPECT_EQ(order(), "CTD") << "a new change clears what could be redone";
    EXPECT_EQ(console::screen.tones, 1) << "R refused";
}

TEST_F(MoveCopyRedoTest, EachRefusalSaysWhyUntilTheNextKey) {
    const struct {
        int count;
        KeyCode key;
        const char* message;
    } cases[] = {
        {1, 'd', "D needs 2 operations or more"},
        {1, 'm', "M, F6 needs 2 operations or more"},
        {1, F6, "M, F6 needs 2 operations or more"},
        {20, 'a', "20 operations is the most a table holds"},
        {20, F5, "20 operations is the most a table holds"},
        {0, F5, "F5 needs 1 operation or more"},
        {4, 'u', "Nothing to undo: the table is as it was loaded"},
        {4, 'r', "Nothing to redo: R does again what U took back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        testing_support::reset_run_state();
        testing_support::set_rows(c.count);
        // The command is read at read 0, its refusal is on the screen at read 1, and 'z' must have
        // wiped it by read 2.
        run_session({c.key, 'z', ESC});
        const Screen& refused = screens_at_reads().at(1);
        const Screen& after = screens_at_reads().at(2);
        // The menu's own rule again: 4 operations put the prompt on 12 + 4 + 2 = 18 and the
        // message on 19. With 20 the prompt is on the last row, 25, so the message goes above it,
        // to 24.
        const int prompt = c.count >= 18 ? 25 : (28 - c.count) / 2 + c.count + 2;
        const int row = prompt < 25 ? prompt + 1 : 24;
        const Screen now = screen;
        // row_text reads the global screen, so the recorded screens are put there in turn and the
        // live one is put back for the next case.
        screen = refused;
        EXPECT_NE(row_text(row).find(c.message), std::string::npos) << row_text(row);
        EXPECT_EQ(refused.tones, 1);
        screen = after;
        EXPECT_EQ(row_text(row).find(c.message), std::string::npos) << "gone at the next key";
        screen = now;
    }
}

}  // namespace
