/*
 * Loads tables from bytes written to a scratch directory, saves them, and compares the rows, the
 * load's report and the bytes on disk. The tests share the module-wide operation_table. A load
 * writes over what is there and leaves the rest, so loops over cases reset the state before each
 * load. Some tests replace entries of table::file_calls with ones that fail at a chosen moment, to
 * see that a broken read is reported and that a failed save leaves the old file, whether the save
 * goes by rename or in place.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "console/screen.h"
#include "console/screen_text.h"
#include "support.h"
#include "table/file_calls.h"
#include "table/table_file.h"
#include "table/table_state.h"
#include "table/text.h"

namespace {

using table::operation_table;
using testing_support::read_file;
using testing_support::write_file;

using testing_support::BUILT_IN_FILE;

// Gives each test a scratch directory and a way to load a table from bytes, on top of the reset
// that EditorTest does.
class TableFileTest : public testing_support::EditorTest {
  protected:
    // The table's name has to be set first, since the bytes are written to table_name(). What the
    // bytes do not fill keeps the value it had in operation_table.
    table::LoadResult load(std::string_view bytes) {
        table::use_table_file(dir.path("tavelo.tbl"));
        write_file(table::table_name(), bytes);
        return table::load_table(table::table_store(), table::operation_table);
    }
    testing_support::ScratchDirectory dir;
};

// Takes a field's characters up to its zero byte; what lies behind that does not count in a
// comparison.
std::string cell(const auto& text) {
    return text.data();
}

TEST_F(TableFileTest, TheDosEndOfFileMarkAtTheVeryEndIsNoLineAndIsWrittenBack) {
    // The last row has no line end here, so that each case can decide what follows it.
    const std::string rows = "15,0,0,T\r\nA,P,a,,,A.EXE,\r\nB, ,b,,,B.EXE,";
    const struct {
        std::string file;
        int count;
        table::EndMark mark;
        // A null pointer marks the case where no second row is there to look at. Its mark stands
        // at the start of a line in the middle of the file, which ends the table before row A is
        // reached.
        const char* last_parameters;
    } cases[] = {
        {rows + "\r\n\x1A", 2, table::EndMark::AFTER_LAST_LINE, ""},
        {rows + "\x1A", 2, table::EndMark::IN_PLACE_OF_LINE_END, ""},
        {rows + "\r\n", 2, table::EndMark::NONE, ""},
        {rows + "x\x1Ay\r\n", 2, table::EndMark::NONE, "x\x1Ay"},  // inside: a character
        {"15,0,0,T\r\n\x1A\r\nA,P,a,,,A.EXE,\r\n", 0, table::EndMark::NONE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing_support::reset_run_state();
        const table::LoadResult found = load(c.file);
        EXPECT_EQ(operation_table.count, c.count);
        EXPECT_EQ(found.end_mark, c.mark);
        if (c.last_parameters != nullptr) {
            EXPECT_EQ(cell(operation_table.parameters[1]), c.last_parameters);
        }
        // The case with 0 rows is left out: its file has a row behind the mark that the table does
        // not hold, so the text could not equal the file.
        if (c.count == 2) {
            EXPECT_EQ(table::table_file_text(operation_table, found.end_mark), c.file)
                << "written back where the file had it";
        }
    }
    // A mark behind a line that is not written back (it ended the table) goes behind the last
    // row written, after that row's own line end: no row reads differently.
    for (const std::string& after : {std::string("\r\n\x1A\x1A"), std::string("\r\n\x07\x1A")}) {
        SCOPED_TRACE(after);
        testing_support::reset_run_state();
        testing_support::write_file(dir.path("menu.tbl"), rows + after);
        table::use_table_file(dir.path("menu.tbl"));
        const table::LoadResult found =
            table::load_table(table::table_store(), operation_table, [](const table::ReadLine&) {});
        EXPECT_EQ(found.end_mark, table::EndMark::AFTER_LAST_LINE);
        EXPECT_EQ(table::table_file_text(operation_table, found.end_mark), rows + "\r\n\x1A");
    }
    // A mark that is the last byte of the reader's buffer but not of the file is a character.
    std::string long_file = "15,0,0,T\r\nA,P,a,,,A.EXE,";
    // The filling brings the length to 65535, which puts the mark at offset 65535, the last byte
    // of the first 65536. The q and the line end behind it show that the file goes on.
    long_file += std::string(65535 - long_file.size(), 'p') + "\x1Aq\r\n";
    testing_support::reset_run_state();
    const table::LoadResult found = load(long_file);
    EXPECT_EQ(found.end_mark, table::EndMark::NONE);
    // A mark taken for the end of the file would cut this row short; as a character it leaves one
    // long row.
    EXPECT_EQ(operation_table.count, 1);
}

TEST_F(TableFileTest, SavingTheBuiltInTableGivesItsFiveLines) {
    table::use_table_file(dir.path("tavelo.tbl"));
    // Nothing is loaded before the save: the reset in SetUp has already put the built-in rows into
    // operation_table.
    ASSERT_TRUE(table::save_table(table::table_store(), table::operation_table).saved);
    EXPECT_EQ(read_file(table::table_name()), BUILT_IN_FILE);
}

TEST_F(TableFileTest, HeaderLines) {
    const struct {
        std::string_view line;
        // The foreground is reduced to 0 to 15 and the background to 0 to 7, so 31,9 gives 15 and
        // 1. Text that is no number counts as 0. In the first case the two are equal and the
        // foreground moves up by one, 7,7 giving 8 on 7; x,y gives 1 on 0 in the same way.
        int foreground;
        int background;
        // A header that stops before its title keeps the built-in one, while a title that is there
        // but empty replaces it, as in "15,1,1,".
        const char* title;
    } cases[] = {
        {"7,7,7,X", 8, 7, "X"},
        {"31,9,0,Menu   ", 15, 1, "Menu"},
        {"x,y,z,T", 1, 0, "T"},
        {" 12, 3,3,A, B", 12, 3, "A, B"},
        {"15,1", 15, 1, "TAVELO"},
        {"15,1,1,", 15, 1, ""},
        {"no comma at all", 15, 0, "TAVELO"},
        {"65551,8,0,Wrap", 15, 0, "Wrap"},  // 65551 wraps to 15; 8 reduces to 0; equal: 15 stays
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        load(std::string(c.line) + "\r\n");
        EXPECT_EQ(operation_table.foreground, c.foreground) << c.line;
        EXPECT_EQ(operation_table.background, c.background) << c.line;
        EXPECT_EQ(cell(operation_table.title), c.title) << c.line;
        EXPECT_EQ(operation_table.count, 0) << c.line;
    }
}

TEST_F(TableFileTest, RowLinesTakeTheFieldsTheyHaveAndTheRestIsEmpty) {
    // Row 0 of the built-in table is F,P,Database,,\ZDB,ZDB.EXE: none of it may show through.
    const struct {
        std::string_view line;
        char key;
        // The flag is the first character behind the key's comma: PQ gives P, and an empty field
        // gives the comma that ends it. When the line stops right after the key's comma, the flag
        // is 0.
        char pause;
        // A description or drive is stored only if a comma ends it: "X,P,Desc" leaves the
        // description empty, and "X,P,Desc,C" stores it but not the drive. Blanks at the end of a
        // field are dropped, those in front stay.
        const char* description;
        const char* drive;
        const char* path;
        const char* program;
        // The last field needs no comma to end it and runs to the end of the line, so its own
        // commas belong to it: "a,b" stays whole.
        const char* parameters;
    } cases[] = {
        {"X", 'X', '\0', "", "", "", "", ""},
        {"X,P,Desc", 'X', 'P', "", "", "", "", ""},
        {"X,P,Desc,C", 'X', 'P', "Desc", "", "", "", ""},
        {"X,PQ,Desc,,,PGMNAME.EXE,", 'X', 'P', "Desc", "", "", "PGMNAME.EXE", ""},
        {"X,,Desc,,,PGMNAME.EXE,", 'X', ',', "Desc", "", "", "PGMNAME.EXE", ""},
        {"X,P,Desc,,,PGMNAME.EXE,a,b", 'X', 'P', "Desc", "", "", "PGMNAME.EXE", "a,b"},
        {"x,P,Desc,,,PGMNAME.EXE,", 'x', 'P', "Desc", "", "", "PGMNAME.EXE", ""},
        {"X,", 'X', '\0', "", "", "", "", ""},
        {"Yes, ,  Lead  ,AB,P,PROG,  p  ", 'Y', ' ', "  Lead", "AB", "P", "PROG", "  p"},
        {"Z,P,D,ABC,,,", 'Z', 'P', "D", "AB", "", "", ""},
    };
    for (const auto& c : cases) {
        // Puts the built-in rows back, so that a field the load failed to clear would show its old
        // text in row 0.
        testing_support::reset_run_state();
        load("15,0,0,T\r\n" + std::string(c.line) + "\r\n");
        SCOPED_TRACE(std::string(c.line));
        ASSERT_EQ(operation_table.count, 1);
        EXPECT_EQ(operation_table.keys[0], static_cast<unsigned char>(c.key));
        EXPECT_EQ(operation_table.pause_flags[0], static_cast<unsigned char>(c.pause));
        EXPECT_EQ(cell(operation_table.descriptions[0]), c.description);
        EXPECT_EQ(cell(operation_table.drives[0]), c.drive);
        EXPECT_EQ(cell(operation_table.paths[0]), c.path);
        EXPECT_EQ(cell(operation_table.programs[0]), c.program);
        EXPECT_EQ(cell(operation_table.parameters[0]), c.parameters);
    }
}

TEST_F(TableFileTest, WhereTheRowsEnd) {
    std::string rows25 = "15,0,0,T\r\n";
    // More rows than the table has room for: of these 25, the load counts 20.
    for (int i = 0; i < 25; ++i) rows25 += "K,P,Row " + std::to_string(i) + ",,,P.EXE,\r\n";
    const struct {
        const char* name;
        std::string bytes;
        // An empty line, or a control character at the start of a line, ends the table, so the row
        // C behind it is not counted. The bytes with \x1a are cut into two literals because a B
        // directly behind it would be read as one more hex digit.
        int count;
    } cases[] = {
        {"empty file", "", 0},
        {"header only", "15,0,0,T\r\n", 0},
        {"empty line after two rows", "15,0,0,T\r\nA,P,a,,,,\r\nB,P,b,,,,\r\n\r\nC,P,c,,,,\r\n", 2},
        {"control character at a line start",
         "1,0,0,T\nA\n\x1a"
         "B\nC\n",
         1},
        {"25 rows", rows25, 20},
        {"last line without a line end", "15,0,0,T\r\nA,P,a,,,,\r\nB,P,b,,,P.EXE,x", 2},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        load(c.bytes);
        EXPECT_EQ(operation_table.count, c.count) << c.name;
    }
    // Looks at what the last case of the loop left in the table: row B has no line end, yet its
    // last field is read.
    EXPECT_STREQ(operation_table.parameters[1].data(), "x");
}

TEST_F(TableFileTest, EmptyFileKeepsTheBuiltInTitleAndColors) {
    // An empty file still sets the row count to 0, unlike a missing file, which leaves the 4
    // built-in rows. With no header line, title and colors stay.
    load("");
    EXPECT_EQ(operation_table.count, 0);
    EXPECT_STREQ(operation_table.title.data(), "TAVELO");
    EXPECT_EQ(operation_table.foreground, 15);
    EXPECT_EQ(operation_table.background, 0);
}

TEST_F(TableFileTest, AllFourLineEndsReadTheSame) {
    // The two-byte ends must count as one end each. Taken as two, they would make an empty line
    // behind the header, which ends the table with 0 rows.
    for (std::string_view end : {"\r\n", "\n", "\r", "\n\r"}) {
        testing_support::reset_run_state();
        std::string bytes;
        for (std::string_view line :
             {"14,1,1,Ends", "A,P,One,,\\A,A.EXE,", "B, ,Two,C,,B.BAT,-x"}) {
            bytes += std::string(line) + std::string(end);
        }
        load(bytes);
        // PrintToString shows the control characters as escapes, so a failure tells which line end
        // it was.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        EXPECT_STREQ(operation_table.title.data(), "Ends");
        ASSERT_EQ(operation_table.count, 2);
        EXPECT_STREQ(operation_table.descriptions[1].data(), "Two");
        EXPECT_STREQ(operation_table.parameters[1].data(), "-x");
    }
}

TEST_F(TableFileTest, ATwoRowFileLeavesTheLaterBuiltInRowsInPlace) {
    load("15,0,0,T\r\nA,P,a,,,,\r\nB,P,b,,,,\r\n");
    // The count alone says which rows are in use. Rows 2 and 3 keep their built-in text behind it,
    // and the save below must not write them.
    EXPECT_EQ(operation_table.count, 2);
    EXPECT_STREQ(operation_table.descriptions[2].data(), "Word Processing");
    EXPECT_STREQ(operation_table.descriptions[3].data(), "DOS COMMAND");
    table::use_table_file(dir.path("saved.tbl"));
    ASSERT_TRUE(table::save_table(table::table_store(), table::operation_table).saved);
    EXPECT_EQ(read_file(table::table_name()), "15,0,0,T\r\nA,P,a,,,,\r\nB,P,b,,,,\r\n");
}

TEST_F(TableFileTest, FieldsAreCutToTheirWidthsAndLongLinesStayOneRow) {
    // Each value is longer than its field: the title keeps 80 characters, description and path 40
    // each, the drive 2, the program 12 and the parameters 60. The rest of the 5000 must be
    // skipped up to the line end, or it would turn up as a row before B.
    const std::string description(45, 'd');
    const std::string path(300, 'p');
    const std::string parameters(5000, 'q');
    load("15,0,0," + std::string(100, 't') + "\r\n" + "A,P," + description + ",DRV," + path + "," +
         std::string(20, 'g') + "," + parameters + "\r\nB,P,second,,,,\r\n");
    EXPECT_EQ(std::string(operation_table.title.data()), std::string(80, 't'));
    ASSERT_EQ(operation_table.count, 2);
    EXPECT_EQ(std::string(operation_table.descriptions[0].data()), std::string(40, 'd'));
    EXPECT_STREQ(operation_table.drives[0].data(), "DR");
    EXPECT_EQ(std::string(operation_table.paths[0].data()), std::string(40, 'p'));
    EXPECT_EQ(std::string(operation_table.programs[0].data()), std::string(12, 'g'));
    EXPECT_EQ(std::string(operation_table.parameters[0].data()), std::string(60, 'q'));
    EXPECT_STREQ(operation_table.descriptions[1].data(), "second");
}

TEST_F(TableFileTest, CutThenTrimmed) {
    // Cut to 40, the text is 38 letters and two blanks, which the trimming then removes. Trimming
    // first would find no blank at the end, and the cut would leave the two blanks in place.
    load("15,0,0,T\r\nA,P," + std::string(38, 'd') + "   more,,,,\r\n");
    EXPECT_EQ(std::string(operation_table.descriptions[0].data()), std::string(38, 'd'));
}

TEST_F(TableFileTest, TheReaderReportsWhatItFoundAndPrintsNothing) {
    ::mkfifo(dir.path("fifo").c_str(), 0600);
    write_file(dir.path("table.tbl"), "14,1,1,T\r\nA,P,a\r\nB,P,b,,,,\r\n");
    const struct {
        std::string path;
        table::FileKind kind;
        // A missing file and a directory count as read whole, as there are no rows to lose. The
        // pipe and the device do not: opening a pipe for reading can wait for a writer without
        // end, and /dev/zero has no end to reach.
        bool whole;
        // 4 is the built-in table left as it was; 2 comes from the file.
        int count;
    } cases[] = {
        {dir.path("absent.tbl"), table::FileKind::MISSING, true, 4},
        {dir.path(), table::FileKind::DIRECTORY, true, 4},
        {dir.path("fifo"), table::FileKind::OTHER, false, 4},
        {"/dev/zero", table::FileKind::OTHER, false, 4},
        {dir.path("table.tbl"), table::FileKind::REGULAR, true, 2},
    };
    // Which fields of each row line were stored: "A,P,a" has no comma to end its description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing_support::reset_run_state();
        table::use_table_file(c.path);
        const table::LoadResult found =
            table::load_table(table::table_store(), table::operation_table);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.read_whole(), c.whole);
        EXPECT_EQ(operation_table.count, c.count);
        // The load must leave the screen equal to a fresh one: telling the user is up to the
        // caller, from the result.
        EXPECT_TRUE(console::screen.cells == console::Screen{}.cells) << "the reader drew";
        if (c.count == 2) {
            // One bit for each field, beginning at the lowest: key and pause flag give 0b0000011,
            // and a row with all seven fields gives 0b1111111.
            EXPECT_EQ(found.stored_fields[0], 0b0000011);
            EXPECT_EQ(found.stored_fields[1], 0b1111111);
            EXPECT_TRUE(found.colors_stored && found.title_stored);
        }
    }
}

TEST_F(TableFileTest, AReadThatFailsPartWayIsReportedWithTheRowsBeforeIt) {
    // Static, so that the lambda can count without a capture. It outlives the test body, hence the
    // reset to 0.
    static int reads;
    reads = 0;
    table::file_calls.read = [](int fd, void* data, size_t size) -> ssize_t {
        // The first read brings in the whole short file. The second, which would have found its
        // end, fails, so the row is stored and the load is still not whole.
        if (++reads == 2) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, data, size);
    };
    const table::LoadResult part = load("14,1,1,T\r\nA,P,a,,,,\r\n");
    EXPECT_EQ(operation_table.count, 1);
    EXPECT_EQ(part.read_error, EIO);
    EXPECT_FALSE(part.read_whole());
    // The real calls go back in before the second half sets its own failing read.
    table::file_calls = table::system_file_calls();
    testing_support::reset_run_state();
    table::file_calls.read = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    // The file written by the load above is still there, so it can be opened, and the failure
    // comes from the read alone.
    table::use_table_file(dir.path("tavelo.tbl"));
    const table::LoadResult found = table::load_table(table::table_store(), table::operation_table);
    EXPECT_FALSE(found.read_whole());
    EXPECT_EQ(found.read_error, EIO);
    EXPECT_EQ(found.failed_reads, 2) << "the header, then the first row";
}

TEST_F(TableFileTest, AMissingFileLeavesTheBuiltInTable) {
    table::use_table_file(dir.path("absent.tbl"));
    table::load_table(table::table_store(), table::operation_table);
    EXPECT_EQ(operation_table.count, 4);
    // Loading must not create the file it did not find.
    EXPECT_FALSE(std::filesystem::exists(table::table_name()));
}

// Gives each text field its full width: title 80, description 40, drive 2, path 1 + 39, program 12
// and parameters 6 + 54 = 60. A width that is one too small in the save or the load then shows as
// a lost character.
void fill_full_width_table() {
    auto& t = operation_table;
    t.count = table::MAX_OPERATIONS;
    std::string title(80, 'T');
    // The title is the last field of the header, so a comma inside it must come back as part of
    // the title.
    title[10] = ',';
    table::copy_bounded(t.title, title);
    t.foreground = 14;
    t.background = 1;
    for (std::size_t i = 0; i < table::MAX_OPERATIONS; ++i) {
        t.keys[i] = static_cast<uint16_t>('A' + i);
        t.pause_flags[i] = i % 2 ? 'P' : ' ';
        table::copy_bounded(t.descriptions[i], std::string(40, static_cast<char>('a' + i)));
        table::copy_bounded(t.drives[i], "CD");
        table::copy_bounded(t.paths[i], "\\" + std::string(39, 'p'));
        table::copy_bounded(t.programs[i], "PROGRAM1.EXE");
        // Commas within the last field and bytes above 0x7F both have to pass through the file
        // unchanged.
        table::copy_bounded(t.parameters[i], "a,b,c " + std::string(54, '\xB3'));
    }
}

TEST_F(TableFileTest, AFullWidthTableSavesAndLoadsBackIntoTheSameCells) {
    fill_full_width_table();
    const table::OperationTable saved = operation_table;
    table::use_table_file(dir.path("full.tbl"));
    ASSERT_TRUE(table::save_table(table::table_store(), table::operation_table).saved);
    const std::string bytes = read_file(table::table_name());
    EXPECT_NE(bytes.find(std::string(40, 'a') + ",CD,"), std::string::npos);
    // The header takes 87 bytes and its line end 2, so the first row starts at offset 89.
    EXPECT_EQ(bytes.find("\r\n") - 0, 7u + 80u);   // header: "14,1,1," and the title
    // Key and flag with their commas take 4 bytes, the description 41, the drive 3, the path 41,
    // the program 13 and the parameters 60: 162 together.
    EXPECT_EQ(bytes.find("\r\n", 89) - 89, 162u);  // first row line at its longest
    // Without this the comparison would pass even if the load stored nothing, since the full table
    // would still be in memory.
    table::restore_built_in_table();
    table::load_table(table::table_store(), table::operation_table);
    EXPECT_EQ(table::first_difference(operation_table, saved), "");
}

TEST_F(TableFileTest, CommaKeysAndPauseFlagsAreWrittenSoTheRowReadsBack) {
    auto& t = operation_table;
    // One odd value for each of three rows: a comma as key, a comma as pause flag, and a flag of
    // 0.
    t.keys[0] = ',';
    t.pause_flags[1] = ',';
    t.pause_flags[2] = 0;
    table::use_table_file(dir.path("commas.tbl"));
    ASSERT_TRUE(table::save_table(table::table_store(), table::operation_table).saved);
    // A key that is a comma is written as a single comma, which serves as its own separator. The
    // comma flag and the 0 flag are both written as an empty field. An extra comma in any of these
    // would push the later fields of the row one place on.
    EXPECT_EQ(read_file(table::table_name()),
              "15,0,0,TAVELO\r\n"
              ",P,Database,,\\ZDB,ZDB.EXE,\r\n"
              "C,,Spreadsheet,,\\ZSS,ZSS.EXE,\r\n"
              "T,,Word Processing,,\\ZWP,ZWPROC.EXE,?Document_name\r\n"
              "D, ,DOS COMMAND,,,COMMAND.COM,?DOS_command\r\n");
    // The built-in table has the same descriptions but not the comma key and flag, so those two
    // checks rest on what the load reads.
    table::restore_built_in_table();
    table::load_table(table::table_store(), table::operation_table);
    EXPECT_EQ(t.keys[0], ',');
    EXPECT_STREQ(t.descriptions[0].data(), "Database");
    EXPECT_EQ(t.pause_flags[1], ',');  // an empty pause field reads as a comma
    EXPECT_STREQ(t.descriptions[1].data(), "Spreadsheet");
    EXPECT_STREQ(t.descriptions[2].data(), "Word Processing");
    EXPECT_STREQ(t.parameters[2].data(), "?Document_name");
}

// ---- saving never destroys the table ----

class SaveFailureTest : public TableFileTest {
  protected:
    // The base SetUp resets the table, so it must run before the new title is set. The file says
    // OLD and the table in memory says NEW, which lets a test tell from the bytes which of them is
    // on disk.
    void SetUp() override {
        TableFileTest::SetUp();
        original = "15,0,0,OLD\r\nO,P,old,,,,\r\n";
        table::use_table_file(dir.path("tavelo.tbl"));
        write_file(table::table_name(), original);
        ::chmod(table::table_name().c_str(), 0640);
        table::copy_bounded(operation_table.title, "NEW");
    }
    // Checks both the bytes and the number of names in the directory, so it fits only where the
    // old file is the sole entry. The round with a second hard link has two and leaves it out.
    void expect_only_the_old_file() {
        // The path comes from dir and not from table_name(), which some tests have pointed
        // elsewhere.
        EXPECT_EQ(read_file(dir.path("tavelo.tbl")), original);
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
    }
    std::string original;
};

TEST_F(SaveFailureTest, ADirectoryThatDoesNotExist) {
    // The name is good but its directory is absent, so the save has nowhere to put any file, not
    // even a temporary one.
    table::use_table_file(dir.path("missing/tavelo.tbl"));
    const table::SaveResult result =
        table::save_table(table::table_store(), table::operation_table);
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.reason.find(dir.path("missing")), std::string::npos) << result.reason;
    EXPECT_NE(result.reason.find("No such file or directory"), std::string::npos) << result.reason;
    expect_only_the_old_file();
}

TEST_F(SaveFailureTest, TheTargetIsADirectory) {
    table::use_table_file(dir.path());
    const table::SaveResult result =
        table::save_table(table::table_store(), table::operation_table);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, dir.path() + " is a directory");
    expect_only_the_old_file();
}

TEST_F(SaveFailureTest, TheFileSizeLimitStopsTheWritePartWay) {
    // The limit is set in a child process, because a lowered hard limit would hold for the tests
    // that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write past the limit
        // return EFBIG, which the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 10 bytes, less than the header line of the table takes with its line end, so the text
        // cannot be written whole.
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const table::SaveResult result =
            table::save_table(table::table_store(), table::operation_table);
        // The child answers through its exit status, since a failed expectation there would not
        // reach the parent. It leaves by _exit, which runs no destructors: the fixture's would
        // remove the scratch directory that the parent still needs.
        const bool reported =
            !result.saved && result.reason.find("File too large") != std::string::npos;
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The first half rules out a child that was ended by a signal, which has no exit status to
    // trust.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not report EFBIG";
    expect_only_the_old_file();
}

namespace failing {

// Calls that still go through before one fails: with 2, calls 0 and 1 pass and call 2 fails. The
// count then drops below 0, so later calls pass again, and the save can tidy up after the failure.
int calls_left;
// Stays 0 when the save finished before the chosen call came up, which is how the loop knows that
// it is done.
int failures;

bool fail() {
    if (calls_left-- == 0) {
        ++failures;
        // The save builds its reason from errno, and the test looks for the text of this value.
        errno = EIO;
        return true;
    }
    return false;
}

// Every call the save makes can be the one that fails; writes are short, so that a write
// fails part-way too.
const table::FileCalls CALLS{
    [](const char* p, int f, mode_t m) { return fail() ? -1 : ::open(p, f, m); },
    [](int fd, void* d, size_t n) -> ssize_t { return fail() ? -1 : ::read(fd, d, n); },
    [](int fd, const void* d, size_t n) -> ssize_t {
        // At most 7 bytes go out in one call: 20 bytes take three, of 7, 7 and 6. The caller has
        // to go on from where the last write stopped.
        return fail() ? -1 : ::write(fd, d, n < 7 ? n : 7);
    },
    [](int fd, struct stat* info) { return fail() ? -1 : ::fstat(fd, info); },
    [](int fd) { return fail() ? -1 : ::fsync(fd); },
    [](int fd, mode_t m) { return fail() ? -1 : ::fchmod(fd, m); },
    [](int fd, uid_t u, gid_t g) { return fail() ? -1 : ::fchown(fd, u, g); },
    [](int fd, off_t length) { return fail() ? -1 : ::ftruncate(fd, length); },
    [](int fd) {
        // Closes for real even when it then reports a failure, so that the many rounds do not use
        // up the file descriptors.
        const int closed = ::close(fd);
        return fail() ? -1 : closed;
    },
    [](const char* a, const char* b) { return fail() ? -1 : ::rename(a, b); },
    ::unlink,
    [](int fa, const char* a, int fb, const char* b, int flags) {
        return fail() ? -1 : ::linkat(fa, a, fb, b, flags);
    },
};

}  // namespace failing

TEST_F(SaveFailureTest, EveryFailingSystemCallLeavesTheOldFileOnBothRoutes) {
    // A file with one name is replaced by a rename. With a second hard link the save writes in
    // place, since a rename would leave the other name on the old bytes.
    for (const bool hard_linked : {false, true}) {
        SCOPED_TRACE(hard_linked ? "in place" : "rename");
        const std::string other_name = dir.path("other-name.tbl");
        // The pass before ended with a successful save, so the old bytes have to be put back.
        write_file(dir.path("tavelo.tbl"), original);
        if (hard_linked) ::link(dir.path("tavelo.tbl").c_str(), other_name.c_str());
        // Each round lets one call more go through than the round before, until a save meets no
        // failure; by then each counted call has failed once.
        for (int n = 0;; ++n) {
            SCOPED_TRACE("system call " + std::to_string(n) + " fails");
            failing::calls_left = n;
            failing::failures = 0;
            table::file_calls = failing::CALLS;
            const table::SaveResult result =
                table::save_table(table::table_store(), table::operation_table);
            // Goes back before anything is checked, so that no later save runs on the failing
            // calls.
            table::file_calls = table::system_file_calls();
            EXPECT_EQ(result.route,
                      hard_linked ? table::SaveRoute::IN_PLACE : table::SaveRoute::RENAME);
            const std::string now = read_file(dir.path("tavelo.tbl"));
            if (failing::failures == 0) {
                EXPECT_TRUE(result.saved);
                EXPECT_TRUE(result.reason.empty()) << result.reason;
                EXPECT_NE(now.find("NEW"), std::string::npos);
                // Both names must show the new bytes, which proves that the link between them was
                // kept.
                if (hard_linked) {
                    EXPECT_EQ(read_file(other_name), now);
                }
                // n now equals the number of counted calls in a whole save. A small number would
                // mean that the save had hardly used the replaced calls.
                EXPECT_GT(n, 6);
                break;
            }
            if (result.saved) {
                // The new table is in place and whole; at most its directory's flush failed,
                // and then the result says so.
                EXPECT_NE(now.find("NEW"), std::string::npos);
                if (!result.reason.empty()) {
                    EXPECT_NE(result.reason.find("Input/output error"), std::string::npos);
                }
                // The failure came after the new table was in place, so the old file has to be
                // restored for the next round.
                write_file(dir.path("tavelo.tbl"), original);
                continue;
            }
            EXPECT_NE(result.reason.find("Input/output error"), std::string::npos) << result.reason;
            // This holds for the in-place route too, where the file itself is written over: after
            // a write that stops part-way, the old bytes must be back.
            EXPECT_EQ(now, original);
            if (!hard_linked) {
                expect_only_the_old_file();
            }
        }
    }
}

TEST_F(TableFileTest, SavingThroughASymbolicLinkRewritesItsTargetAndKeepsTheLink) {
    std::filesystem::create_directory(dir.path("real"));
    const std::string target = dir.path("real/menu.tbl");
    write_file(target, "1,0,0,OLD\r\n");
    ::chmod(target.c_str(), 0604);
    // The link holds a relative path, which counts from the link's own directory and not from the
    // one the test runs in.
    std::filesystem::create_symlink("real/menu.tbl", dir.path("link.tbl"));
    table::use_table_file(dir.path("link.tbl"));
    ASSERT_TRUE(table::save_table(table::table_store(), table::operation_table).saved);
    // A rename onto the link's name would have put a plain file in its place and left the target
    // with the old bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.tbl")));
    EXPECT_EQ(read_file(target), BUILT_IN_FILE);
    struct stat info {};
    ::stat(target.c_str(), &info);
    // The mask takes off the file type, which st_mode holds above the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST_F(TableFileTest, SavingKeepsThePermissionBitsOfTheOldFile) {
    table::use_table_file(dir.path("tavelo.tbl"));
    write_file(table::table_name(), "x");
    ::chmod(table::table_name().c_str(), 0751);
    ASSERT_TRUE(table::save_table(table::table_store(), table::operation_table).saved);
    struct stat info {};
    ::stat(table::table_name().c_str(), &info);
    // A file made with the usual 0666 or 0600 has no execute bits, so 0751 on the saved file can
    // only come from the old one.
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_EQ(read_file(table::table_name()), BUILT_IN_FILE);
}

}  // namespace
