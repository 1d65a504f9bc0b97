/*
 * Turns a table row into the form's seven texts and back, and shifts whole rows. values_of_row and
 * store_values are a pair: what one shows for a flag or a key, the other must be able to store
 * again without changing the row's meaning. A row is spread over parallel columns, so open_row,
 * close_row and move_row go through for_each_column to keep the cells of one row at the same
 * index. None of them checks the row or the room left in the table; the caller does that first.
 */
#include "menu/edits.h"

#include "table/column_operations.h"
#include "table/text.h"

namespace menu {

std::string field_ranges(const OperationField& field, bool code_page_set) {
    std::string ranges(field.ranges);
    if (field.code_page_letters && code_page_set) ranges += CODE_PAGE_LETTERS;
    return ranges;
}

// The bytes are compared unsigned, or those from 128 up would count as negative where char is
// signed and the range 80 to FE hex would fail. A last character without a partner is ignored.
bool in_ranges(std::string_view ranges, uint8_t byte) {
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2) {
        if (static_cast<uint8_t>(ranges[i]) <= byte && byte <= static_cast<uint8_t>(ranges[i + 1]))
            return true;
    }
    return false;
}

// In Slot order: all blank but the drive, C, and the pause answer, Y.
OperationValues new_operation_values() {
    return {" ", " ", "C", " ", " ", " ", "Y"};
}

OperationValues values_of_row(const table::OperationTable& t, int row) {
    const auto at = static_cast<std::size_t>(row);
    const char key = static_cast<char>(t.keys[at] & 0xFF);
    const uint8_t pause = t.pause_flags[at];
    // An empty flag does not pause, as a blank does not: both show as a blank field.
    const bool pauses = pause != ' ' && pause != '\0' && pause != ',';
    // An empty key gives an empty text, not a text of one NUL character. The other cells are read
    // up to their NUL, so each must have one.
    return {key == '\0' ? std::string() : std::string(1, key),
            t.descriptions[at].data(),
            t.drives[at].data(),
            t.paths[at].data(),
            t.programs[at].data(),
            t.parameters[at].data(),
            pauses ? "Y" : " "};
}

// Takes the values by value because it trims them in place. An empty key or pause text counts as a
// blank.
void store_values(table::OperationTable& t, int row, OperationValues values,
                  const dos::CaseTable& letters) {
    const auto at = static_cast<std::size_t>(row);
    const char key = values[KEY].empty() ? ' ' : values[KEY][0];
    const char pause = values[PAUSE].empty() ? ' ' : values[PAUSE][0];
    t.keys[at] = static_cast<uint8_t>(dos::upper(key, letters));
    // A row that did not pause and is left so keeps its flag as it was: an empty pause field
    // stays empty.
    const uint8_t old = t.pause_flags[at];
    const bool kept = old == ',' || old == '\0';
    // Y always stores P. Otherwise a comma or NUL stays as it was, and anything else becomes a
    // blank: P answered with N gives a blank, a comma answered with N stays a comma.
    t.pause_flags[at] = table::to_upper(pause) == 'Y' ? 'P' : kept ? old : ' ';
    // The drive is left out, since trimming would empty a blank one.
    for (Slot slot : {DESCRIPTION, PATH, PROGRAM, PARAMETERS}) {
        std::string& text = values[slot];
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    table::copy_bounded(t.descriptions[at], values[DESCRIPTION]);
    table::copy_bounded(t.drives[at], values[DRIVE]);  // a blank drive stays one blank
    table::copy_bounded(t.paths[at], values[PATH]);
    table::copy_bounded(t.programs[at], values[PROGRAM]);
    table::copy_bounded(t.parameters[at], values[PARAMETERS]);
}

// Every column shifts before count grows, so the cells of a row stay together; at may equal count
// to add a row at the end.
void open_row(table::OperationTable& t, int at) {
    table::for_each_column([at](std::string_view, auto& column) { table::insert_cell(column, at); },
                           t);
    ++t.count;
}

void close_row(table::OperationTable& t, int row) {
    table::for_each_column(
        [row](std::string_view, auto& column) { table::delete_cell(column, row); }, t);
    --t.count;
}

// The count does not change, and to is handed to move_cell as it is for every column.
void move_row(table::OperationTable& t, int from, int to) {
    table::for_each_column(
        [from, to](std::string_view, auto& column) { table::move_cell(column, from, to); }, t);
}

}  // namespace menu
