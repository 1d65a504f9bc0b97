/*
 * Looks up table files in a scratch tree where work is the current directory and bin stands for
 * the program's own directory. Names are resolved against the process-wide current directory, so
 * the fixture switches to work before each test and goes back afterwards. Most tests ask
 * table_location for the chosen path; the case-folding test calls find_table, which also reports
 * the names it could not choose between.
 */
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program/table_location.h"
#include "support.h"

namespace {

using program::table_location;

class TableLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::create_directory(dir.path("work"));
        std::filesystem::create_directory(dir.path("bin"));
        std::filesystem::current_path(dir.path("work"));
    }
    // Runs before the members are destroyed, so the process has left work by the time dir goes
    // away.
    void TearDown() override { std::filesystem::current_path(previous); }
    testing_support::ScratchDirectory dir;
    std::filesystem::path previous;
};

// Needs a file system that tells case apart: TAVELO.TBL and tavelo.tbl must be able to stand side
// by side.
TEST_F(TableLocationTest, DosNamesKnowNoCase) {
    const struct {
        const char* what;
        std::vector<std::string> files;  // under the scratch directory
        std::optional<std::string> argument;
        std::string path;
        std::vector<std::string> alike;
    } cases[] = {
        {"upper case here", {"work/TAVELO.TBL"}, std::nullopt, "TAVELO.TBL", {}},
        {"the exact name wins",
         {"work/TAVELO.TBL", "work/tavelo.tbl"},
         std::nullopt,
         "tavelo.tbl",
         {}},
        {"mixed case beside the program", {"bin/Tavelo.Tbl"}, std::nullopt, "BIN/Tavelo.Tbl", {}},
        {"an argument in another case", {"work/MENU.TBL"}, "menu.tbl", "MENU.TBL", {}},
        {"in a folder", {"work/sub/MENU.TBL"}, "sub/menu.tbl", "sub/MENU.TBL", {}},
        {"several: none guessed",
         {"work/MENU.TBL", "work/Menu.tbl"},
         "menu.tbl",
         "menu.tbl",
         {"MENU.TBL", "Menu.tbl"}},
        {"a new table keeps its name", {"work/other.tbl"}, "New.Tbl", "New.Tbl", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"work", "bin"}) {
            // Both folders are emptied so that one case's files cannot match in the next. This
            // also removes the directory the process stands in, and a new one of the same name
            // does not take its place by itself.
            std::filesystem::remove_all(dir.path(folder));
            std::filesystem::create_directories(dir.path(folder) + "/sub");
        }
        std::filesystem::current_path(dir.path("work"));  // the new one
        for (const std::string& file : c.files) testing_support::write_file(dir.path(file), "");
        const program::Location found =
            program::find_table(c.argument, dir.path("bin/tavelo-edit"));
        std::string expected = c.path;
        // The scratch path is known only at run time, so the cases write BIN/ for it: substr(4)
        // turns BIN/Tavelo.Tbl into the bin path followed by Tavelo.Tbl.
        if (expected.starts_with("BIN/")) expected = dir.path("bin/") + expected.substr(4);
        EXPECT_EQ(found.path, expected);
        // The comparison is ordered: MENU.TBL has to come before Menu.tbl, whichever the directory
        // listing gives first.
        EXPECT_EQ(found.alike, c.alike);
    }
}

TEST_F(TableLocationTest, AnArgumentIsTakenWhole) {
    for (std::size_t length : {1u, 70u, 300u}) {
        // The closing z differs from the filling, so a name cut short at any length would show.
        const std::string argument = std::string(length - 1, 'a') + "z";
        EXPECT_EQ(table_location(argument, "/usr/bin/tavelo-edit"), argument);
    }
    EXPECT_EQ(table_location("-", "/x/tavelo-edit"), "-");
}

TEST_F(TableLocationTest, TheCurrentDirectoryComesBeforeTheProgramsDirectory) {
    testing_support::write_file(dir.path("bin/tavelo.tbl"), "");
    testing_support::write_file(dir.path("work/tavelo.tbl"), "");
    EXPECT_EQ(table_location(std::nullopt, dir.path("bin/tavelo-edit")), "tavelo.tbl");
}

TEST_F(TableLocationTest, WithoutOneHereATableBesideTheProgramIsUsedOnlyWhenItExists) {
    // A new table is made in the current directory, never beside an installed program.
    EXPECT_EQ(table_location(std::nullopt, dir.path("bin/tavelo-edit")), "tavelo.tbl");
    // With an empty program path there is no second directory to look in, and the plain name
    // remains.
    EXPECT_EQ(table_location(std::nullopt, ""), "tavelo.tbl");
    testing_support::write_file(dir.path("bin/tavelo.tbl"), "");
    EXPECT_EQ(table_location(std::nullopt, dir.path("bin/tavelo-edit")),
              dir.path("bin/tavelo.tbl"));
}

TEST_F(TableLocationTest, ADanglingLinkInTheCurrentDirectoryCountsAsPresent) {
    // A check that follows the link would report no file here; the link itself has to count.
    std::filesystem::create_symlink("nowhere", dir.path("work/tavelo.tbl"));
    EXPECT_EQ(table_location(std::nullopt, dir.path("bin/tavelo-edit")), "tavelo.tbl");
}

TEST(OwnProgramPath, IsTheRunningExecutable) {
    const std::string path = program::own_program_path();
    // Tied to the name of the test executable: renaming it means changing this string.
    EXPECT_EQ(std::filesystem::path(path).filename(), "unit_tests");
}

}  // namespace
