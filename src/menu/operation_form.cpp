/*
 * Edits one operation through seven form slots shared with the rest of the form code. Add, change
 * and copy fill the slots, run the form over them and store the slots in a table row; delete works
 * on the table directly. Add and copy open their new row only after the form is accepted, so
 * abandoning it leaves the table as it was. The row functions shift the columns but not the count,
 * which each caller adjusts itself.
 */
#include "menu/operation_form.h"

#include <array>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/command_prompt.h"
#include "menu/menu_display.h"
#include "table/column_operations.h"
#include "table/table_state.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

// Every printable character but the comma, which the table file cannot hold in these fields.
constexpr std::string_view NO_COMMA = " +-~";
// The comma is included here, unlike in NO_COMMA; the parameter line uses this range.
constexpr std::string_view PRINTABLE = " ~";

struct OperationField {
    int label_row;
    std::string_view label;
    int width;
    std::string_view ranges;
};

// The order is shared by OPERATION_FIELDS, NEW_OPERATION and the list in fill_slots_from_selected;
// a slot moved in one must move in all of them.
enum Slot { KEY, DESCRIPTION, DRIVE, PATH, PROGRAM, PARAMETERS, PAUSE };

constexpr auto OPERATION_FIELDS = std::to_array<OperationField>({
    {4, "A 1-character Command for quick selection", 1, NO_COMMA},
    {7, "A verbal description", 40, NO_COMMA},
    {10, "Disk drive to switch to, before the operation (optional)", 1, "azAZ  "},
    {13, "Path to switch to, before the operation (optional)", 40, NO_COMMA},
    {16, "The program id or batch file id, example:  PGMNAME.EXE", 12, NO_COMMA},
    {19, "The parameter line you would use, if doing operation from DOS (optional)", 60, PRINTABLE},
    {22, "PAUSE after operation, before returning to Tavelo?", 1, "YYyyNNnn"},
});

constexpr int FIELD_COLUMN = 3;
constexpr auto NEW_OPERATION = std::to_array<std::string_view>({" ", " ", "C", " ", " ", " ", "Y"});
constexpr std::string_view ADD_QUESTION = "Add (A)bove or (B)elow ";
// Fixed to suit the centered question, so a change in the length of ADD_QUESTION needs this column
// changed too.
constexpr int ADD_ANSWER_COLUMN = 53;
constexpr std::string_view ADD_MARKER = "\xCD\x10";

// Points into the form's own buffer, so trimming through it changes the slot itself.
char* slot_text(Slot slot) {
    return form::field_buffers[slot].data();
}

void fill_slots(const std::array<std::string_view, 7>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        table::copy_bounded(form::field_buffers[i], values[i]);
}

// Goes through every column, because the values of one operation are tied together by nothing but
// their common index.
void open_row(int row) {
    table::for_each_column(
        [row](std::string_view, auto& column) { table::insert_cell(column, row); },
        table::operation_table);
}

void close_row(int row) {
    table::for_each_column(
        [row](std::string_view, auto& column) { table::delete_cell(column, row); },
        table::operation_table);
}

// Above or below the selected operation; -1 when the question was abandoned.
int ask_insertion_row() {
    // An empty table has no row to stand above or below, so the first operation goes to row 0
    // without a question.
    if (table::operation_table.count == 0) return 0;
    // The two characters of the marker end just left of the box, whose border is at left_column -
    // 1.
    move_to(menu_layout.first_row + selected_index, menu_layout.left_column - 3);
    put_text(ADD_MARKER);
    print_row = static_cast<int16_t>(prompt_row());
    clear_row(prompt_row());
    print_centered(ADD_QUESTION);
    form::fill_field(0, prompt_row(), ADD_ANSWER_COLUMN, "A", "ABab");
    menu_state.place = Place::QUESTION;
    form::edit_form(1);
    if (form::abort_requested) return -1;
    // The new row takes the returned index and pushes the rest down: with row 4 selected, A gives
    // 4 and B gives 5.
    return table::to_upper(form::field_buffers[0][0]) == 'B' ? selected_index + 1 : selected_index;
}

}  // namespace

