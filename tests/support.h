// Shared test support: a fixture that gives every test a fresh run, a scratch directory, and
// the screen model read back as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The built-in table as save_table writes it.
constexpr std::string_view BUILT_IN_FILE =
    "15,0,0,TAVELO\r\n"
    "F,P,Database,,\\ZDB,ZDB.EXE,\r\n"
    "C, ,Spreadsheet,,\\ZSS,ZSS.EXE,\r\n"
    "T, ,Word Processing,,\\ZWP,ZWPROC.EXE,?Document_name\r\n"
    "D, ,DOS COMMAND,,,COMMAND.COM,?DOS_command\r\n";

// Puts every subsystem's module state back to how a run starts.
void reset_run_state();

// The table holds count rows with keys A, B, C... and descriptions "Operation N".
void set_rows(int count);

// A whole run over these keys through the scripted backend: start, load, the command loop and
// the closing screen. Every key must be used.
void run_session(const std::vector<int16_t>& keys);

// The same over the script already queued (keys and clicks).
void run_scripted_session();

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_run_state(); }
};

// A directory under /tmp removed with everything in it at the end of the test.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path(std::string_view name = "") const;

  private:
    std::string root_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

// The screen rows from..to (1-based), as UTF-8 text with a line feed after each.
std::string screen_rows(int from, int to, int first_column = 1, int last_column = 80);

// The rows from..to with their trailing blanks removed: a test can show the screen it expects.
std::string screen_picture(int from, int to);

// screen_picture of the screen as it stood at the given key read of the script.
std::string screen_picture_at(std::size_t read, int from, int to);

// Columns first to last of a row as the screen stood at the given key read of the script.
std::string row_text_at(std::size_t read, int row, int first, int last);

// The attribute of every cell in a region is this one.
::testing::AssertionResult region_has_attribute(int top, int left, int bottom, int right,
                                                unsigned attribute);

}  // namespace testing_support
