/*
 * Runs the whole editor under a key script, prepares tables and files, and turns the screen model
 * into text that a test can compare. The state is module-wide: reset_run_state puts it back, a
 * session changes it, and the screen readers look at console::screen as the session left it. The
 * readers that take a read number put the screen recorded at that read in its place for the length
 * of one call.
 */
#include "support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/frames.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/menu_state.h"
#include "program/command_loop.h"
#include "program/program_state.h"
#include "program/start_notices.h"
#include "scripted_backend.h"
#include "table/file_calls.h"
#include "table/table_file.h"
#include "table/table_state.h"
#include "table/text.h"

namespace testing_support {

void reset_run_state() {
    table::reset_table_state();
    console::console_state = {};
    form::form_state = {};
    menu::menu_state = {};
    program::program_state = {};
}

void set_rows(int count) {
    auto& t = table::operation_table;
    t.count = static_cast<int16_t>(count);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        // Rows 0 to 25 get 'A' to 'Z'; row 26 goes on with '0', row 27 with '1'.
        t.keys[i] = static_cast<uint16_t>(i < 26 ? 'A' + i : '0' + i - 26);
        t.pause_flags[i] = ' ';
        const std::string description = "Operation " + std::to_string(i);
        table::copy_bounded(t.descriptions[i].data(), description, table::DESCRIPTION_WIDTH);
    }
}

void run_session(const std::vector<int16_t>& keys) {
    console::use_script({});
    // Added one at a time, because add_keys takes an initializer list, which cannot be made from a
    // vector at run time.
    for (int16_t key : keys) console::add_keys({key});
    run_scripted_session();
}

void run_scripted_session() {
    program::start_editor();
    // Without a chosen table the session runs on the rows already in memory.
    if (table::table_chosen()) program::load_table_file();
    program::run_command_loop();
    program::show_exit_screen();
    console::set_cursor_shape(console::CURSOR_NORMAL);
    // Catches a script that is too long. One that is too short shows earlier, as ScriptExhausted
    // thrown by the read that finds no key.
    EXPECT_EQ(console::keys_left(), 0u) << "the run ended before its last key";
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelo-test-XXXXXX").string();
    // mkdtemp writes the final name over the six X in place, so the pattern must be writable, and
    // root_ can take it only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // A directory without owner permissions cannot be emptied, so they are added back before the
    // removal. Errors go into a variable because a destructor must not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDirectory::path(std::string_view name) const {
    // An empty name gives the directory itself, with no slash behind it.
    return name.empty() ? root_ : root_ + "/" + std::string(name);
}

// A file that cannot be opened gives an empty string, just as an empty file does. Binary mode
// keeps line ends as they are on disk.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string screen_rows(int from, int to, int first_column, int last_column) {
    std::string out;
    for (int row = from; row <= to; ++row) {
        out += console::row_text(row, first_column, last_column) + "\n";
    }
    return out;
}

// A row of blanks becomes a lone line feed, so the text still has one line for each row asked for.
std::string screen_picture(int from, int to) {
    std::string out;
    for (int row = from; row <= to; ++row) {
        std::string line = console::row_text(row);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string screen_picture_at(std::size_t read, int from, int to) {
    const console::Screen now = console::screen;
    // at() throws for a read that did not take place, and does so before the current screen is
    // changed.
    console::screen = console::screens_at_reads().at(read);
    std::string picture = screen_picture(from, to);
    console::screen = now;
    return picture;
}

std::string row_text_at(std::size_t read, int row, int first, int last) {
    const console::Screen now = console::screen;
    console::screen = console::screens_at_reads().at(read);
    std::string text = console::row_text(row, first, last);
    console::screen = now;
    return text;
}

::testing::AssertionResult region_has_attribute(int top, int left, int bottom, int right,
                                                unsigned attribute) {
    // Goes row by row and stops at the first cell that differs, which the failure message names.
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const unsigned found = console::cell_at(row, column).attribute;
            if (found != attribute) {
                char message[80];
                std::snprintf(message, sizeof message,
                              "cell %d,%d has attribute 0x%02X, not 0x%02X", row, column, found,
                              attribute);
                return ::testing::AssertionFailure() << message;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
