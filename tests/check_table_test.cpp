#include <cerrno>
#include <cstdio>
#include <string>

#include "program/check_table.h"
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

}  // namespace
