// The DOS drives and how DOS finds a row's program on them: each configuration line form, and
// each rule of the search, on folders the test makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/program_search.h"
#include "support.h"

namespace {

using testing_support::ScratchDirectory;
using testing_support::write_file;

// Gives each test a small tree of its own: folders c and d in a scratch directory, with a table in
// c. The tests map those folders to letters in drives and ask look for the verdict on a row.
class ProgramSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Parents stand before their subfolders, as mkdir makes one level at a time. The names mix
        // upper and lower case, so a search by DOS names cannot rely on equal spelling.
        for (const char* folder : {"c", "c/Games", "c/UTILS", "c/long", "c/wp", "c/tools", "d"})
            ::mkdir(dir.path(folder).c_str(), 0755);
        for (const char* file :
             {"c/Games/Doom.exe", "c/UTILS/NC.EXE", "c/long/longfilename.exe", "c/wp/WP.COM",
              "c/wp/WP.EXE", "c/tools/go.bat", "d/X.EXE", "c/menu.tbl"})
            write_file(dir.path(file), "MZ");
        // PATH names C:\UTILS, where NC.EXE is, and C:\DOS, which the tree does not have. The text
        // ends in 0x1A, the DOS end-of-file character, instead of a line end.
        write_file(dir.path("c/AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\UTILS;C:\\DOS\x1A");
    }
    dos::Verdict look(const char* drive, const char* path, const char* program) {
        return dos::look_for_program(drives, dos::RowProgram{drive, path, program}, place);
    }
    ScratchDirectory dir;
    dos::Drives drives;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // calls dir.path().
    dos::TablePlace place{dir.path("c/menu.tbl"), ""};
};

TEST_F(ProgramSearchTest, EachRuleOfTheSearch) {
    std::string reason;
    // C: alone is mapped, so the case with D: fails on the mapping even though folder d has an
    // X.EXE.
    ASSERT_TRUE(dos::add_drive(drives.map, "C=" + dir.path("c"), reason)) << reason;
    const struct {
        const char* rule;
        const char* drive;
        const char* path;
        const char* program;
        dos::Verdict::Kind kind;
        // A part of the verdict's message; an empty text is found in any string, so there the kind
        // alone is checked.
        const char* message;
    } cases[] = {
        {"letter case ignored", "C", "\\GAMES", "DOOM.EXE", dos::Verdict::RUNS, ""},
        {"a lower-case drive", "c", "\\games", "doom.exe", dos::Verdict::RUNS, ""},
        {"no extension: .COM first", "C", "\\WP", "WP", dos::Verdict::RUNS, ""},
        {"no extension: .BAT", "C", "\\TOOLS", "GO", dos::Verdict::RUNS, ""},
        {"with an extension, that file only", "C", "\\TOOLS", "GO.EXE", dos::Verdict::WILL_NOT_RUN,
         "C:\\TOOLS\\GO.EXE not found (C: is "},
        {"through PATH", "C", "\\WP", "NC", dos::Verdict::NOTE,
         "C:\\WP\\NC found only in PATH (C:\\UTILS\\NC.EXE)"},
        {"an internal command", "C", "\\NOPE", "DIR", dos::Verdict::RUNS, ""},
        {"a blank drive and path: the table's own", "", "", "AUTOEXEC.BAT", dos::Verdict::RUNS, ""},
        {"a missing folder", "C", "\\NOPE", "X.EXE", dos::Verdict::WILL_NOT_RUN,
         "folder C:\\NOPE not found"},
        {"an unmapped drive", "D", "\\", "X.EXE", dos::Verdict::WILL_NOT_RUN,
         "D:\\X.EXE: drive D: is not mapped"},
        {"a ~N alias", "C", "\\LONG", "LONGFI~1.EXE", dos::Verdict::WILL_NOT_RUN,
         "C:\\LONG\\LONGFI~1.EXE names a ~N alias"},
        {"no 8.3 name", "C", "\\LONG", "longfilename.exe", dos::Verdict::WILL_NOT_RUN,
         "is not a DOS 8.3 name"},
        {"no program at all", "C", "\\", "", dos::Verdict::RUNS, ""},
    };
    for (const auto& c : cases) {
        const dos::Verdict verdict = look(c.drive, c.path, c.program);
        EXPECT_EQ(verdict.kind, c.kind) << c.rule << ": " << verdict.message;
        EXPECT_NE(verdict.message.find(c.message), std::string::npos)
            << c.rule << ": " << verdict.message;
    }
    // Folder c and its five subfolders make six. Cases that look in a folder again, as the two in
    // \WP do, must use what was read before.
    EXPECT_EQ(drives.folders_read, 6u) << "each folder once";
}

