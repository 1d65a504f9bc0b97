// What a change does to the table file's lines: the hunks of a unified diff (three lines of
// context, as diff -u makes them), each line as its bytes and its line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace table {

struct DiffLine {
    char kind = ' ';   // ' ' kept, '-' taken out, '+' put in, '@' a hunk's head
    std::string text;  // the line's bytes; for '@', "@@ -1,3 +1,4 @@"
    std::string end;   // the line end as the file has it: "\r\n", "\n", "\r", "\n\r" or none
};

// The hunks from old_bytes to new_bytes; none when they are the same.
std::vector<DiffLine> line_diff(std::string_view old_bytes, std::string_view new_bytes);

}  // namespace table
