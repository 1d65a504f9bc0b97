// What the terminal backend's files share: the state of the terminal the run has taken over,
// and the small rules that more than one of them needs. Curses stays out of this header; its
// functions are defined in terminal_state.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal_keys.h"

namespace console {

enum class ColorMode { SIXTEEN, EIGHT, NONE };

// The terminal's strings the presenter uses, looked up once per terminal.
struct TerminalStrings {
    const char* cup_;
    const char* cuf_;
    const char* cub_;
    const char* cud_;
    const char* cuu_;
    const char* hpa_;
    const char* vpa_;
    const char* cuf1_;
    const char* cub1_;
    const char* cud1_;
    const char* el_;
    const char* ech_;
    const char* rep_;
    const char* clear_;
    const char* setaf_;
    const char* setab_;
    const char* sgr0_;
    const char* bold_;
    const char* rev_;
    const char* smacs_;
    const char* rmacs_;
    const char* civis_;
    const char* cnorm_;
    const char* ss_;
    bool back_color_erase_;
    bool eat_newline_;
};

struct TerminalState {
    bool active = false;
    bool utf8 = true;
    bool linux_console = false;
    ColorMode colors = ColorMode::NONE;
    bool too_small = false;
    std::string too_small_words_shown;  // what the notice said besides the size
    bool needs_full_redraw = true;
    int shown_shape = -1;
    KeySequences sequences;    // what the keys send, from terminfo and the usual ones
    std::string typed;         // bytes read and not yet decoded
    int escape_delay_ms = 25;  // how long a sequence that has begun is waited for
    uint8_t normal = 0x07;     // the colors around the 80x25 screen in a larger terminal
    int top = 0;               // where the 80x25 screen stands in a larger terminal: rows above it
    int left = 0;              // and columns left of it
    bool mouse = false;        // mouse reporting asked of the terminal
    bool sgr_mouse_asked = false;  // and its 1006 form by the editor itself
    // What the terminal shows, cell by cell over its whole size, so that a present sends only
    // what differs; and where its cursor and its pen are (-1: not known).
    std::vector<std::vector<Cell>> shown;
    int cursor_y = -1;
    int cursor_x = -1;
    int pen = -1;
    bool alternate_characters = false;
    TerminalStrings strings{};
    // What one present wants the terminal to show, and the bytes it sends for that.
    std::vector<std::vector<Cell>> wanted;
    std::string out;
};

extern TerminalState terminal;

// A terminfo string capability, or nullptr when the terminal does not have it.
const char* capability(const char* name);

// 16 colors with a pair for each of the 128 PC attributes; 8 colors and the bold attribute;
// or none.
ColorMode color_mode_for(int colors, int pairs);

// Whether the locale the program runs in (as set from the environment) is UTF-8.
bool utf8_locale();

// On a terminal without colors, an attribute whose background is brighter than its foreground
// (the picker's highlight) is shown in reverse video.
bool reversed_without_colors(int attribute);

// PC colors are red and blue swapped against ANSI.
constexpr short ansi_color(int pc) {
    return static_cast<short>((pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}

// What terminfo says of the terminal's colors (setupterm must have run).
ColorMode terminfo_color_mode();

// The sequences the terminal's keys send, from its terminfo entry and the usual ones.
void learn_keys();

// The end of the run from outside: the ending signals are noted, and the number of the one
// noted (0: none) is asked where the editor waits.
void install_signal_handlers();
int noted_ending_signal();

}  // namespace console
