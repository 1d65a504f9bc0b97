// Presenting the screen model on the terminal; includes curses.
#include <array>
#include <cstdio>

#include "console/cp437.h"
#include "console/terminal_state.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>
#include <term.h>

namespace console {

namespace {

struct LineShape {
    uint8_t directions;
    const chtype& character;
};

// The terminal's line-drawing set, for the box characters outside a UTF-8 locale.
chtype line_character(uint8_t directions) {
    const std::array<LineShape, 10> SHAPES{{
        {LINE_LEFT | LINE_RIGHT, ACS_HLINE},
        {LINE_UP | LINE_DOWN, ACS_VLINE},
        {LINE_DOWN | LINE_RIGHT, ACS_ULCORNER},
        {LINE_DOWN | LINE_LEFT, ACS_URCORNER},
        {LINE_UP | LINE_RIGHT, ACS_LLCORNER},
        {LINE_UP | LINE_LEFT, ACS_LRCORNER},
        {LINE_UP | LINE_DOWN | LINE_RIGHT, ACS_LTEE},
        {LINE_UP | LINE_DOWN | LINE_LEFT, ACS_RTEE},
        {LINE_LEFT | LINE_RIGHT | LINE_DOWN, ACS_TTEE},
        {LINE_LEFT | LINE_RIGHT | LINE_UP, ACS_BTEE},
    }};
    for (const LineShape& shape : SHAPES) {
        if (shape.directions == directions) return shape.character;
    }
    return ACS_PLUS;
}

void draw_cell(int y, int x, const Cell& cell) {
    const auto index = static_cast<std::size_t>(cell.attribute & 0x7F);
    const auto attribute = static_cast<attr_t>(terminal.attributes[index]);
    const short pair = terminal.pairs[index];
    if (terminal.utf8) {
        const std::array<wchar_t, 2> text{static_cast<wchar_t>(CP437_UNICODE[cell.glyph]), L'\0'};
        cchar_t character;
        setcchar(&character, text.data(), attribute, pair, nullptr);
        mvadd_wch(y, x, &character);
    } else if (CP437_LINES[cell.glyph] != 0) {
        mvaddch(y, x, line_character(CP437_LINES[cell.glyph]) | attribute | COLOR_PAIR(pair));
    } else {
        const auto plain = static_cast<unsigned char>(CP437_ASCII[cell.glyph]);
        mvaddch(y, x, plain | attribute | COLOR_PAIR(pair));
    }
}

void show_cursor_shape(CursorShape shape) {
    if (terminal.shown_shape == shape) return;
    terminal.shown_shape = shape;
    if (shape == CURSOR_HIDDEN) {
        curs_set(0);
        return;
    }
    curs_set(1);
    if (const char* style = capability("Ss")) {
        putp(tiparm(style, shape == CURSOR_BLOCK ? 2 : 4));
        std::fflush(stdout);  // putp goes through stdio, not through curses' own buffer
    }
}

void show_too_small() {
    erase();
    char message[160];
    std::snprintf(message, sizeof message,
                  "tavelo-edit needs a terminal of 80x25; this one is %dx%d", COLS, LINES);
    mvaddnstr(0, 0, message, COLS);
    refresh();
}

}  // namespace

void present() {
    if (LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS) {
        terminal.too_small = true;
        show_too_small();
        return;
    }
    if (screen.normal_attribute != terminal.normal) use_normal_colors(screen.normal_attribute);
    const bool everything = terminal.too_small || terminal.needs_full_redraw;
    if (everything) {
        erase();
        clearok(curscr, TRUE);
        terminal.too_small = false;
        terminal.needs_full_redraw = false;
    }
    terminal.top = (LINES - SCREEN_ROWS) / 2;
    terminal.left = (COLS - SCREEN_COLUMNS) / 2;
    const int top = terminal.top;
    const int left = terminal.left;
    for (std::size_t row = 0; row < SCREEN_ROWS; ++row) {
        for (std::size_t column = 0; column < SCREEN_COLUMNS; ++column) {
            const Cell& cell = screen.cells[row][column];
            Cell& given = terminal.presented[row][column];
            if (!everything && given == cell) continue;
            given = cell;
            draw_cell(top + static_cast<int>(row), left + static_cast<int>(column), cell);
        }
    }
    move(top + screen.cursor_row - 1, left + screen.cursor_column - 1);
    wnoutrefresh(stdscr);
    show_cursor_shape(screen.cursor_shape);
    doupdate();
}

}  // namespace console
