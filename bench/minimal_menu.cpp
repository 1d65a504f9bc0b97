// The plainest ncurses program that shows the editor's first screen and answers the benchmark's
// keys: a typed character is echoed at the cursor, Down swaps the highlight of two menu lines,
// Tab moves to the next field's brackets, Esc draws the whole screen again, Ctrl-Q ends.
#include <curses.h>

#include <array>
#include <clocale>

#include "console/cp437.h"
#include "console/screen.h"
#include "menu/menu_display.h"
#include "program/command_loop.h"

namespace {

// Gives each color attribute its own curses pair, made on first use and remembered in pairs. An
// entry of 0 means not made yet, which works because numbering starts at 1; curses keeps pair 0
// for the default colors.
short pair_of(uint8_t attribute) {
    static std::array<short, 128> pairs{};
    static short next = 1;
    const auto index = static_cast<std::size_t>(attribute & 0x7F);
    if (pairs[index] == 0) {
        // PC colors and curses colors swap the places of red and blue. Attribute 0x1E has
        // foreground 14, which becomes ANSI[6] + 8 = 11, and background 1, which becomes 4.
        constexpr auto ANSI = std::to_array<short>({0, 4, 2, 6, 1, 5, 3, 7});
        const short foreground = static_cast<short>(ANSI[attribute & 7] + (attribute & 8));
        init_pair(next, foreground, ANSI[(attribute >> 4) & 7]);
        pairs[index] = next++;
    }
    return pairs[index];
}

void draw_cell(int row, int column, const console::Cell& cell) {
    const std::array<wchar_t, 2> text{static_cast<wchar_t>(console::CP437_UNICODE[cell.glyph]),
                                      L'\0'};
    cchar_t character;
    setcchar(&character, text.data(), A_NORMAL, pair_of(cell.attribute), nullptr);
    mvadd_wch(row, column, &character);
}

void draw_screen() {
    for (int row = 0; row < console::SCREEN_ROWS; ++row) {
        for (int column = 0; column < console::SCREEN_COLUMNS; ++column) {
            draw_cell(row, column, console::cell_at(row + 1, column + 1));
        }
    }
}

// The highlight goes on a copy of the cell, so the model keeps its own colors and a call with
// false brings them back.
void draw_line(int row, bool highlighted) {
    for (int column = 30; column < 49; ++column) {
        console::Cell cell = console::cell_at(row + 1, column + 1);
        if (highlighted) cell.attribute = 0x70;
        draw_cell(row, column, cell);
    }
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    program::start_editor();
    menu::draw_menu();
    initscr();
    // Raw mode lets Ctrl-Q arrive as key 17 instead of being taken by the terminal's flow control.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // With keypad on, curses waits after an Esc byte to see whether a key sequence follows; 25 ms
    // keeps a lone Esc quick.
    set_escdelay(25);
    start_color();
    draw_screen();
    int row = 17;
    int column = 73;
    int highlight = 11;
    move(row, column);
    refresh();
    for (;;) {
        const int key = getch();
        if (key == 17) break;
        if (key == KEY_DOWN) {
            draw_line(highlight, false);
            highlight = highlight == 14 ? 11 : highlight + 1;
            draw_line(highlight, true);
        } else if (key == '\t') {
            mvaddch(row, column - 1, '[');
            row = row == 17 ? 7 : row + 3;
            mvaddch(row, column - 1, '>');
        } else if (key == 27) {
            // Typed characters were never put into the model, so this wipes them.
            draw_screen();
        } else if (key >= ' ' && key < 127) {
            mvaddch(row, column++, static_cast<chtype>(key));
        }
        // Drawing leaves the curses cursor behind the last cell written, so it goes back to the
        // typing position before each refresh.
        move(row, column);
        refresh();
    }
    endwin();
    return 0;
}
