#include "console/frames.h"

#include <cstring>
#include <string>

#include "console/screen.h"

namespace console {

namespace {

void draw_run(int row, int left, int right, uint8_t character) {
    if (right <= left) return;
    move_to(row, left);
    put_text(std::string(static_cast<std::size_t>(right - left), static_cast<char>(character)));
}

int text_length(std::string_view text) {
    const std::size_t terminator = text.find('\0');
    return static_cast<int>(terminator == std::string_view::npos ? text.size() : terminator);
}

}  // namespace

// The corners come last, in this order, which decides how one-row and one-column frames look.
void draw_frame(int top, int left, int bottom, int right, const FrameStyle& style) {
    draw_run(top, left, right, style[1]);
    if (bottom != top) draw_run(bottom, left, right, style[5]);
    for (int row = top + 1; row < bottom; ++row) {
        move_to(row, right);
        put_char(style[3]);
        if (left != right) {
            move_to(row, left);
            put_char(style[7]);
        }
    }
    const std::array<std::array<int, 3>, 4> corners{{{top, left, style[0]},
                                                     {top, right, style[2]},
                                                     {bottom, right, style[4]},
                                                     {bottom, left, style[6]}}};
    for (const auto& [row, column, character] : corners) {
        move_to(row, column);
        put_char(character);
    }
}

void print_centered(std::string_view text) {
    print_column = static_cast<int16_t>(40 - text_length(text) / 2);
    move_to(print_row, print_column);
    put_text(text);
}

void print_centered_line(std::string_view text) {
    print_centered(text);
    ++print_row;
}

void print_and_advance(std::string_view text) {
    move_to(print_row, print_column);
    put_text(text);
    ++print_row;
    print_column = 1;
}

void clear_row(int row) {
    if (row > SCREEN_ROWS) row = SCREEN_ROWS;
    // As the PC cleared it: to column 79, and on the last row to 78, short of the cell that
    // would scroll the screen and its neighbour; whatever stands in the last column stays.
    const int last = row == SCREEN_ROWS ? SCREEN_COLUMNS - 2 : SCREEN_COLUMNS - 1;
    for (int column = 1; column <= last; ++column) {
        move_to(row, column);
        put_text(" ");
    }
}

void pad_right(char* text, int width) {
    const auto n = static_cast<int>(std::strlen(text));
    for (int i = n; i < width; ++i) text[i] = ' ';
    text[width] = '\0';
}

}  // namespace console
