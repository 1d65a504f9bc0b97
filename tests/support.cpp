#include "support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/frames.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "console/scripted_backend.h"
#include "console/terminal.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/command_prompt.h"
#include "menu/menu_display.h"
#include "program/command_loop.h"
#include "table/file_calls.h"
#include "table/operation_table.h"
#include "table/table_file.h"
#include "table/text.h"

namespace testing_support {

void reset_run_state() {
    table::restore_built_in_table();
    table::table_path.clear();
    table::file_calls = table::system_file_calls();
    console::reset_screen();
    console::print_row = 0;
    console::print_column = 0;
    form::reset_field_buffers();
    form::reset_form_engine();
    form::field_rows.fill(0);
    form::field_columns.fill(0);
    for (auto& ranges : form::field_ranges) ranges.fill('\0');
    form::abort_requested = 0;
    form::work_buffer_allocator = form::allocate_work_buffer;
    menu::command_key = 0;
    menu::selected_index = 0;
    menu::menu_layout = {};
    console::escape_while_too_small = false;
}

void set_rows(int count) {
    auto& t = table::operation_table;
    t.count = static_cast<int16_t>(count);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        t.keys[i] = static_cast<uint16_t>(i < 26 ? 'A' + i : '0' + i - 26);
        t.pause_flags[i] = ' ';
        const std::string description = "Operation " + std::to_string(i);
        table::copy_bounded(t.descriptions[i].data(), description, table::DESCRIPTION_WIDTH);
    }
}

void run_session(const std::vector<int16_t>& keys) {
    console::use_script({});
    for (int16_t key : keys) console::add_keys({key});
    program::start_editor();
    if (!table::table_path.empty()) table::load_table();
    program::run_command_loop();
    program::show_exit_screen();
    console::set_cursor_shape(console::CURSOR_NORMAL);
    EXPECT_EQ(console::keys_left(), 0u) << "the run ended before its last key";
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDirectory::path(std::string_view name) const {
    return name.empty() ? root_ : root_ + "/" + std::string(name);
}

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
    console::screen = console::screens_at_reads().at(read);
    std::string picture = screen_picture(from, to);
    console::screen = now;
    return picture;
}

::testing::AssertionResult region_has_attribute(int top, int left, int bottom, int right,
                                                unsigned attribute) {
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
