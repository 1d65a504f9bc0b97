/*
 * Carries out Add, Change, Copy and Delete on the operation table. The values travel through the
 * shared form::field_buffers: a command fills the slots, edit_operation_form pads them and runs
 * the form over them, and slot_values reads them back for store_values. The slots must therefore
 * be filled before the form opens, and read before another form uses them. Add and Copy leave the
 * table alone until the form has been accepted, so Esc has nothing to undo there.
 */
#include "menu/operation_form.h"

#include <array>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/browse.h"
#include "menu/edits.h"
#include "menu/menu_display.h"
#include "menu/menu_state.h"
#include "menu/message_line.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

constexpr int FIELD_COLUMN = 3;
constexpr std::string_view ADD_QUESTION = "Add (A)bove or (B)elow ";
constexpr int ADD_ANSWER_COLUMN = 53;
constexpr std::string_view ADD_MARKER = "\xCD\x10";

// Value i goes to slot i, so OperationValues, OPERATION_FIELDS and the Slot names must keep one
// order.
void fill_slots(const OperationValues& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        table::copy_bounded(form::field_buffers[i], values[i]);
}

// Nothing is trimmed here: blanks that pad a field go along to store_values.
OperationValues slot_values() {
    OperationValues values;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = form::field_buffers[i].data();
    return values;
}

// Above or below the selected operation; -1 when the question was abandoned.
int ask_insertion_row(const Editing& editing) {
    // An empty table has no row to be above or below, so the new one becomes row 0 without a
    // question.
    if (editing.table.count == 0) return 0;
    move_to(menu_layout.first_row + editing.selected_index, menu_layout.left_column - 3);
    put_text(ADD_MARKER);
    print_row = static_cast<int16_t>(prompt_row());
    clear_row(prompt_row());
    print_centered(ADD_QUESTION);
    // The ranges are pairs of first and last character: A to B and a to b. The field starts with
    // A, so accepting it unchanged means above. The answer takes slot 0, which the operation form
    // uses too.
    form::fill_field(0, prompt_row(), ADD_ANSWER_COLUMN, "A", "ABab");
    menu_state.place = Place::QUESTION;
    form::edit_form(1);
    if (form::abort_requested) return -1;
    // With row 2 selected, B or b gives 3 and A gives 2, which pushes the selected row down.
    const bool below = table::to_upper(form::field_buffers[0][0]) == 'B';
    return below ? editing.selected_index + 1 : editing.selected_index;
}

// The form's values become a new row at, which is then the selected one.
void add_row_from_form(Editing& editing, int at) {
    // The row has to be opened first: store_values writes into the row at this index and would
    // otherwise overwrite the operation standing there.
    open_row(editing.table, at);
    editing.selected_index = static_cast<int16_t>(at);
    store_values(editing.table, at, slot_values(), editing.letters);
}

