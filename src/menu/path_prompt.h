// A host path typed on the prompt row (W): a line of any length in a window of the row, scrolled
// so that the cursor is always in view. It is a path, not a DOS form field: nothing pads it, no
// key wraps from its start to its end, and what is not typed is not part of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace menu {

// Asks on the prompt row behind the label, the path given to start with and the cursor at its
// end; the path typed (UTF-8), or nothing after Esc.
std::optional<std::string> ask_path(std::string_view label, std::string_view given);

}  // namespace menu
