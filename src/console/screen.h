// The 80x25 PC text screen as a model: every console operation writes into it, and only
// read_key and beep reach the outside world, through the backend.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyphs.h"
#include "console/keys.h"

namespace console {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

enum CursorShape : uint8_t { CURSOR_HIDDEN = 0, CURSOR_BLOCK = 1, CURSOR_NORMAL = 2 };

struct Cell {
    uint8_t glyph = ' ';
    uint8_t attribute = 0x07;
    // A character the code page does not have, shown in the glyph's place where the terminal
    // can (a message naming a key refused): its number in the console's list of them, from 1;
    // 0 for none. Any write of the cell clears it. (A number keeps the cell small: every
    // frame copies and compares them all.)
    uint16_t foreign = 0;
    // One comparison of the whole cell: every frame compares every cell, more than once.
    bool operator==(const Cell& other) const {
        return std::bit_cast<uint32_t>(*this) == std::bit_cast<uint32_t>(other);
    }
};

static_assert(sizeof(Cell) == sizeof(uint32_t), "a cell compares as one word");

// A cell that shows nothing but its background: a blank, or byte 0.
constexpr bool is_blank(const Cell& cell) {
    return cell.glyph == ' ' || cell.glyph == 0;
}

struct Screen {
    std::array<std::array<Cell, SCREEN_COLUMNS>, SCREEN_ROWS> cells{};
    int16_t cursor_row = 1;
    int16_t cursor_column = 1;
    CursorShape cursor_shape = CURSOR_NORMAL;
    uint8_t attribute = 0x07;  // current colors: foreground in bits 0-3, background in 4-6
    int tones = 0;             // the 500 Hz tone of beep
    int bells = 0;             // the console bell of byte 7
    // What a backend may want to know of the screen it shows: the colors most of it is drawn
    // in; and while the terminal is too small to show it, what its notice says besides the size
    // (the question being asked, what Esc does) and the keys that have a meaning there.
    uint8_t normal_attribute = 0x07;
    std::string too_small_words;
    std::string too_small_keys;  // characters; 27 for Esc
};

// The outside world: show the model and wait for a key, sound the tone, ring the bell, and
// show the model without waiting (before work that follows a screen). An empty backend does
// nothing and reads Esc.
struct Backend {
    KeyCode (*read_key)() = nullptr;
    void (*tone)() = nullptr;
    void (*bell)() = nullptr;
    void (*show)() = nullptr;
    // A key typed within timeout_ms, or KEYCODE_NONE (while something else runs: Esc stops it).
    KeyCode (*poll_key)(int timeout_ms) = nullptr;
};

// A screen position, 1-based.
struct Position {
    int16_t row = 0;
    int16_t column = 0;
};

// Everything the console keeps for the run, in one place with one reset.
struct ConsoleState {
    Screen screen;
    Position click;         // where the last KEYCODE_CLICK fell
    int16_t print_row = 0;  // the print position of the text placement operations
    int16_t print_column = 0;
    Backend backend;
    // The glyphs of the code page the screen shows; the owner of another keeps it for the run.
    const Glyphs* glyphs = &cp437_glyphs();
    // The last character typed that the code page does not have (a key of code 0).
    char32_t refused_character = 0;
    // The characters cells show in place of their glyphs, each once (Cell::foreign).
    std::vector<char32_t> foreign_characters;
    // Set once the run must end from outside: the exit status it ends with (128 + a signal).
    int ending_status = 0;
};

extern ConsoleState console_state;

inline Screen& screen = console_state.screen;
inline int16_t& print_row = console_state.print_row;
inline int16_t& print_column = console_state.print_column;
inline Position& click = console_state.click;

void set_backend(const Backend& backend);

// A key typed within timeout_ms, or KEYCODE_NONE; KEYCODE_END_RUN once the run must end.
KeyCode poll_key(int timeout_ms);

// Shows character in the cell at row and column instead of its glyph, where it takes one
// column; the glyph stays for terminals that cannot show it.
void show_foreign(int row, int column, char32_t character);
void show_foreign(Cell& cell, char32_t character);

// The character a cell shows in place of its glyph, or 0.
char32_t foreign_of(const Cell& cell);
void reset_screen();  // the screen model as a run starts; the backend stays

const Cell& cell_at(int row, int column);  // 1-based

// Puts back a screen kept before something drawn over it (a help screen); the tones and bells
// sounded meanwhile stay counted.
void restore_screen(const Screen& kept);

void move_to(int row, int column);
void put_text(std::string_view text);
void put_char(int character);
void set_colors(int foreground, int background);
// The current colors, and the colors most of the screen is drawn in from now on.
void set_normal_colors(int foreground, int background);
void clear_screen();
void set_cursor_shape(CursorShape shape);
KeyCode read_key();
void beep();
// Shows the screen as it stands now, without waiting for a key.
void show_screen();

// A backend's word that the run must end with this status; the first word stands. read_key
// gives KEYCODE_END_RUN from then on, and the program ends the run.
void end_run(int status);
// The status the run must end with, or 0 while it goes on.
int run_ending();

constexpr uint8_t attribute_of(int foreground, int background) {
    return static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15));
}

}  // namespace console