TEST_F(ProgramSearchTest, ABlankDriveOnATableOutsideEveryDriveSaysSo) {
    std::string reason;
    // D: maps folder d, but the table is c/menu.tbl, so a blank drive, which means the table's
    // own, has no letter to stand for.
    ASSERT_TRUE(dos::add_drive(drives.map, "D=" + dir.path("d"), reason)) << reason;
    const dos::Verdict verdict = look("", "\\GAMES", "DOOM.EXE");
    EXPECT_EQ(verdict.kind, dos::Verdict::WILL_NOT_RUN);
    EXPECT_EQ(verdict.message,
              "\\GAMES\\DOOM.EXE: the drive is blank, and the table's own drive is not known (no "
              "drive given holds the table)");
}

TEST_F(ProgramSearchTest, EachLineFormOfADosboxConfiguration) {
    // The current folder belongs to the whole process, so it is kept here and put back at the end.
    // The loop uses EXPECT, not ASSERT, so a failed case does not return before that.
    const std::string here = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);  // relative mounts are from the current folder
    const std::string c = dir.path("c"), d = dir.path("d");
    // Folder d is mostly the wrong answer: a mount taken from a comment, or a second mount
    // replacing the first, would give d. After "mount -u c" the letter is free again, so there d
    // is right.
    const struct {
        const char* form;
        std::string autoexec;
        std::string c_drive;  // what C: is, or empty for none
    } cases[] = {
        {"mount", "mount c " + c, c},
        {"upper case, options after", "MOUNT C " + c + " -freesize 100", c},
        {"@, a colon, options before", "@mount -t dir c: " + c, c},
        {"a quoted path", "mount c \"" + c + "\"", c},
        {"the first mount of a letter wins", "mount c " + c + "\nmount c " + d, c},
        {"a relative folder from the current folder", "mount c c", c},
        {"an unmount", "mount c " + c + "\nmount -u c\nmount c " + d, d},
        {"a comment", "# mount c " + d + "\nrem mount c " + d + "\nmount c " + c, c},
    };
    for (const auto& cs : cases) {
        const std::string config = dir.path("dosbox.conf");
        // Another section comes first, so the reader has to get past it to the mount lines.
        write_file(config, "[sdl]\nfullscreen=false\n[autoexec]\n" + cs.autoexec + "\n");
        // A fresh map for each case: the first mount of a letter wins, so a C: left from the case
        // before would hide the new one.
        dos::DriveMap map;
        std::string reason;
        const bool read = dos::add_dosbox_drives(map, config, reason);
        EXPECT_TRUE(read) << cs.form << ": " << reason;
        const auto found = map.drives.find('C');
        EXPECT_EQ(found == map.drives.end() ? "" : found->second.path, cs.c_drive) << cs.form;
    }
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

TEST_F(ProgramSearchTest, AConfigurationThatGivesNoDriveSaysWhatIsWrongWithIt) {
    const struct {
        const char* what;
        std::string text;  // empty: the configuration is the folder itself
        const char* said;
    } cases[] = {
        {"no mount line", "[autoexec]\necho hello\n", "mounts no drive"},
        {"a missing folder", "[autoexec]\nmount c /nonexistent/x\n",
         "drive C: /nonexistent/x does not exist"},
        {"a directory given as the file", "", "is a directory"},
        {"a loop of symbolic links", "loop", "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        // Folder c is the configuration unless the text says otherwise; "loop" asks for a link and
        // is not written to a file.
        std::string config = dir.path("c");
        if (c.text == "loop") {
            // The link's target is its own name, looked up in the folder the link lies in, so
            // following it never ends and the open fails.
            config = dir.path("loop.conf");
            ::symlink("loop.conf", config.c_str());
        } else if (!c.text.empty()) {
            config = dir.path("dosbox.conf");
            write_file(config, c.text);
        }
        dos::DriveMap map;
        std::string reason;
        EXPECT_FALSE(dos::add_dosbox_drives(map, config, reason)) << c.what;
        EXPECT_NE(reason.find(c.said), std::string::npos) << c.what << ": " << reason;
    }
}

TEST_F(ProgramSearchTest, DosboxHasItsOwnDriveZ) {
    const std::string config = dir.path("dosbox.conf");
    write_file(config, "[autoexec]\nmount c " + dir.path("c") + "\nkeyb gr 850\n");
    std::string reason;
    // The drives go into the fixture's own map because look searches there.
    ASSERT_TRUE(dos::add_dosbox_drives(drives.map, config, reason)) << reason;
    EXPECT_EQ(drives.map.codepage, 850) << "from the keyb line";
    // No line mounts Z: and the tree holds neither program, so these verdicts come from what the
    // search itself knows of that drive. A name it does not know, NOPE.COM, is still refused.
    EXPECT_EQ(look("Z", "\\", "COMMAND.COM").kind, dos::Verdict::RUNS);
    EXPECT_EQ(look("Z", "", "MOUNT").kind, dos::Verdict::RUNS);
    EXPECT_EQ(look("Z", "\\", "NOPE.COM").kind, dos::Verdict::WILL_NOT_RUN);
}

}  // namespace
