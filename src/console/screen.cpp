/*
 * Writes text and colors into the screen model held in console_state, and passes keys, sounds and
 * display to the backend's function pointers. Text goes through put_byte, which stores cells,
 * moves the cursor and scrolls; move_to and set_colors decide where and in which colors the next
 * byte lands. A foreign character is laid over a cell after its text, since writing the cell again
 * drops it. Once end_run has recorded a status, both key functions answer KEYCODE_END_RUN without
 * calling the backend.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdint>

#include "dos/code_pages.h"

namespace console {

ConsoleState console_state;

namespace {

void scroll_up() {
    for (int row = 0; row + 1 < SCREEN_ROWS; ++row) {
        screen.cells[static_cast<std::size_t>(row)] =
            screen.cells[static_cast<std::size_t>(row + 1)];
    }
    screen.cells[SCREEN_ROWS - 1].fill(Cell{' ', screen.attribute});
}

void put_byte(uint8_t byte) {
    switch (byte) {
        case 7:
            ++screen.bells;
            if (console_state.backend.bell != nullptr) console_state.backend.bell();
            return;
        case 8:
            if (screen.cursor_column > 1) --screen.cursor_column;
            return;
        // A line feed keeps the column; it leaves the switch by break so that the scroll check
        // below runs.
        case 10:
            ++screen.cursor_row;
            break;
        case 13:
            screen.cursor_column = 1;
            return;
        default: {
            Cell& cell = screen.cells[static_cast<std::size_t>(screen.cursor_row - 1)]
                                     [static_cast<std::size_t>(screen.cursor_column - 1)];
            // A whole new Cell also sets foreign back to 0.
            cell = Cell{byte, screen.attribute};
            if (++screen.cursor_column > SCREEN_COLUMNS) {
                screen.cursor_column = 1;
                ++screen.cursor_row;
            }
        }
    }
    // A character at row 25, column 80 moves the cursor to row 26, column 1; the scroll brings it
    // back to row 25.
    if (screen.cursor_row > SCREEN_ROWS) {
        scroll_up();
        screen.cursor_row = SCREEN_ROWS;
    }
}

}  // namespace

void set_backend(const Backend& next) {
    console_state.backend = next;
}

void show_foreign(Cell& cell, char32_t character) {
    if (dos::character_width(character) != 1) return;
    std::vector<char32_t>& known = console_state.foreign_characters;
    auto found = std::find(known.begin(), known.end(), character);
    if (found == known.end()) {
        // A cell's number is index + 1 in 16 bits, so the list stops at 65535 entries. Entries are
        // appended, so numbers already in cells stay valid.
        if (known.size() >= UINT16_MAX) return;
        found = known.insert(known.end(), character);
    }
    cell.foreign = static_cast<uint16_t>(found - known.begin() + 1);
}

void show_foreign(int row, int column, char32_t character) {
    if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) return;
    show_foreign(
        screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
        character);
}

char32_t foreign_of(const Cell& cell) {
    const std::vector<char32_t>& known = console_state.foreign_characters;
    return cell.foreign == 0 || cell.foreign > known.size() ? 0 : known[cell.foreign - 1u];
}

void reset_screen() {
    // Also zeroes the counts of tones and bells, unlike restore_screen; the foreign characters and
    // the print position stay.
    screen = Screen{};
}

void restore_screen(const Screen& kept) {
    const int tones = screen.tones;
    const int bells = screen.bells;
    screen = kept;
    screen.tones = tones;
    screen.bells = bells;
}

// The caller keeps row within 1 to 25 and column within 1 to 80, as they index the array directly.
const Cell& cell_at(int row, int column) {
    return screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

void move_to(int row, int column) {
    if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) return;
    screen.cursor_row = static_cast<int16_t>(row);
    screen.cursor_column = static_cast<int16_t>(column);
}

void put_text(std::string_view text) {
    for (char c : text) {
        // A NUL ends the text, so a fixed-size buffer can be passed whole; put_char(0) does store
        // byte 0.
        if (c == '\0') break;
        put_byte(static_cast<uint8_t>(c));
    }
}

void put_char(int character) {
    put_byte(static_cast<uint8_t>(character & 0xFF));
}

void set_colors(int foreground, int background) {
    screen.attribute = attribute_of(foreground, background);
}

void set_normal_colors(int foreground, int background) {
    set_colors(foreground, background);
    screen.normal_attribute = screen.attribute;
}

void clear_screen() {
    for (auto& row : screen.cells) row.fill(Cell{' ', screen.attribute});
    screen.cursor_row = 1;
    screen.cursor_column = 1;
    print_row = 1;
}

void set_cursor_shape(CursorShape shape) {
    screen.cursor_shape = shape;
}

KeyCode read_key() {
    if (console_state.ending_status != 0) return KEYCODE_END_RUN;
    const Backend& backend = console_state.backend;
    return backend.read_key != nullptr ? backend.read_key() : KEYCODE_ESCAPE;
}

KeyCode poll_key(int timeout_ms) {
    if (console_state.ending_status != 0) return KEYCODE_END_RUN;
    const Backend& backend = console_state.backend;
    return backend.poll_key != nullptr ? backend.poll_key(timeout_ms) : KEYCODE_NONE;
}

void show_screen() {
    const Backend& backend = console_state.backend;
    if (backend.show != nullptr) backend.show();
}

void end_run(int status) {
    // 0 means the run goes on, so a status must be nonzero to take effect.
    if (console_state.ending_status == 0) console_state.ending_status = status;
}

int run_ending() {
    return console_state.ending_status;
}

void beep() {
    ++screen.tones;
    if (console_state.backend.tone != nullptr) console_state.backend.tone();
}

}  // namespace console
