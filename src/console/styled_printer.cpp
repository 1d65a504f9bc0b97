// The styled printer behind --print and the closing screen; includes curses for terminfo.
#include "console/styled_printer.h"

#include <unistd.h>

#include <clocale>
#include <string>

#include "console/cp437.h"
#include "console/screen_text.h"
#include "console/terminal_state.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>
#include <term.h>

namespace console {

namespace {

void add_capability(std::string& out, const char* name) {
    if (const char* text = capability(name)) out += text;
}

void add_capability(std::string& out, const char* name, int value) {
    if (const char* text = capability(name)) out += tiparm(text, value);
}

std::string color_sequence(uint8_t attribute) {
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    std::string out;
    add_capability(out, "sgr0");
    if (terminal.colors == ColorMode::SIXTEEN) {
        add_capability(out, "setaf", ansi_color(foreground));
        add_capability(out, "setab", ansi_color(background));
    } else if (terminal.colors == ColorMode::EIGHT) {
        if (foreground & 8) add_capability(out, "bold");
        add_capability(out, "setaf", ansi_color(foreground & 7));
        add_capability(out, "setab", ansi_color(background));
    } else if (reversed_without_colors(attribute)) {
        add_capability(out, "rev");
    }
    return out;
}

char plain_glyph(uint8_t glyph) {
    const uint8_t directions = CP437_LINES[glyph];
    if (directions == (LINE_LEFT | LINE_RIGHT)) return '-';
    if (directions == (LINE_UP | LINE_DOWN)) return '|';
    if (directions != 0) return '+';
    return CP437_ASCII[glyph];
}

// Outside a running screen the colors are what terminfo says the terminal has.
void load_terminfo_colors() {
    if (terminal.active) return;
    int error = 0;
    if (cur_term == nullptr && setupterm(nullptr, STDOUT_FILENO, &error) != OK) return;
    terminal.colors = terminfo_color_mode();
}

std::string styled_row(int row) {
    std::string out;
    int shown = -1;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const Cell& cell = cell_at(row, column);
        if (cell.attribute != shown) {
            out += color_sequence(cell.attribute);
            shown = cell.attribute;
        }
        out += terminal.utf8 ? utf8_of(CP437_UNICODE[cell.glyph])
                             : std::string(1, plain_glyph(cell.glyph));
    }
    add_capability(out, "sgr0");
    return out;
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

}  // namespace

void write_rows(int first, int last, bool styled, std::FILE* out, int margin) {
    std::string text;
    if (!terminal.active) {
        std::setlocale(LC_ALL, "");
        terminal.utf8 = utf8_locale();
    }
    if (styled) load_terminfo_colors();
    for (int row = first; row <= last; ++row) {
        std::string line = styled ? styled_row(row) : plain_row(row);
        if (!styled) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
        }
        text += std::string(static_cast<std::size_t>(margin), ' ') + line + "\n";
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace console