// The slots must hold their values before the call. Whether the form was abandoned stays in
// form::abort_requested for the caller to judge.
void edit_operation_form() {
    for (std::size_t i = 0; i < OPERATION_FIELDS.size(); ++i) {
        pad_right(form::field_buffers[i].data(), OPERATION_FIELDS[i].width);
    }
    clear_screen();
    print_centered("THE OPERATION");
    draw_frame(2, 1, 2, SCREEN_COLUMNS, FRAME_LINE);
    for (std::size_t i = 0; i < OPERATION_FIELDS.size(); ++i) {
        const OperationField& field = OPERATION_FIELDS[i];
        move_to(field.label_row, 1);
        put_text(field.label);
        // Each entry stands one row below its label: the label in row 4 has its field in row 5.
        form::field_rows[i] = static_cast<int16_t>(field.label_row + 1);
        form::field_columns[i] = FIELD_COLUMN;
        table::copy_bounded(form::field_ranges[i], field.ranges);
    }
    draw_frame(24, 1, 24, SCREEN_COLUMNS, FRAME_LINE);
    menu_state.place = Place::OPERATION_FORM;
    form::edit_form(static_cast<int>(OPERATION_FIELDS.size()));
}

// The row must already exist. Values come from the form padded to the field width, so the texts
// are trimmed before they are copied.
void store_operation(int row) {
    table::OperationTable& t = table::operation_table;
    const auto at = static_cast<std::size_t>(row);
    t.keys[at] = static_cast<uint8_t>(table::to_upper(slot_text(KEY)[0]));
    // The table keeps P or a blank, not the letter typed: Y is stored as P and shown as Y again,
    // while N is stored as a blank and comes back as a blank.
    t.pause_flags[at] = table::to_upper(slot_text(PAUSE)[0]) == 'Y' ? 'P' : ' ';
    table::trim_right(slot_text(DESCRIPTION));
    table::copy_bounded(t.descriptions[at], slot_text(DESCRIPTION));
    table::copy_bounded(t.drives[at], slot_text(DRIVE));  // a blank drive stays one blank
    table::trim_right(slot_text(PATH));
    table::copy_bounded(t.paths[at], slot_text(PATH));
    table::trim_right(slot_text(PROGRAM));
    table::copy_bounded(t.programs[at], slot_text(PROGRAM));
    table::trim_right(slot_text(PARAMETERS));
    table::copy_bounded(t.parameters[at], slot_text(PARAMETERS));
}

void add_operation() {
    table::OperationTable& t = table::operation_table;
    if (t.count >= table::MAX_OPERATIONS) return;
    const int insertion = ask_insertion_row();
    if (insertion < 0) return;
    // This has to follow the question, whose answer was typed into slot 0, the same buffer that
    // holds the command key here.
    fill_slots(NEW_OPERATION);
    edit_operation_form();
    if (form::abort_requested) return;
    open_row(insertion);
    ++t.count;
    // The selection moves to the new row, so it stays on the operation just entered.
    selected_index = static_cast<int16_t>(insertion);
    store_operation(insertion);
}

// The selected row's seven values into the form's slots.
void fill_slots_from_selected() {
    const table::OperationTable& t = table::operation_table;
    const auto at = static_cast<std::size_t>(selected_index);
    const std::array<char, 2> key{static_cast<char>(t.keys[at] & 0xFF), '\0'};
    const std::string_view pause = t.pause_flags[at] == ' ' ? " " : "Y";
    fill_slots({key.data(), t.descriptions[at].data(), t.drives[at].data(), t.paths[at].data(),
                t.programs[at].data(), t.parameters[at].data(), pause});
}

// Esc ends this form like F10: what stands on the screen is stored.
void change_operation() {
    fill_slots_from_selected();
    edit_operation_form();
    store_operation(selected_index);
}

// The Add form with the selected row's values; the new row goes just below it.
void copy_operation() {
    table::OperationTable& t = table::operation_table;
    if (t.count >= table::MAX_OPERATIONS) return;
    fill_slots_from_selected();
    edit_operation_form();
    if (form::abort_requested) return;
    // With row 2 selected the copy becomes row 3 and the old row 3 moves to 4. The slots already
    // hold the values, so the shift does not disturb them.
    const int below = selected_index + 1;
    open_row(below);
    ++t.count;
    selected_index = static_cast<int16_t>(below);
    store_operation(below);
}

// Needs a table with at least one operation and a valid selection.
void delete_operation() {
    table::OperationTable& t = table::operation_table;
    close_row(selected_index);
    --t.count;
    // The next operation has moved up into the same index. After the last of five is deleted there
    // is none, so the selection steps from 4 to 3; an emptied table keeps 0.
    if (selected_index >= t.count && selected_index > 0) --selected_index;
}

}  // namespace menu
