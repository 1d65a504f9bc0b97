/*
 * Turns two versions of a table's bytes into unified diff text for display. table::line_diff
 * splits and compares them, then each line is converted by itself and appended below the two name
 * lines. The glyphs of the run's console state must be set first.
 */
#include "program/table_diff.h"

#include <array>

#include "console/screen.h"
#include "console/screen_text.h"
#include "table/line_diff.h"
#include "table/text.h"

namespace program {

namespace {

// The line through the code page, its end shown where it is not CR LF.
std::string shown(const table::DiffLine& line) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ENDS{
        {{"\r\n", ""}, {"\n", " [LF]"}, {"\r", " [CR]"}, {"\n\r", " [LF CR]"}}};
    if (line.kind == '@') return line.text + "\n";
    std::string text(1, line.kind);
    const console::Glyphs& glyphs = *console::console_state.glyphs;
    for (const char c : line.text) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned copy is the index: a plain char of 0x80 or more could be negative.
        text += byte < 0x20 || byte == 0x7F ? table::escaped(std::string_view(&c, 1))
                                            : console::utf8_of(glyphs.unicode[byte]);
    }
    // Stays when no entry of ENDS equals the whole end, as for a last line without one.
    std::string_view end = " [no line end]";
    for (const auto& [bytes, mark] : ENDS) {
        if (line.end == bytes) end = mark;
    }
    return text + std::string(end) + "\n";
}

}  // namespace

std::string unified_diff(std::string_view old_bytes, std::string_view new_bytes,
                         const std::string& old_name, const std::string& new_name) {
    const std::vector<table::DiffLine> lines = table::line_diff(old_bytes, new_bytes);
    if (lines.empty()) return {};
    std::string out = "--- " + old_name + "\n+++ " + new_name + "\n";
    for (const table::DiffLine& line : lines) out += shown(line);
    return out;
}

}  // namespace program
