// DOS names: which names are 8.3 names, and what DOSBox shows for a host folder's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/batch_lines.h"
#include "dos/drives.h"
#include "dos/names.h"

namespace {

// A legal name has one to eight characters and, after a single dot, up to three more. Lower case,
// blanks, '+', ';' and control bytes are refused, while the byte 0x82 passes. A device name is
// refused even with an extension, as in NUL.TXT, but COM5 counts as an ordinary name.
TEST(DosNames, EightThreeNames) {
    const struct {
        const char* name;
        bool legal;
    } cases[] = {
        {"GAME.EXE", true},     {"A", true},
        {"NAME1234.ABC", true}, {"$~!#%&-{}@`'().X", false},  // a second dot
        {"$~!#%&-{.}@`", true}, {"\x82X.COM", true},
        {"game.exe", false},    {"NAME12345.EXE", false},
        {"NAME.EXEC", false},   {".EXE", false},
        {"A B.EXE", false},     {"A+B.EXE", false},
        {"A;B", false},         {"CON", false},
        {"NUL.TXT", false},     {"COM1", false},
        {"LPT3.X", false},      {"COM5", true},
        {"A\x07.EXE", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::is_8_3_name(c.name), c.legal) << c.name;
}

// An alias keeps up to six characters of the name, then adds ~ and a number, so two names that
// both begin with LONGFI get ~1 and ~2. Only the last dot starts the extension: a.b.c.txt becomes
// ABC~1.TXT. Names that differ only in case collide once in upper case, and the later one gets the
// alias.
TEST(DosNames, AFolderAsDosboxShowsItInTheOrderTheFolderGivesItsNames) {
    const struct {
        const char* what;
        std::vector<std::string> host;  // in the folder's own order
        std::vector<std::string> shown;
    } cases[] = {
        {"8.3 names in upper case", {"Doom.exe", "WP.COM"}, {"DOOM.EXE", "WP.COM"}},
        {"long names get ~N in the folder's order",
         {"longfilename.exe", "longfilenamf.exe"},
         {"LONGFI~1.EXE", "LONGFI~2.EXE"}},
        {"blanks and dots leave the alias",
         {"My Prog.com", "a.b.c.txt"},
         {"MYPROG~1.COM", "ABC~1.TXT"}},
        {"the first of two spellings keeps the name",
         {"Game.EXE", "GAME.exe"},
         {"GAME.EXE", "GAME~1.EXE"}},
        {"whichever comes first", {"GAME.exe", "Game.EXE"}, {"GAME.EXE", "GAME~1.EXE"}},
        {". and .. are no entries", {".", "..", "X"}, {"X"}},
        {"a name without extension", {"readme"}, {"README"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> shown;
        // The entries are compared in order, because the numbering depends on which name the
        // folder gives first.
        for (const dos::DosEntry& entry : dos::as_dos_sees(c.host)) shown.push_back(entry.dos);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST(DosNames, CaseAndFreshNames) {
    EXPECT_TRUE(dos::same_ignoring_case("Tavelo.TBL", "tavelo.tbl"));
    EXPECT_FALSE(dos::same_ignoring_case("tavelo.tbl", "tavelo.tb"));
    EXPECT_EQ(dos::upper_case("a\x82z"), "A\x82Z") << "without a code page only a to z change";
    // TAV takes three of the eight characters, so at most five are left to tell one number from
    // the next.
    const std::string fresh = dos::fresh_short_name(12345, "NEW");
    EXPECT_TRUE(dos::is_8_3_name(fresh)) << fresh;
    EXPECT_TRUE(fresh.starts_with("TAV") && fresh.ends_with(".NEW")) << fresh;
    EXPECT_NE(fresh, dos::fresh_short_name(12346, "NEW"));
}

// CR LF counts as one line end, and so does either byte alone. An empty line in the middle is
// kept, but a line end at the very end adds no further line. The byte 0x1A ends the text, even
// within a line. Quotes hold a word with blanks together and are dropped from it.
TEST(BatchLines, LinesEndAnyWayAndAtTheEndOfFileMark) {
    EXPECT_EQ(dos::batch_lines("A\r\nB\nC\rD"), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(dos::batch_lines("PATH C:\\X\x1AREST"), (std::vector<std::string>{"PATH C:\\X"}));
    EXPECT_EQ(dos::batch_lines("A\r\n\r\nB\r\n"), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(dos::words_of("mount c \"My Games\" -t dir"),
              (std::vector<std::string>{"mount", "c", "My Games", "-t", "dir"}));
}

// The function returns whether the line sets the path and, if so, changes its second argument in
// place. A redirection is cut off the value, and a lone semicolon empties the path.
TEST(BatchLines, WhatEachLineFormDoesToPath) {
    const struct {
        const char* line;
        bool sets;
        const char* path;  // with C:\OLD before
    } cases[] = {
        {"PATH C:\\DOS;C:\\UTILS", true, "C:\\DOS;C:\\UTILS"},
        {"path=c:\\dos", true, "c:\\dos"},
        {"PATH = C:\\DOS", true, "C:\\DOS"},
        {"@PATH C:\\DOS", true, "C:\\DOS"},
        {"SET PATH=C:\\DOS", true, "C:\\DOS"},
        {"set path=%PATH%;C:\\NEW", true, "C:\\OLD;C:\\NEW"},
        {"PATH C:\\DOS > NUL", true, "C:\\DOS"},
        {"PATH ;", true, ""},
        {"SET PATH = C:\\DOS", false, "C:\\OLD"},  // the variable "PATH "
        {"PATH", false, "C:\\OLD"},                // shows the PATH
        {"PATHS C:\\DOS", false, "C:\\OLD"},
        {"ECHO PATH C:\\DOS", false, "C:\\OLD"},
    };
    for (const auto& c : cases) {
        // Set again for each case: %PATH% must expand to this value, and a line that sets nothing
        // must leave it as it is.
        std::string path = "C:\\OLD";
        EXPECT_EQ(dos::path_setting(c.line, path), c.sets) << c.line;
        EXPECT_EQ(path, c.path) << c.line;
    }
}

// Zero means that the line chooses no code page. A number alone is not enough: COLS=80 gives 0,
// and so does a command that is merely echoed.
TEST(BatchLines, WhatEachLineFormDoesToTheCodePage) {
    const struct {
        const char* line;
        int codepage;
    } cases[] = {
        {"KEYB GR,850", 850},
        {"keyb gr 850", 850},
        {"@KEYB RU,866,C:\\DOS\\KEYB.SYS", 866},
        {"MODE CON CP SELECT=852", 852},
        {"mode con cp select 737", 737},
        {"CHCP 850", 850},
        {"KEYB GR", 0},
        {"CHCP", 0},
        {"ECHO CHCP 850", 0},
        {"MODE CON COLS=80", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::codepage_setting(c.line), c.codepage) << c.line;
}

}  // namespace
