// The real terminal behind the screen model: set-up, presenting the model, keys, tone and bell,
// and putting the terminal back as it was.
#pragma once

#include <cstdio>
#include <string>

namespace console {

// Takes over the terminal on standard input and output; on failure says why and changes nothing.
bool start_terminal(std::string& reason);

// Gives the terminal back; with keep_visible the last screen is printed onto the normal screen
// so that it stays visible above the shell prompt.
void stop_terminal(bool keep_visible);

// Prints screen rows after margin blanks: styled with the terminal's colors, or as plain UTF-8
// text without the blanks at the ends of the rows.
void write_rows(int first, int last, bool styled, std::FILE* out, int margin = 0);

// While the terminal is too small, keys are ignored; Esc still gets through when this is set.
extern bool escape_while_too_small;

}  // namespace console
