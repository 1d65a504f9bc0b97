// The shared rules of the terminal backend; includes curses for terminfo.
#include "console/terminal_state.h"

#include <langinfo.h>

#include <cstring>

#include <curses.h>
#include <term.h>

namespace console {

// Keeps the one terminal record the backend shares, and asks terminfo and the locale about the
// terminal. learn_keys writes what it finds into that record; the color and locale questions only
// return their answers.
TerminalState terminal;

const char* capability(const char* name) {
    const char* text = tigetstr(name);
    // tigetstr gives -1 for a name that is no string capability and null for one the terminal
    // lacks; both become nullptr.
    return text == nullptr || text == reinterpret_cast<char*>(-1) ? nullptr : text;
}

ColorMode color_mode_for(int colors, int pairs) {
    if (colors >= 16 && pairs > 128) return ColorMode::SIXTEEN;
    if (colors >= 8 && pairs >= 64) return ColorMode::EIGHT;
    return ColorMode::NONE;
}

void learn_keys() {
    std::vector<std::pair<std::string, const char*>> terminfo;
    for (const std::string& name : key_capability_names()) {
        terminfo.emplace_back(name, capability(name.c_str()));
    }
    terminal.sequences = key_sequences(terminfo);
}

ColorMode terminfo_color_mode() {
    return color_mode_for(tigetnum("colors"), tigetnum("pairs"));
}

bool utf8_locale() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool reversed_without_colors(int attribute) {
    static constexpr auto LUMINANCE = std::to_array<double>(
        {0, 0.1, 0.35, 0.45, 0.2, 0.3, 0.4, 0.65, 0.3, 0.4, 0.7, 0.8, 0.5, 0.6, 0.85, 1.0});
    static_assert(LUMINANCE.size() == 16, "one for each PC color");
    const auto foreground = static_cast<std::size_t>(attribute & 15);
    const auto background = static_cast<std::size_t>((attribute >> 4) & 7);
    // For 0x70 the background's 0.65 beats the foreground's 0, so it is reversed; 0x07 is not, nor
    // is a tie.
    return LUMINANCE[background] > LUMINANCE[foreground];
}

}  // namespace console
