// Which table file the run works on, settled once before anything is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/command_line.h"

namespace program {

constexpr std::string_view DEFAULT_TABLE_NAME = "tavelo.tbl";

// Where the table is, and the spellings that left it open.
struct Location {
    std::string path;
    // An argument that does not exist, with several entries of its folder that differ from it
    // in letter case only: none is guessed, these are named.
    std::vector<std::string> alike;
};

// DOS names know no case. The argument when there is one, or else the one entry of its folder
// that differs from it in letter case only; otherwise tavelo.tbl in any spelling in the current
// directory (the lower-case name first), then in the directory of program_path (the
// executable's real path); otherwise tavelo.tbl in the current directory, where a save then
// creates it.
Location find_table(std::optional<std::string_view> argument, std::string_view program_path);

// find_table's path.
std::string table_location(std::optional<std::string_view> argument, std::string_view program_path);

// The executable's real path, empty when the system does not tell.
std::string own_program_path();

// The table the run works on, a file (argument, or found) or one inside the disk image of
// --image at argument; false with why when the image cannot be used.
bool choose_table(const CommandLine& line, std::optional<std::string_view> argument,
                  std::string& reason);

// Sets the table path of the run from the command-line argument, if any.
void locate_table(std::optional<std::string_view> argument);

}  // namespace program
