/*
 * Runs a form on the shared field slots, one key at a time, until a key finishes or abandons it.
 * edit_form measures and draws the fields, then loops: read_form_key waits for a key and
 * act_on_key offers it to the caller's hooks, then to the key table, and last to character_entry.
 * The actions work directly on the field buffers, so abandoning a form does not bring the old text
 * back. Edits keep each text at its starting length by filling with blanks, since the widths are
 * measured only once.
 */
#include "form/edit_form.h"

#include <cstring>
#include <new>
#include <string_view>

#include "console/frames.h"
#include "console/keys.h"
#include "console/screen.h"
#include "table/text.h"

namespace form {

namespace {

using namespace console;

constexpr std::string_view HELP_LINE = "Please respond. Press (F10) when complete.";
constexpr int16_t HELP_ROW = SCREEN_ROWS;
constexpr std::string_view NO_MEMORY = "\r\nNot enough RAM";
constexpr uint8_t LEFT_POINTER = 0x10;
constexpr uint8_t RIGHT_POINTER = 0x11;

FormState& engine = form_state;

// This and the helpers below look up current_field at each call, so whatever belongs to the old
// field must be done before current_field changes.
std::size_t slot() {
    return static_cast<std::size_t>(current_field);
}
char* text() {
    return field_buffers[slot()].data();
}
int width() {
    return engine.field_widths[slot()];
}
int row() {
    return field_rows[slot()];
}
int column() {
    return field_columns[slot()];
}

void draw_field_markers() {
    print_row = static_cast<int16_t>(row());
    print_column = static_cast<int16_t>(column() - 1);
    print_and_advance(engine.left_marker.data());
    print_row = static_cast<int16_t>(row());
    print_column = static_cast<int16_t>(column() + width());
    print_and_advance(engine.right_marker.data());
    move_to(row(), column());
}

// Draws the pointers in place of the brackets, then puts the brackets back in the engine's markers
// at once, because leave_current_field and draw_field print whatever the markers hold. The screen
// cursor ends at the field's start; read_form_key moves it to cursor_offset.
void mark_current_field() {
    engine.left_marker[0] = static_cast<char>(LEFT_POINTER);
    engine.right_marker[0] = static_cast<char>(RIGHT_POINTER);
    set_cursor_shape(insert_mode ? CURSOR_BLOCK : CURSOR_NORMAL);
    draw_field_markers();
    engine.left_marker[0] = '[';
    engine.right_marker[0] = ']';
}

// Insert mode ends with the field, so the next one starts in overwrite mode unless the caller
// restores the mode, as click_on_screen does.
void leave_current_field() {
    insert_mode = 0;
    draw_field_markers();
}

// Writes the current field from the cursor to its end.
void redraw_from_cursor() {
    move_to(row(), column() + cursor_offset);
    put_text(std::string_view(text() + cursor_offset,
                              static_cast<std::size_t>(width() - cursor_offset)));
}

void next_field() {
    leave_current_field();
    current_field = static_cast<int16_t>(current_field + 1 < field_count ? current_field + 1 : 0);
    mark_current_field();
    cursor_offset = 0;
}

void previous_field() {
    leave_current_field();
    current_field = static_cast<int16_t>(current_field > 0 ? current_field - 1 : field_count - 1);
    mark_current_field();
    cursor_offset = 0;
}

// In a field of width 8 the step from offset 7 goes to the next field. Offset 8, where typing the
// last character leaves the cursor, does the same.
void cursor_right() {
    if (cursor_offset + 1 >= width()) {
        next_field();
    } else {
        ++cursor_offset;
    }
}

// From the first character this goes to the last one of the previous field; previous_field has set
// the offset to 0, so it is set again here, with the new field's width.
void cursor_left() {
    if (cursor_offset > 0) {
        --cursor_offset;
        return;
    }
    previous_field();
    cursor_offset = static_cast<int16_t>(width() > 0 ? width() - 1 : 0);
}

void cursor_home() {
    cursor_offset = 0;
}

// Goes just past the last character that is not blank, but never beyond the field's last position:
// DOOM in a width of 8 gives offset 4, a full field gives 7.
void cursor_end() {
    int last = 0;
    for (int i = width() - 1; i >= 1; --i) {
        if (text()[i] != ' ') {
            last = i;
            break;
        }
    }
    const int after = last + 1 < width() - 1 ? last + 1 : width() - 1;
    cursor_offset = static_cast<int16_t>(after > 0 ? after : 0);
}

void delete_char() {
    // After the last character was typed the offset equals the width; the byte count below would
    // then be -1, a huge size for memmove.
    if (cursor_offset >= width()) return;
    char* field = text();
    std::memmove(field + cursor_offset, field + cursor_offset + 1,
                 static_cast<std::size_t>(width() - cursor_offset - 1));
    field[width() - 1] = ' ';
    redraw_from_cursor();
}

// Ctrl-K: blanks from the cursor to the field's end.
void delete_to_field_end() {
    char* field = text();
    std::memset(field + cursor_offset, ' ', static_cast<std::size_t>(width() - cursor_offset));
    redraw_from_cursor();
}

// Ctrl-Y: the whole field blank, the cursor at its start.
void empty_field() {
    cursor_offset = 0;
    delete_to_field_end();
}

bool blank_at(int offset) {
    return text()[offset] == ' ';
}

// Ctrl-Left and Ctrl-Right: to the start of the word before or after the cursor, inside the
// field.
void word_left() {
    int at = cursor_offset;
    while (at > 0 && blank_at(at - 1)) --at;
    while (at > 0 && !blank_at(at - 1)) --at;
    cursor_offset = static_cast<int16_t>(at);
}

// The reverse of word_left: from the D of DOOM GAME to the blank at 4, then to the G at 5. With no
// further word it stops at the field's last position.
void word_right() {
    int at = cursor_offset;
    while (at < width() - 1 && !blank_at(at)) ++at;
    while (at < width() - 1 && blank_at(at)) ++at;
    cursor_offset = static_cast<int16_t>(at);
}

// At a field's start, cursor_left has already moved to the previous field, so the character
// deleted is the last one there.
void backspace() {
    cursor_left();
    delete_char();
}

void toggle_insert_mode() {
    insert_mode = insert_mode ? 0 : 1;
    mark_current_field();
}

// Only raises the flag; edit_form's loop sees it once the key has been dealt with.
void finish_form() {
    engine.form_done = true;
}

void enter_key() {
    if (field_count == 1) {
        finish_form();
    } else {
        next_field();
    }
}

// Having an entry in the table ends the search in act_on_key, so these keys do not go on to
// character_entry.
void nothing() {}

void show_help() {
    if (engine.help != nullptr) engine.help();
}

// The field slot under a screen position, or -1.
int field_at(Position where) {
    for (int i = 0; i < field_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The brackets are not part of the field: with column 10 and width 8, columns 10 to 17
        // count, 9 and 18 do not.
        const int first = field_columns[at];
        if (field_rows[at] == where.row && where.column >= first &&
            where.column < first + engine.field_widths[at]) {
            return i;
        }
    }
    return -1;
}

void act_on_key(KeyCode key);

void click_on_screen() {
    if (engine.click_meaning != nullptr) {
        const int16_t meaning = engine.click_meaning(click.row, click.column);
        if (meaning != 0) {
            act_on_key(meaning);
            return;
        }
    }
    const int field = field_at(click);
    if (field < 0) return;
    const int16_t mode = insert_mode;  // a click changes the field, not the mode
    leave_current_field();
    // Put back before mark_current_field, which picks the cursor shape by it.
    insert_mode = mode;
    current_field = static_cast<int16_t>(field);
    mark_current_field();
    cursor_offset = static_cast<int16_t>(click.column - column());
}

// The allowed-ranges string in force: the field's own, or the default when it holds nothing
// but blanks.
bool allowed(uint8_t character) {
    WorkBuffer& work = *engine.work_buffer;
    // The trimmed copy serves only to tell whether the string is blank. The pairs are read from
    // the field's own string, where a blank can be a bound: AZ09 allows capitals and digits, and
    // two more blanks at its end allow the blank too.
    table::copy_bounded(work, field_ranges[slot()].data());
    table::trim_right(work.data());
    const char* ranges = work[0] == '\0' ? DEFAULT_RANGES.data() : field_ranges[slot()].data();
    // A last unpaired character pairs with the terminating zero and allows nothing.
    for (std::size_t i = 0; ranges[i] != '\0' && ranges[i + 1] != '\0'; i += 2) {
        const auto low = static_cast<uint8_t>(ranges[i]);
        const auto high = static_cast<uint8_t>(ranges[i + 1]);
        if (low <= character && character <= high) return true;
    }
    return false;
}

// The last character falls off the end: X put at offset 1 of ABCD gives AXBC. The offset must be
// below the width, which character_entry checks first.
void insert_char(char character) {
    char* field = text();
    std::memmove(field + cursor_offset + 1, field + cursor_offset,
                 static_cast<std::size_t>(width() - cursor_offset - 1));
    field[cursor_offset] = character;
    redraw_from_cursor();
}

void overwrite_char(char character) {
    text()[cursor_offset] = character;
    // Only the first of the two characters is ever set; the second stays zero and ends the string.
    engine.echo_text[0] = character;
    move_to(row(), column() + cursor_offset);
    put_text(engine.echo_text.data());
}

void character_entry(int code) {
    if (code == 0 && console_state.refused_character != 0) {
        const char32_t refused = console_state.refused_character;
        // Cleared at once, so that a later key of code 0 is not taken for the same character.
        console_state.refused_character = 0;
        beep();
        if (engine.refused_character != nullptr) engine.refused_character(refused);
        return;
    }
    const auto character = static_cast<uint8_t>(code);
    if (!allowed(character) || cursor_offset >= width()) {
        beep();
        return;
    }
    if (insert_mode) {
        insert_char(static_cast<char>(character));
    } else {
        overwrite_char(static_cast<char>(character));
    }
    // May reach the width: the cursor then stands past the last character, and further typing
    // beeps until it is moved.
    ++cursor_offset;
    // A form of a single character needs no Enter; the first one accepted finishes it.
    if (field_count == 1 && width() == 1) finish_form();
}

struct KeyAction {
    KeyCode key;
    void (*action)();
};

constexpr auto KEY_MAP = std::to_array<KeyAction>({
    {KEYCODE_F10, finish_form},
    {KEYCODE_F1, show_help},
    {KEYCODE_CLICK, click_on_screen},
    {KEYCODE_ENTER, enter_key},
    {KEYCODE_TAB, next_field},
    {KEYCODE_DOWN, next_field},
    {KEYCODE_SHIFT_TAB, previous_field},
    {KEYCODE_UP, previous_field},
    {KEYCODE_RIGHT, cursor_right},
    {KEYCODE_LEFT, cursor_left},
    {KEYCODE_HOME, cursor_home},
    {KEYCODE_END, cursor_end},
    {KEYCODE_INSERT, toggle_insert_mode},
    {KEYCODE_DELETE, delete_char},
    {KEYCODE_BACKSPACE, backspace},
    {KEYCODE_CTRL_B, nothing},
    {KEYCODE_BELL, nothing},
    {KEYCODE_LINE_FEED, nothing},
    {KEYCODE_CTRL_K, delete_to_field_end},
    {KEYCODE_CTRL_Y, empty_field},
    {KEYCODE_CTRL_LEFT, word_left},
    {KEYCODE_CTRL_RIGHT, word_right},
});

constexpr KeyCode LAST_IGNORED_CONTROL = 31;
constexpr KeyCode FIRST_IGNORED_CONTROL = 28;
constexpr KeyCode FORM_FEED = 12;

void draw_field(std::size_t field);

// The order decides who gets a key: the help character first, then the caller's takes_key and
// key_ends_form, so a caller can claim a key that the table would handle. What is left is typed
// text if it lies in 0 to 255.
void act_on_key(KeyCode key) {
    if (key != 0 && key == engine.help_character) {
        show_help();
        return;
    }
    if (engine.takes_key != nullptr && engine.takes_key(key, current_field)) {
        // The caller may have filled several fields, so all are drawn, with plain brackets;
        // mark_current_field then brings the pointers back. The widths are still those from the
        // form's start.
        for (std::size_t i = 0; i < static_cast<std::size_t>(field_count); ++i) draw_field(i);
        cursor_offset = 0;
        mark_current_field();
        return;
    }
    if (engine.key_ends_form != nullptr && engine.key_ends_form(key)) {
        engine.ending_key = key;
        finish_form();
        return;
    }
    for (const KeyAction& entry : KEY_MAP) {
        if (entry.key == key) {
            entry.action();
            return;
        }
    }
    // These codes are dropped silently; in character_entry they could sound the tone.
    const bool ignored_control =
        key == FORM_FEED || (key >= FIRST_IGNORED_CONTROL && key <= LAST_IGNORED_CONTROL);
    if (key < 0 || key > 255 || ignored_control) return;
    character_entry(key);
}

void read_form_key() {
    print_row = static_cast<int16_t>(row());
    print_column = static_cast<int16_t>(column() + cursor_offset);
    move_to(print_row, print_column);
    last_key = read_key();
    if (engine.after_key != nullptr) {
        void (*once)() = engine.after_key;
        // Cleared before the call, so that it runs once and can set a follow-up for the next key.
        engine.after_key = nullptr;
        once();
    }
    // Changed before act_on_key, so the caller's hooks see F10 as well. Escape does not get to
    // them: edit_form leaves its loop first.
    if (last_key == KEYCODE_CTRL_A) last_key = KEYCODE_F10;
    if (last_key == KEYCODE_ESCAPE || last_key == KEYCODE_END_RUN) abort_requested = 1;
}

// The bracketed text of one field, cut so that it always fits the work buffer.
void draw_field(std::size_t field) {
    WorkBuffer& work = *engine.work_buffer;
    const std::string_view body(field_buffers[field].data(),
                                static_cast<std::size_t>(engine.field_widths[field]));
    // Two markers and the terminating zero leave 78 of the 81 bytes, so a text of 80 characters is
    // shown without its last two.
    std::string_view fitted = body.substr(0, work.size() - 3);
    work[0] = engine.left_marker[0];
    std::memcpy(work.data() + 1, fitted.data(), fitted.size());
    work[fitted.size() + 1] = engine.right_marker[0];
    work[fitted.size() + 2] = '\0';
    print_row = field_rows[field];
    print_column = static_cast<int16_t>(field_columns[field] - 1);
    print_and_advance(work.data());
}

}  // namespace

// Turns a failed allocation into a null pointer, which edit_form reports on the screen and treats
// as an abandoned form.
std::unique_ptr<WorkBuffer> allocate_work_buffer() {
    try {
        return std::make_unique<WorkBuffer>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int16_t edit_form(int fields) {
    std::unique_ptr<WorkBuffer> buffer = work_buffer_allocator();
    if (!buffer) {
        put_text(NO_MEMORY);
        abort_requested = 1;
        return current_field;
    }
    // A borrowed pointer: the buffer belongs to this call, so the pointer is cleared before
    // returning. draw_field and allowed both use it as scratch space and fill it anew each time.
    engine.work_buffer = buffer.get();
    engine.echo_text[0] = '\0';
    field_count = static_cast<int16_t>(fields < 1                 ? 1
                                       : fields > MAX_FORM_FIELDS ? MAX_FORM_FIELDS
                                                                  : fields);
    for (std::size_t i = 0; i < static_cast<std::size_t>(field_count); ++i) {
        // The text's length, blanks included, is the field's width: DOOM with four blanks after it
        // makes a field of 8. Callers therefore set the width by padding the text.
        engine.field_widths[i] = static_cast<int16_t>(std::strlen(field_buffers[i].data()));
    }
    if (field_count > 1) {
        print_row = HELP_ROW;
        print_centered(HELP_LINE);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(field_count); ++i) draw_field(i);
    move_to(field_rows[0], field_columns[0]);
    current_field = 0;
    cursor_offset = 0;
    abort_requested = 0;
    engine.form_done = false;
    engine.ending_key = 0;
    mark_current_field();
    for (;;) {
        read_form_key();
        if (abort_requested) break;
        act_on_key(last_key);
        if (engine.form_done) break;
    }
    leave_current_field();
    engine.work_buffer = nullptr;
    // These hooks hold for one form and must be set again before the next. ending_key is kept for
    // the caller to read, until another form starts.
    engine.click_meaning = nullptr;
    engine.help_character = 0;
    engine.key_ends_form = nullptr;
    engine.takes_key = nullptr;
    return current_field;
}

}  // namespace form
