// What the terminal backend's files share: the state of the terminal the run has taken over,
// and the small rules that more than one of them needs. Curses stays out of this header; its
// functions are defined in terminal_state.cpp.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <map>

#include "console/keys.h"
#include "console/screen.h"

namespace console {

enum class ColorMode { SIXTEEN, EIGHT, NONE };

struct TerminalState {
    bool active = false;
    bool utf8 = true;
    bool linux_console = false;
    ColorMode colors = ColorMode::NONE;
    bool too_small = false;
    bool needs_full_redraw = true;
    int shown_shape = -1;
    std::map<int, KeyCode> key_map;               // curses key numbers to PC key codes
    std::array<unsigned long, 128> attributes{};  // curses video attributes of each PC attribute
    std::array<short, 128> pairs{};               // and its color pair
    uint8_t normal = 0x07;                        // the PC attribute that is color pair 0
    int top = 0;         // where the 80x25 screen stands in a larger terminal: rows above it
    int left = 0;        // and columns left of it
    bool mouse = false;  // mouse reporting asked of the terminal
    // What curses was last given, so that a present hands it only the cells that changed.
    std::array<std::array<Cell, SCREEN_COLUMNS>, SCREEN_ROWS> presented{};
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

// Color pairs and attributes for every PC attribute, with this one as pair 0.
void use_normal_colors(uint8_t normal);
void choose_color_mode();

// Copies the model to the terminal: only the cells that changed since the last present.
void present();

// Key decoding: the sequences taught to curses, and the PC key code for what it delivers.
void learn_fixed_keys();
void learn_keys();

// The end of the run from outside: a signal, or a terminal that went away.
void install_signal_handlers();
int pending_signal();
[[noreturn]] void end_from_outside(int status);

}  // namespace console