// A field's text without the blanks that pad it.
std::string field_text(Slot slot) {
    // A field of blanks alone comes out empty, which is how browse_key recognizes a description
    // not filled in.
    std::string text = form::field_buffers[slot].data();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Pads the new text to the field's width again, the state edit_operation_form gave the slot before
// the form began.
void fill_field_text(Slot slot, const std::string& text) {
    table::copy_bounded(form::field_buffers[slot], text);
    pad_right(form::field_buffers[slot].data(), OPERATION_FIELDS[slot].width);
}

// F2 or Ctrl-O in the drive, path or program field: the program chosen from the drives fills
// the three (and an empty description); Esc changes nothing. The form's screen comes back.
bool browse_key(int16_t key, int field) {
    // False leaves the key to the form; true means it has been dealt with, even when nothing was
    // chosen.
    if (key != KEYCODE_F2 && key != KEYCODE_CTRL_O) return false;
    if (field != DRIVE && field != PATH && field != PROGRAM) return false;
    dos::Drives* drives = menu_state.hooks.drives_to_browse != nullptr
                              ? menu_state.hooks.drives_to_browse()
                              : nullptr;
    // A hook that is not set, one that returns null and an empty set of drives all end in the same
    // message.
    if (drives == nullptr || drives->empty()) {
        show_until_next_key(
            "No DOS drives to choose from: --drive X=PATH or --dosbox CONF gives them", "");
        return true;
    }
    // The browser draws on the same global screen, so a copy is kept and put back whether or not a
    // program was taken. That comes before the message about a long path, which thus appears over
    // the form.
    const Screen kept = screen;
    BrowsedProgram chosen;
    std::string reason;
    // The browser starts from what the form holds now, with the padding taken off the path and the
    // program.
    const BrowsedProgram from{dos::upper(form::field_buffers[DRIVE][0], *menu_state.letters),
                              field_text(PATH),
                              field_text(PROGRAM),
                              {}};
    const bool taken = browse_for_program(*drives, from, chosen, reason);
    screen = kept;
    if (!taken) return true;
    // Checked before the first field is changed, so a path that is too long leaves drive, path and
    // program as they were instead of being stored cut off.
    if (chosen.path.size() > static_cast<std::size_t>(OPERATION_FIELDS[PATH].width)) {
        show_until_next_key("The path " + chosen.path + " is longer than the path field", "");
        return true;
    }
    fill_field_text(DRIVE, std::string(1, chosen.drive));
    fill_field_text(PATH, chosen.path);
    fill_field_text(PROGRAM, chosen.program);
    // A description already typed is kept; only a blank one takes the folder's name.
    if (field_text(DESCRIPTION).empty()) fill_field_text(DESCRIPTION, chosen.folder);
    return true;
}

}  // namespace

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
        form::field_rows[i] = static_cast<int16_t>(field.label_row + 1);
        form::field_columns[i] = FIELD_COLUMN;
        table::copy_bounded(form::field_ranges[i],
                            field_ranges(field, console_state.glyphs->given));
    }
    draw_frame(24, 1, 24, SCREEN_COLUMNS, FRAME_LINE);
    menu_state.place = Place::OPERATION_FORM;
    // Set before edit_form runs, so that F2 and Ctrl-O reach browse_key while the form is open.
    form::form_state.takes_key = browse_key;
    form::edit_form(static_cast<int>(OPERATION_FIELDS.size()));
}

void add_operation(Editing& editing) {
    if (editing.table.count >= table::MAX_OPERATIONS) return;
    // This question must come before fill_slots: its answer is typed into slot 0 and would replace
    // the first value.
    const int insertion = ask_insertion_row(editing);
    if (insertion < 0) return;
    fill_slots(new_operation_values());
    edit_operation_form();
    if (form::abort_requested) return;
    add_row_from_form(editing, insertion);
}

// Esc ends this form like F10: what stands on the screen is stored.
void change_operation(Editing& editing) {
    fill_slots(values_of_row(editing.table, editing.selected_index));
    edit_operation_form();
    store_values(editing.table, editing.selected_index, slot_values(), editing.letters);
}

// The Add form with the selected row's values; the new row goes just below it.
void copy_operation(Editing& editing) {
    if (editing.table.count >= table::MAX_OPERATIONS) return;
    fill_slots(values_of_row(editing.table, editing.selected_index));
    edit_operation_form();
    if (form::abort_requested) return;
    // The copy goes in at the index after the original, and add_row_from_form makes it the
    // selected row.
    add_row_from_form(editing, editing.selected_index + 1);
}

// The index stays and so points at the row that moved up. Only when the last row goes does it step
// back: with 5 rows and index 4, count becomes 4 and the index 3. Deleting the only row leaves it
// at 0.
void delete_operation(Editing& editing) {
    close_row(editing.table, editing.selected_index);
    if (editing.selected_index >= editing.table.count && editing.selected_index > 0)
        --editing.selected_index;
}

}  // namespace menu
