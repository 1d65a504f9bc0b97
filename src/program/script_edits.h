// The edits of the command line: each value checked as the forms check what is typed (in the
// table's code page), then applied to a table in the order given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/names.h"
#include "menu/edits.h"
#include "program/command_line.h"
#include "table/operation_table.h"

namespace program {

// A row named by its command letter (the first row with it) or by #N, from 1.
struct RowName {
    std::string shown;  // as given
    int number = 0;     // 0 for a letter
    uint8_t letter = 0;
};

struct CheckedEdit {
    ScriptEdit::Kind kind = ScriptEdit::ADD;
    std::string shown;  // the option and its values, for messages
    // ADD, ENSURE: the row's values, and its pause field as the row gives it (P, blank, none).
    menu::OperationValues values{};
    std::string pause_field;
    int slot = -1;                 // SET: the field, its value in values
    RowName row;                   // DELETE, MOVE, SET
    int place = 0;                 // ADD, ENSURE: --at N; MOVE: --to N (0: none)
    std::optional<RowName> after;  // ADD, ENSURE: --after K
    std::string title;             // TITLE, in the table's bytes
    int foreground = 0;            // COLORS
    int background = 0;
    std::shared_ptr<const table::OperationTable> imported;  // IMPORT
};

// Every edit checked; each fault is one line in problems, and then none is to be applied.
std::vector<CheckedEdit> check_edits(const std::vector<ScriptEdit>& edits,
                                     std::vector<std::string>& problems);

// Applies the edits in order: the number that changed the table, or -1 with why the first
// that cannot be applied to this table cannot (no row of that letter, a 21st row).
int apply_edits(table::OperationTable& t, const std::vector<CheckedEdit>& edits,
                const dos::CaseTable& letters, std::string& problem);

// The row a command letter (the first row with it) or #N names, or -1.
int row_by_name(const table::OperationTable& t, std::string_view name,
                const dos::CaseTable& letters);

// The bytes of text (UTF-8) typed into a field of the operation form, or false with why not.
bool field_bytes(std::string_view text, const menu::OperationField& field, std::string& bytes,
                 std::string& problem);

// The same for the title field.
bool title_bytes(std::string_view text, std::string& bytes, std::string& problem);

// The colors the color screens would take, or why not.
std::string colors_problem(int foreground, int background);

// A row in the table file's own syntax (K,P,Description,D,\PATH,PROG.EXE,params) as the
// form's values, or false with why not.
bool row_values(std::string_view row, menu::OperationValues& values, std::string& pause_field,
                std::string& problem);

}  // namespace program
