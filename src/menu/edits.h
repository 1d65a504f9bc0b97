// The changes the commands make to a table, with no screen: what the operation form, Delete,
// Move and Copy do once the user has said what, and what a script does without a terminal.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dos/names.h"
#include "table/operation_table.h"

namespace menu {

// The seven fields of the operation form, in the form's order: where each stands, how wide
// it is, which characters it takes, and its name for a script.
enum Slot { KEY, DESCRIPTION, DRIVE, PATH, PROGRAM, PARAMETERS, PAUSE };

struct OperationField {
    int label_row;
    std::string_view label;
    int width;
    std::string_view ranges;  // pairs of characters, low then high
    std::string_view name;    // as a script names it
    // With a code page set, the field takes its characters of bytes 128 to 254 too.
    bool code_page_letters = false;
};

// What a field takes besides its own ranges once a code page is set.
constexpr std::string_view CODE_PAGE_LETTERS = "\x80\xFE";

// Every printable character but the comma, which the table file cannot hold in these fields.
constexpr std::string_view NO_COMMA = " +-~";
constexpr std::string_view PRINTABLE = " ~";
constexpr std::string_view YES_OR_NO = "YYyyNNnn";

constexpr auto OPERATION_FIELDS = std::to_array<OperationField>({
    {4, "A 1-character Command for quick selection", 1, NO_COMMA, "key", true},
    {7, "A verbal description", 40, NO_COMMA, "description", true},
    {10, "Disk drive to switch to, before the operation (optional)", 1, "azAZ  ", "drive"},
    {13, "Path to switch to, before the operation (optional)", 40, NO_COMMA, "path", true},
    {16, "The program id or batch file id, example:  PGMNAME.EXE", 12, NO_COMMA, "program", true},
    {19, "The parameter line you would use, if doing operation from DOS (optional)", 60, PRINTABLE,
     "parameters", true},
    {22, "PAUSE after operation, before returning to Tavelo?", 1, YES_OR_NO, "pause"},
});

// What the field takes: its own ranges, and with a code page set its letters above 127.
std::string field_ranges(const OperationField& field, bool code_page_set);

// Whether a ranges string (pairs of low and high) takes the byte, as the form engine reads it.
bool in_ranges(std::string_view ranges, uint8_t byte);

// The texts of the seven fields, as the form holds them (the pause field Y or N).
using OperationValues = std::array<std::string, OPERATION_FIELDS.size()>;

// What a new operation's form shows.
OperationValues new_operation_values();

// The row's values as the Change form shows them: the pause flag Y unless it is a blank or
// empty.
OperationValues values_of_row(const table::OperationTable& t, int row);

// Stores the values into the row as the form stores them: the key upper-cased, the pause
// answer as P or a blank, the texts trimmed; a drive left blank stays one blank.
void store_values(table::OperationTable& t, int row, OperationValues values,
                  const dos::CaseTable& letters);

// A new empty row at, the rows from there on moving down; count grows by one.
void open_row(table::OperationTable& t, int at);

// The row taken out, the rows after it moving up; count falls by one.
void close_row(table::OperationTable& t, int row);

// The row taken out and put back at to, every column alike.
void move_row(table::OperationTable& t, int from, int to);

}  // namespace menu
