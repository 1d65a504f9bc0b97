// The host programs the editor starts (mtools, DOSBox), found on PATH once: a start then costs
// one exec, not one for each folder of PATH.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The program's path in the first folder of PATH that has it executable, or empty.
std::string program_on_path(std::string_view name);

}  // namespace dos
