// What a change does to the table file, as a unified diff of its lines: each line through the
// code page in UTF-8, its line end shown where it is not the CR LF the editor writes.
#pragma once

#include <string>
#include <string_view>

namespace program {

// The diff from old_bytes to new_bytes, headed by the names; empty when they are the same.
std::string unified_diff(std::string_view old_bytes, std::string_view new_bytes,
                         const std::string& old_name, const std::string& new_name);

}  // namespace program
