// Esc with changes asks before it throws them away; U takes commands back one at a time.
#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "key_names.h"
#include "menu/menu_state.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_file.h"

namespace {

using namespace console;
using table::operation_table;
using testing_support::read_file;
using testing_support::run_session;
using testing_support::screen_picture_at;

using namespace key_names;

using testing_support::BUILT_IN_FILE;

class DiscardAndUndoTest : public testing_support::EditorTest {
  protected:
    // The tests that call reset_run_state name the table file again afterwards, as is done here
    // for the first run.
    void SetUp() override {
        EditorTest::SetUp();
        table::use_table_file(dir.path("tavelo.tbl"));
    }
    testing_support::ScratchDirectory dir;
};

// Whether there is a change is judged by the table's content, not by the commands given: adding a
// row and deleting it again lets Esc end without asking. In the "Esc answers N" case the second
// Esc answers the question, the third asks it again and 'Y' ends the run.
TEST_F(DiscardAndUndoTest, EscWithChangesAsksFirst) {
    const struct {
        const char* name;
        std::vector<int16_t> keys;
        int count_after;       // rows in memory at the end
        bool saved;            // Q wrote the file
        std::size_t question;  // the key read at which the question stands, 0 for none
    } cases[] = {
        {"no change: Esc ends at once", {ESC}, 4, false, 0},
        {"Y discards", {'d', ENTER, ESC, 'y'}, 3, false, 3},
        {"N goes back with the change kept", {'d', ENTER, ESC, 'n', 'q'}, 3, true, 3},
        {"Esc answers N", {'d', ENTER, ESC, ESC, ESC, 'Y'}, 3, false, 3},
        {"an Add undone by a Delete is no change",
         {'a', ENTER, 'a', 'Z', F10, 'd', ENTER, ESC},
         4,
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::reset_run_state();
        table::use_table_file(dir.path("tavelo.tbl"));
        // An earlier case may have saved the file; left in place, it would make a later case that
        // must not save look as if it had.
        std::filesystem::remove(table::table_name());
        run_session(c.keys);
        EXPECT_EQ(operation_table.count, c.count_after);
        EXPECT_EQ(std::filesystem::exists(table::table_name()), c.saved);
        if (c.question != 0) {
            // The key that answers is read while the question stands: in d, Enter, Esc, y that is
            // read 3, counted from 0.
            const std::string row =
                screen_picture_at(c.question, 17, 17);  // three rows: prompt row 17
            // The answer in its field, one blank behind the question.
            EXPECT_NE(row.find("Discard the changes? (Y/N/V) \u25ba \u25c4"), std::string::npos)
                << row;
        }
    }
}

// Each run is the command letter, the case's keys, then 'u' and 'q'. The file must end up byte for
// byte as it began. Undoing the Delete of the last row also brings the highlight back to index 3,
// which does not exist while only three rows are left.
TEST_F(DiscardAndUndoTest, UndoTakesBackEachCommandAndTheFileShowsNothingOfIt) {
    const struct {
        const char* name;
        std::vector<int16_t> keys;
        int selected;  // selected_index after the undo
    } cases[] = {
        {"Add", {DOWN, ENTER, 'b', 'N', TAB, 'N', 'e', 'w', F10}, 0},
        {"Change", {DOWN, DOWN, ENTER, TAB, 'X', F10}, 2},
        {"Delete", {KEYCODE_END, ENTER}, 3},
        {"Title and colors", {'N', ENTER, ENTER, '4'}, 0},
    };
    // Paired with the cases by position, so both lists must keep the same order.
    const char letters[] = {'a', 'c', 'd', 't'};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        testing_support::reset_run_state();
        table::use_table_file(dir.path("tavelo.tbl"));
        testing_support::write_file(table::table_name(), BUILT_IN_FILE);
        std::vector<int16_t> keys{letters[i]};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.insert(keys.end(), {'u', 'q'});
        run_session(keys);
        EXPECT_EQ(read_file(table::table_name()), BUILT_IN_FILE);
        EXPECT_EQ(menu::selected_index, c.selected);
    }
}

// Undo works from the latest command backwards. Four rows less two deletions, plus the one taken
// back, leave three; Database is still gone, so Esc has a change to ask about and needs the 'y'.
TEST_F(DiscardAndUndoTest, AChainOfThreeIsTakenBackOneStepAtATime) {
    testing_support::write_file(table::table_name(), BUILT_IN_FILE);
    run_session({'d', ENTER,                 // Database goes
                 'd', ENTER,                 // then Spreadsheet
                 'c', ENTER, TAB, 'Y', F10,  // Word Processing changes
                 'u', 'U', ESC, 'y'});       // two undone: Spreadsheet is back
    EXPECT_EQ(operation_table.count, 3);
    EXPECT_STREQ(operation_table.descriptions[0].data(), "Spreadsheet");
    EXPECT_STREQ(operation_table.descriptions[1].data(), "Word Processing");

    // The first session discarded its changes, so the file still holds the built-in bytes for the
    // second one to be compared with.
    testing_support::reset_run_state();
    table::use_table_file(dir.path("tavelo.tbl"));
    run_session({'d', ENTER, 'd', ENTER, 'c', ENTER, TAB, 'Y', F10, 'u', 'u', 'u', 'q'});
    EXPECT_EQ(read_file(table::table_name()), BUILT_IN_FILE) << "all three undone";
}

// The screen at read n shows the effect of the keys before it. Read 1 follows the first 'u'; read
// 5 follows the last, when the one deletion had already been undone at read 3. The final Esc needs
// no answer, because the table is back to its start.
TEST_F(DiscardAndUndoTest, UWithNothingToUndoSoundsTheToneLikeAnyRefusedLetter) {
    run_session({'u', 'd', ENTER, 'u', 'u', ESC});
    const auto& screens = console::screens_at_reads();
    EXPECT_EQ(screens.at(1).tones, 1) << "at the start";
    EXPECT_EQ(screens.at(5).tones, 2) << "after the one step was taken back";
    EXPECT_EQ(operation_table.count, 4);
}

}  // namespace
