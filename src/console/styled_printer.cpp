// The styled printer behind --print and the closing screen; includes curses for terminfo.
#include "console/styled_printer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <string>

#include "console/cp437.h"
#include "console/screen_text.h"
#include "console/terminal_output.h"
#include "console/terminal_state.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>
#include <term.h>

namespace console {

namespace {

char plain_glyph(uint8_t glyph) {
    const Glyphs& glyphs = *console_state.glyphs;
    const uint8_t directions = glyphs.line_shapes[glyph];
    if (directions == (LINE_LEFT | LINE_RIGHT)) return '-';
    if (directions == (LINE_UP | LINE_DOWN)) return '|';
    if (directions != 0) return '+';
    return glyphs.ascii[glyph];
}

// Outside a running screen the colors are what terminfo says the terminal has.
void load_terminfo_colors() {
    if (terminal.active) return;
    int error = 0;
    if (cur_term == nullptr && setupterm(nullptr, STDOUT_FILENO, &error) != OK) return;
    terminal.colors = terminfo_color_mode();
    learn_terminal_strings();
}

// The width of the terminal the rows go to.
int output_width() {
    if (terminal.active) return COLS;
    winsize size{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::string glyph_text(uint8_t glyph) {
    return terminal.utf8 ? utf8_of(console_state.glyphs->unicode[glyph])
                         : std::string(1, plain_glyph(glyph));
}

// Blanks of one color at the start of the row, or at its end, are erased where the terminal
// can do that in its background color; the pen changes only where the colors do.
// erased: the attribute the rows were erased in beforehand, whose blanks need not be printed;
// -1 for none.
void add_styled_row(std::string& out, int row, int margin, int& pen, int erased) {
    const auto cells = screen.cells[static_cast<std::size_t>(row - 1)];
    const std::string skip = cursor_forward(margin);
    out += margin == 0     ? ""
           : !skip.empty() ? skip
                           : std::string(static_cast<std::size_t>(margin), ' ');
    int end = SCREEN_COLUMNS;
    while (end > 0 && is_blank(cells[static_cast<std::size_t>(end - 1)]) &&
           cells[static_cast<std::size_t>(end - 1)].attribute ==
               cells[SCREEN_COLUMNS - 1].attribute) {
        --end;
    }
    int column = 0;
    int start = 0;
    while (start < end && is_blank(cells[static_cast<std::size_t>(start)]) &&
           cells[static_cast<std::size_t>(start)].attribute == cells[0].attribute) {
        ++start;
    }
    const bool painted = cells[0].attribute == erased;
    const std::string lead = painted ? "" : erase_blanks(start, false, cells[0].attribute);
    const std::string move = cursor_forward(start);
    if (painted && !move.empty() && move.size() < static_cast<std::size_t>(start)) {
        out += move;
        column = start;
    } else if (!lead.empty() && !move.empty() &&
               lead.size() + move.size() < static_cast<std::size_t>(start)) {
        out += pen_change(pen, cells[0].attribute);
        pen = cells[0].attribute;
        out += lead + move;
        column = start;
    }
    while (column < end) {
        const Cell& cell = cells[static_cast<std::size_t>(column)];
        out += pen_change(pen, cell.attribute);
        pen = cell.attribute;
        const std::string glyph = glyph_text(cell.glyph);
        out += glyph;
        int run = 1;
        while (column + run < end && cells[static_cast<std::size_t>(column + run)] == cell) ++run;
        // Not to the row's last column: the cursor would wait there to wrap.
        const int repeats = std::min(run, SCREEN_COLUMNS - 1 - column) - 1;
        const std::string repeat = repeat_last(repeats, glyph.size());
        out += repeat;
        column += repeat.empty() ? 1 : repeats + 1;
    }
    if (end == SCREEN_COLUMNS) return;
    const Cell& last = cells[SCREEN_COLUMNS - 1];
    if (last.attribute == erased) return;
    const int blanks = SCREEN_COLUMNS - end;
    // Erasing to the end of the line would color what lies beyond the 80 columns.
    const bool at_edge = margin == 0 && output_width() == SCREEN_COLUMNS;
    const std::string erase = erase_blanks(blanks, at_edge, last.attribute);
    out += pen_change(pen, last.attribute);
    pen = last.attribute;
    if (!erase.empty()) {
        out += erase;
        return;
    }
    for (int i = 0; i < blanks; ++i) out += glyph_text(last.glyph);
}

// Outside a UTF-8 locale: the same stand-ins as the editor's screen there.
std::string plain_row(int row) {
    if (terminal.utf8) return row_text(row);
    std::string out;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        out += plain_glyph(cell_at(row, column).glyph);
    }
    return out;
}

// The row's words without its frames, the blanks at its ends left out.
std::string row_words(int row) {
    std::string words;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const uint8_t glyph = cell_at(row, column).glyph;
        words +=
            console_state.glyphs->line_shapes[glyph] != 0 ? std::string(" ") : glyph_text(glyph);
    }
    const std::size_t first = words.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return words.substr(first, words.find_last_not_of(' ') - first + 1);
}

}  // namespace

void write_words(int first, int last, std::size_t width, std::FILE* out) {
    if (!terminal.active) terminal.utf8 = utf8_locale();
    std::string text;
    for (int row = first; row <= last; ++row) {
        const std::string words = row_words(row);
        if (!words.empty()) text += words.substr(0, width) + "\n";
    }
    std::fputs(text.c_str(), out);
}

void write_rows(int first, int last, bool styled, std::FILE* out, int margin) {
    std::string text;
    if (!terminal.active) {
        std::setlocale(LC_ALL, "");
        terminal.utf8 = utf8_locale();
    }
    if (styled) load_terminfo_colors();
    int pen = -1;
    // Where the rows fill the terminal's width: everything below the cursor erased in the
    // colors of their ground at once, so that their blanks need not be sent; erased in the
    // terminal's own colors again after them.
    int erased = -1;
    if (styled && margin == 0 && output_width() == SCREEN_COLUMNS) {
        const uint8_t ground = screen.cells[static_cast<std::size_t>(first - 1)][0].attribute;
        const std::string erase = erase_below(ground);
        if (!erase.empty()) {
            text += pen_change(pen, ground) + erase;
            pen = erased = ground;
        }
    }
    for (int row = first; row <= last; ++row) {
        if (styled) {
            add_styled_row(text, row, margin, pen, erased);
            text += "\n";
            continue;
        }
        std::string line = plain_row(row);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += std::string(static_cast<std::size_t>(margin), ' ') + line + "\n";
    }
    if (styled) text += pen_change(pen, DEFAULT_PEN);
    if (erased >= 0) text += erase_below(DEFAULT_PEN);
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace console
