// The operation table of the menu shell: title, colors and up to 20 operations held as seven
// parallel columns. One table per run, read and written directly by every subsystem.
#pragma once

#include <array>
#include <cstdint>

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

// The table the editor works on; starts as the built-in table of four operations.
extern OperationTable operation_table;

OperationTable built_in_table();

// Puts the built-in table back (start of a run, and between tests).
void restore_built_in_table();

}  // namespace table
