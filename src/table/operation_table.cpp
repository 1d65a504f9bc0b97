#include "table/operation_table.h"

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

constexpr std::array<BuiltInRow, 4> BUILT_IN_ROWS{{
    {'F', 'P', "Database", "\\ZDB", "ZDB.EXE", ""},
    {'C', ' ', "Spreadsheet", "\\ZSS", "ZSS.EXE", ""},
    {'T', ' ', "Word Processing", "\\ZWP", "ZWPROC.EXE", "?Document_name"},
    {'D', ' ', "DOS COMMAND", "", "COMMAND.COM", "?DOS_command"},
}};

}  // namespace

OperationTable built_in_table() {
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

OperationTable operation_table = built_in_table();

void restore_built_in_table() {
    operation_table = built_in_table();
}

}  // namespace table
