// The operation table of the menu shell: title, colors and up to 20 operations held as seven
// parallel columns. One table per run, read and written directly by every subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace table {

constexpr int MAX_OPERATIONS = 20;
constexpr int TITLE_WIDTH = 80;
constexpr int DESCRIPTION_WIDTH = 40;
constexpr int DRIVE_WIDTH = 2;
constexpr int PATH_WIDTH = 40;
constexpr int PROGRAM_WIDTH = 12;
constexpr int PARAMETERS_WIDTH = 60;

template <int WIDTH>
using TextCell = std::array<char, static_cast<std::size_t>(WIDTH) + 1>;

template <int WIDTH>
using TextColumn = std::array<TextCell<WIDTH>, static_cast<std::size_t>(MAX_OPERATIONS)>;

struct OperationTable {
    TextCell<TITLE_WIDTH> title;
    int16_t foreground;
    int16_t background;
    int16_t count;
    std::array<uint16_t, static_cast<std::size_t>(MAX_OPERATIONS)> keys;
    std::array<uint8_t, static_cast<std::size_t>(MAX_OPERATIONS)> pause_flags;
    TextColumn<DESCRIPTION_WIDTH> descriptions;
    TextColumn<DRIVE_WIDTH> drives;
    TextColumn<PATH_WIDTH> paths;
    TextColumn<PROGRAM_WIDTH> programs;
    TextColumn<PARAMETERS_WIDTH> parameters;
};

// The seven columns in file order, each with its name: code that treats every column alike
// (inserting a row, comparing two tables) goes through this one list. With several tables,
// visit gets the same column of each.
template <typename Visit, typename... Tables>
void for_each_column(Visit visit, Tables&... t) {
    visit("key", t.keys...);
    visit("pause flag", t.pause_flags...);
    visit("description", t.descriptions...);
    visit("drive", t.drives...);
    visit("path", t.paths...);
    visit("program", t.programs...);
    visit("parameters", t.parameters...);
}

OperationTable built_in_table();

// What first tells two tables apart (title, colors, count, or a cell of a row in use), or
// empty when they hold the same contents. Rows past count do not count.
std::string first_difference(const OperationTable& a, const OperationTable& b);

}  // namespace table
