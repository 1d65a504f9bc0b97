/*
 * Supplies the table of four operations that is compiled in, and tells where two tables first
 * differ. The built-in rows are spread over the parallel columns of a zeroed table. The comparison
 * checks title, colors and count before it walks the columns through for_each_column.
 */
#include "table/operation_table.h"

#include <cstring>
#include <type_traits>

#include "table/text.h"

namespace table {

namespace {

struct BuiltInRow {
    char key;
    char pause;
    const char* description;
    const char* path;
    const char* program;
    const char* parameters;
};

constexpr auto BUILT_IN_ROWS = std::to_array<BuiltInRow>({
    {'F', 'P', "Database", "\\ZDB", "ZDB.EXE", ""},
    {'C', ' ', "Spreadsheet", "\\ZSS", "ZSS.EXE", ""},
    {'T', ' ', "Word Processing", "\\ZWP", "ZWPROC.EXE", "?Document_name"},
    {'D', ' ', "DOS COMMAND", "", "COMMAND.COM", "?DOS_command"},
});

// Numbers compare by value, text only up to its terminator, so bytes left behind a shorter text
// make no difference.
template <typename Cell>
bool same_cell(const Cell& a, const Cell& b) {
    if constexpr (std::is_integral_v<Cell>) {
        return a == b;
    } else {
        return std::strcmp(a.data(), b.data()) == 0;
    }
}

}  // namespace

OperationTable built_in_table() {
    // The zeroing matters: no row below names a drive, and the rows from 4 on are not written at
    // all.
    OperationTable built_in{};
    copy_bounded(built_in.title, "TAVELO");
    built_in.foreground = 15;
    built_in.background = 0;
    built_in.count = static_cast<int16_t>(BUILT_IN_ROWS.size());
    for (std::size_t i = 0; i < BUILT_IN_ROWS.size(); ++i) {
        const BuiltInRow& row = BUILT_IN_ROWS[i];
        built_in.keys[i] = static_cast<uint16_t>(row.key);
        built_in.pause_flags[i] = static_cast<uint8_t>(row.pause);
        copy_bounded(built_in.descriptions[i], row.description);
        copy_bounded(built_in.paths[i], row.path);
        copy_bounded(built_in.programs[i], row.program);
        copy_bounded(built_in.parameters[i], row.parameters);
    }
    return built_in;
}

std::string first_difference(const OperationTable& a, const OperationTable& b) {
    if (std::strcmp(a.title.data(), b.title.data()) != 0) return "title";
    if (a.foreground != b.foreground || a.background != b.background) return "colors";
    if (a.count != b.count) return "count";
    std::string found;
    const auto rows = static_cast<std::size_t>(a.count);
    auto compare = [&](std::string_view name, const auto& first, const auto& second) {
        // Columns come before rows: a key that differs in row 3 is reported ahead of a description
        // that differs in row 0. Once found is set, the later columns are visited without
        // comparing.
        for (std::size_t row = 0; row < rows && found.empty(); ++row) {
            if (!same_cell(first[row], second[row])) {
                found = std::string(name) + " of row " + std::to_string(row);
            }
        }
    };
    for_each_column(compare, a, b);
    return found;
}

}  // namespace table
