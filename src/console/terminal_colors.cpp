// Color pairs for the PC attributes; includes curses.
#include <curses.h>

#include "console/terminal_state.h"

namespace console {

namespace {

// The color combination a pair stands for: all 16 x 8 on 16-color terminals, the low three
// bits of the foreground on 8-color ones.
int combination(int attribute) {
    return terminal.colors == ColorMode::EIGHT ? (attribute & 0x70) >> 1 | (attribute & 7)
                                               : attribute & 0x7F;
}

short pair_number(int attribute, int normal_combination) {
    const int number = combination(attribute);
    if (number == normal_combination) return 0;
    if (terminal.colors == ColorMode::SIXTEEN) return static_cast<short>(1 + number);
    // Eight colors: the combination that pair 0 would have stood for takes the normal
    // colors' number instead.
    return static_cast<short>(number == 0 ? normal_combination : number);
}

}  // namespace

void choose_color_mode() {
    terminal.colors = ColorMode::NONE;
    if (has_colors() && start_color() == OK) terminal.colors = color_mode_for(COLORS, COLOR_PAIRS);
}

// The table's colors become pair 0, the colors curses returns to after every update, so that
// text in them needs no color change at all.
void use_normal_colors(uint8_t normal) {
    terminal.normal = normal;
    const bool eight = terminal.colors == ColorMode::EIGHT;
    if (terminal.colors != ColorMode::NONE) {
        const int normal_foreground = eight ? normal & 7 : normal & 15;
        assume_default_colors(ansi_color(normal_foreground), ansi_color((normal >> 4) & 7));
    }
    const int normal_combination = combination(normal);
    for (int attribute = 0; attribute < 128; ++attribute) {
        const int foreground = attribute & 15;
        const int background = (attribute >> 4) & 7;
        short pair = 0;
        attr_t extra = A_NORMAL;
        if (terminal.colors == ColorMode::NONE) {
            if (reversed_without_colors(attribute)) extra |= A_REVERSE;
        } else {
            pair = pair_number(attribute, normal_combination);
            if (eight && (foreground & 8)) extra |= A_BOLD;
        }
        if (pair != 0) {
            init_pair(pair, ansi_color(eight ? foreground & 7 : foreground),
                      ansi_color(background));
        }
        terminal.pairs[static_cast<std::size_t>(attribute)] = pair;
        terminal.attributes[static_cast<std::size_t>(attribute)] = extra;
    }
    terminal.needs_full_redraw = true;
}

}  // namespace console
