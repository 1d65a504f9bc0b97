#include <cerrno>
#include <cstdio>
#include <string>

#include "program/check_table.h"
#include "program/program_state.h"
#include "program/start_notices.h"
#include "support.h"
#include "table/table_state.h"

namespace {

class CheckTableTest : public testing_support::EditorTest {
  protected:
    testing_support::ScratchDirectory dir;
};

// A file that cannot be looked at is reported with the real reason, never as a directory.
TEST_F(CheckTableTest, AFailingLookAtTheFileGivesItsOwnReason) {
    const std::string path = dir.path("menu.tbl");
    testing_support::write_file(path, "15,0,0,T\r\n");
    table::file_calls.fstat = [](int, struct stat*) {
        errno = EIO;
        return -1;
    };
    testing::internal::CaptureStderr();
    table::use_table_file(path);
    const int status = program::check_table(table::table_store(), stdout);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(said, "tavelo-edit: cannot read " + path + ": Input/output error\n");
}

// A drive left blank is stored as one blank and written so; the reader takes the blank away.
// Such a file is the table the editor wrote: nothing to say, nothing that will change.
TEST_F(CheckTableTest, BlanksTheReaderRemovesAreNoFinding) {
    const std::string path = dir.path("menu.tbl");
    testing_support::write_file(path, "15,0,0,T  \r\nF,P,Database, ,\\DB,DB.EXE,  \r\n");
    table::use_table_file(path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = program::check_table(table::table_store(), stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    program::load_table_file();
    EXPECT_EQ(program::program_state.hidden_lines, 0);
}

}  // namespace
