/*
 * Runs whole editor sessions from scripted keys on a table file in a scratch directory, then
 * checks the table in memory, the file on disk and the screens recorded at the reads. The fixture
 * chooses the store before each test, and a test that resets the run state has to choose it again
 * before its next session. Most failures come from real conditions such as a missing directory or
 * a fifo; a failing write is put into file_calls instead.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "key_names.h"
#include "menu/command_prompt.h"
#include "program/command_loop.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_file.h"
#include "table/table_state.h"

namespace {

using namespace console;
using table::operation_table;
using testing_support::read_file;
using testing_support::screen_picture;

using namespace key_names;

class CommandLoopTest : public testing_support::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        table::use_table_file(dir.path("tavelo.tbl"));
    }
    void run(std::initializer_list<KeyCode> keys) { testing_support::run_session(keys); }
    testing_support::ScratchDirectory dir;
};

TEST_F(CommandLoopTest, TheRunEndedFromOutsideEndsEveryPlaceAsEscWithoutAQuestion) {
    // Each script stops at a different place with END_RUN. D and Enter delete the first row, so
    // Spreadsheet moves up to row 0. In the Change form X overwrites the D of Database and is
    // kept, while the Add form, ended halfway, leaves the table's first row as it was.
    const struct {
        const char* where;
        std::vector<int16_t> keys;
        const char* first_description;  // what the table holds as the run ends
    } cases[] = {
        {"at the prompt", {END_RUN}, "Database"},
        {"at the prompt after a change", {'d', ENTER, END_RUN}, "Spreadsheet"},
        {"in the picker", {'c', END_RUN}, "Database"},
        {"in the Change form, which keeps what it shows",
         {'c', ENTER, TAB, 'X', END_RUN},
         "Xatabase"},
        {"in the Add form", {'a', ENTER, 'b', END_RUN}, "Database"},
        {"at the background color, whose Esc goes back", {'t', ENTER, ENTER, END_RUN}, "Database"},
        {"at the discard question", {'d', ENTER, ESC, END_RUN}, "Spreadsheet"},
        {"in the help", {KEYCODE_F1, END_RUN}, "Database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testing_support::reset_run_state();
        // Chosen anew after each reset, so that each case starts with a store that has read
        // nothing yet.
        table::use_table_file(dir.path("tavelo.tbl"));
        testing_support::run_session(c.keys);
        // 128 plus the signal's number is the shell's status for a run ended by a signal; 15 is
        // SIGTERM.
        EXPECT_EQ(console::run_ending(), 128 + 15);
        EXPECT_STREQ(operation_table.descriptions[0].data(), c.first_description);
        // All cases share this path, so a file left by one would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(table::table_name())) << "nothing saved";
        EXPECT_EQ(console::screen.tones, 0);
    }
}

namespace refusing_one_write {
bool failed_once = false;
// Refuses the first write as a full disk would and hands the later ones to the system, so that
// putting the old bytes back succeeds. The flag stands outside the function for the test to clear
// before its run.
ssize_t write_failing_once(int fd, const void* data, size_t size) {
    if (!failed_once) {
        failed_once = true;
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}
}  // namespace refusing_one_write

TEST_F(CommandLoopTest, AfterAnInPlaceSaveWasUndoneTheNextQDoesNotTakeItForAnotherProgram) {
    testing_support::write_file(table::table_name(), testing_support::BUILT_IN_FILE);
    ::link(table::table_name().c_str(), dir.path("other.tbl").c_str());  // in place, then
    // The first write fails: the old bytes go back, and the file's time is the editor's own.
    refusing_one_write::failed_once = false;
    table::file_calls.write = refusing_one_write::write_failing_once;
    // The delete makes a change to save; the first Q meets the failing write and the second has to
    // succeed.
    run({'d', ENTER, 'q', 'q'});  // a question at the second Q would find no key to answer it
    table::file_calls = table::system_file_calls();
    const std::string saved = read_file(table::table_name());
    EXPECT_EQ(saved.find("Database"), std::string::npos) << "the second Q saved at once";
    // The second hard link shows how the save went: a rename would have left the old bytes under
    // this name, and only writing in place changes both.
    EXPECT_EQ(read_file(dir.path("other.tbl")), saved);
}

TEST_F(CommandLoopTest, EscAtTheFirstPromptWritesNothing) {
    run({ESC});
    EXPECT_FALSE(std::filesystem::exists(table::table_name()));
}

TEST_F(CommandLoopTest, QRightAwayCreatesTheFile) {
    run({'q'});
    // The header is 13 characters and its CR LF makes 15. It is written although nothing was
    // changed.
    EXPECT_EQ(read_file(table::table_name()).substr(0, 15), "15,0,0,TAVELO\r\n");
}

TEST_F(CommandLoopTest, TheClosingScreen) {
    run({ESC});
    EXPECT_EQ(screen_picture(12, 17),
              "                     ╔══════════════════════════════════╗\n"
              "                     ║         tavelo-edit " TAVELO_VERSION
              "        ║\n"
              "                     ║ Copyright the tavelo-edit authors║\n"
              "                     ║  Released under the MIT License  ║\n"
              "                     ╚══════════════════════════════════╝\n"
              "              The operation table editor of the Tavelo menu shell\n");
    // Eleven newlines and nothing else: the rows above the box are blank, and the picture leaves
    // out trailing blanks.
    EXPECT_EQ(screen_picture(1, 11), std::string(11, '\n'));
    EXPECT_EQ(screen.cursor_row, 25);
    EXPECT_EQ(screen.cursor_column, 1);
    EXPECT_EQ(screen.cursor_shape, CURSOR_NORMAL);
}

TEST_F(CommandLoopTest, NewColorsEndedWithEscShowOnTheClosingScreenButNotInTheFile) {
    testing_support::write_file(table::table_name(), "15,0,0,Menu\r\nA,P,a,,,,\r\n");
    // Enter keeps the title, then 14 is the foreground and 1 the background. The y answers the
    // question about the unsaved change.
    run({'t', ENTER, '1', '4', ENTER, '1', ESC, 'y'});
    EXPECT_EQ(read_file(table::table_name()), "15,0,0,Menu\r\nA,P,a,,,,\r\n");
    // The attribute holds the background in its high four bits: 1 * 16 + 14 is 0x1E.
    EXPECT_TRUE(testing_support::region_has_attribute(1, 1, 25, 80, 0x1E));
}

TEST_F(CommandLoopTest, EscInThePickerOrInAFormGoesBackToThePrompt) {
    // The final Q proves that each Esc stayed inside its picker or form: one that reached the
    // prompt would have ended the run with no file written.
    run({'c', ESC, 'a', ESC, 'a', ENTER, ESC, 't', ESC, 't', ENTER, ESC, 'q'});
    EXPECT_EQ(operation_table.count, 4);
    EXPECT_EQ(read_file(table::table_name()).substr(0, 15), "15,0,0,TAVELO\r\n");
}

TEST_F(CommandLoopTest, ASaveThatFailsSaysWhyAndTheChangesStayForAnotherTry) {
    table::use_table_file(dir.path("missing/tavelo.tbl"));
    run({'d', ENTER, 'q', ESC, 'y'});
    EXPECT_EQ(operation_table.count, 3) << "the delete is still in memory";
    // Screens are counted from 0 and taken as a key is read: d, Enter, q, then Esc, so number 3
    // shows what the failed Q left.
    const Screen& after = screens_at_reads()[3];  // the prompt after the failed Q
    std::string below_prompt;
    // The cells count rows from 0 and the cursor from 1, so index 17 is the row below the prompt's
    // row 17.
    for (const Cell& cell : after.cells[17]) below_prompt += static_cast<char>(cell.glyph);
    // The path is shortened in its middle; the reason stays whole.
    EXPECT_NE(below_prompt.find("Not saved: cannot create a file in /"), std::string::npos)
        << below_prompt;
    EXPECT_NE(below_prompt.find("...missing: No such file or directory"), std::string::npos)
        << below_prompt;
    EXPECT_EQ(after.tones, 1);
    EXPECT_EQ(after.cursor_row, 17) << "the prompt asks again on its row";

    std::filesystem::create_directory(dir.path("missing"));
    testing_support::reset_run_state();
    // The reset brought the built-in table back, so the delete is done again; only the directory
    // differs from the first try.
    table::use_table_file(dir.path("missing/tavelo.tbl"));
    run({'d', ENTER, 'q'});
    const std::string saved = read_file(table::table_name());
    // The header and the three operations left of the built-in four.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 4);
}

TEST_F(CommandLoopTest, AnEmptyTableAddsStraightIntoRowZeroAndRefusesChange) {
    testing_support::write_file(table::table_name(), "14,1,1,Empty\r\n");
    // With no rows there is no place to pick, so A opens the form at once and N is already the
    // command letter. The script types neither the P nor the C of the saved row; the form supplies
    // them.
    run({'c', 'a', 'N', KEYCODE_TAB, 'N', 'e', 'w', F10, 'q'});
    EXPECT_EQ(screens_at_reads()[1].tones, 1) << "C on an empty table sounds the tone";
    EXPECT_EQ(read_file(table::table_name()), "14,1,1,Empty\r\nN,P,New,C,,,\r\n");
}

// What the user sees of a table that could not be read: the built-in table, and under the
// prompt a line naming the file and why, with the tone, until the next key.
TEST_F(CommandLoopTest, ATableThatCouldNotBeReadIsNamedUnderThePrompt) {
    ::mkfifo(dir.path("fifo").c_str(), 0600);
    // Opening a fifo for reading normally waits for a writer, and /dev/zero never comes to an end,
    // so these cases would hang if the kind of file were not checked before the reading.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.path(), dir.path() + " read error: Is a directory"},
        {dir.path("fifo"), dir.path("fifo") + " read error: not a regular file"},
        {"/dev/zero", "/dev/zero read error: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing_support::reset_run_state();
        table::use_table_file(c.path);
        run({'t', ESC, ESC});
        const std::string first = testing_support::screen_picture_at(0, 19, 19);
        // The message's leading blanks are cut off, because their number varies with the length of
        // the path.
        EXPECT_EQ(first.substr(first.find_first_not_of(' ')), c.message + "\n");
        EXPECT_EQ(screens_at_reads()[0].tones, 1);
        // Screen 2 is the one at the last Esc, when T and the first Esc have led back to the
        // prompt.
        EXPECT_EQ(testing_support::screen_picture_at(2, 19, 19), "\n") << "gone after a key";
        EXPECT_EQ(operation_table.count, 4) << "the built-in table";
    }
}

}  // namespace
