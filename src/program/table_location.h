// Which table file the run works on, settled once before anything is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace program {

constexpr std::string_view DEFAULT_TABLE_NAME = "tavelo.tbl";

// The argument when there is one; otherwise the default name in the current directory when a
// directory entry of that name exists; otherwise the default name in the directory of
// program_path (the executable's real path) when one exists there; otherwise the default name
// in the current directory, where a save then creates it.
std::string table_location(std::optional<std::string_view> argument, std::string_view program_path);

// The executable's real path, empty when the system does not tell.
std::string own_program_path();

// Sets the table path of the run from the command-line argument, if any.
void locate_table(std::optional<std::string_view> argument);

}  // namespace program
