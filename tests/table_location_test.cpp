#include <unistd.h>

#include <filesystem>
#include <string>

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
    void TearDown() override { std::filesystem::current_path(previous); }
    testing_support::ScratchDirectory dir;
    std::filesystem::path previous;
};

TEST_F(TableLocationTest, AnArgumentIsTakenWholeWithoutLookingAtTheDisk) {
    for (std::size_t length : {1u, 70u, 300u}) {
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
    EXPECT_EQ(table_location(std::nullopt, ""), "tavelo.tbl");
    testing_support::write_file(dir.path("bin/tavelo.tbl"), "");
    EXPECT_EQ(table_location(std::nullopt, dir.path("bin/tavelo-edit")),
              dir.path("bin/tavelo.tbl"));
}

TEST_F(TableLocationTest, ADanglingLinkInTheCurrentDirectoryCountsAsPresent) {
    std::filesystem::create_symlink("nowhere", dir.path("work/tavelo.tbl"));
    EXPECT_EQ(table_location(std::nullopt, dir.path("bin/tavelo-edit")), "tavelo.tbl");
}

TEST(OwnProgramPath, IsTheRunningExecutable) {
    const std::string path = program::own_program_path();
    EXPECT_EQ(std::filesystem::path(path).filename(), "unit_tests");
}

}  // namespace
