// Presenting the screen model on the terminal, and the terminal's strings that the styled
// printer shares with it. Curses stays out of this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace console {

// The terminal's strings for the presenter; once setupterm has run.
void learn_terminal_strings();

// The terminal's strings for other writers (the styled printer), padding applied: the change
// from one PC attribute to another (-1: not known; DEFAULT_PEN: the terminal's own colors), a
// move right, and an erase of blanks in the current colors that leaves the cursor where it is
// (empty where the terminal does not erase in its background, or printing is not longer).
constexpr int DEFAULT_PEN = 0xFF;
std::string pen_change(int from, int to);
std::string cursor_forward(int n);
std::string erase_below(uint8_t attribute);  // from the cursor to the end of the screen
std::string repeat_last(int times, std::size_t glyph_size);
std::string erase_blanks(int n, bool to_line_end, uint8_t attribute);

// Sends what the terminal must change to show the model.
void present();

// What present would send, the record of what the terminal shows updated as if it was sent.
std::string presentation();

// The notice of a terminal smaller than 80x25, fitted to it: wrapped at its words, shortened
// where the wrapped lines do not fit, and the size found always shown.
std::vector<std::string> too_small_notice(int across, int down, std::string_view words = {});

// After the terminal showed something else (a suspension): the next present draws it whole.
void forget_shown_screen();

}  // namespace console
