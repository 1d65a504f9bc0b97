// What the command line asks for: a run on a table file, the help, the version, or a refusal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace program {

enum class Request { EDIT, HELP, VERSION, CHECK, PRINT, WRONG };

struct CommandLine {
    Request request = Request::EDIT;
    std::optional<std::string_view> table_argument;
    std::string wrong;  // the refused option
};

// Only the first argument counts (after --check or --print, the one after it); "-" alone is a
// file name.
CommandLine read_command_line(int argc, char** argv);

std::string usage_text();

}  // namespace program
