/*
 * Draws the menu of one table and writes it to standard output, as text or as a picture. It goes
 * through start_editor and draw_menu, the same calls the editor makes, so a change to either shows
 * here too. The result is the exit status: 0 when written, 1 when a picture failed, 2 when the
 * table or the request was refused.
 */
#include "program/print_menu.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/screen.h"
#include "console/screen_picture.h"
#include "console/screen_text.h"
#include "console/styled_printer.h"
#include "menu/menu_display.h"
#include "program/command_loop.h"
#include "program/read_failure.h"
#include "table/table_file.h"

namespace program {

namespace {

// The screen as a picture on standard output; a character no font has said once on standard
// error.
int print_picture(const PrintChoice& choice) {
    console::VgaFonts fonts;
    console::PictureGlyphs draw{*console::console_state.glyphs, fonts, {}};
    std::string reason;
    bool written = true;
    if (choice.as == PrintAs::SVG) {
        // Nothing is checked here, so written stays true; main finds a failed write when it
        // flushes standard output.
        std::fputs(console::screen_svg(console::screen, draw, choice.scale).c_str(), stdout);
    } else {
        written = console::write_png(console::screen_picture(console::screen, draw), choice.scale,
                                     stdout, reason);
    }
    // Asked only after the drawing, which is what uses the fonts.
    if (!fonts.problem().empty()) {
        std::fprintf(stderr, "tavelo-edit: %s\n", fonts.problem().c_str());
        return 1;
    }
    // A missing character is only reported and leaves the status as it is.
    for (const char32_t missing : draw.missing) {
        std::fprintf(stderr, "tavelo-edit: no VGA font has %s (U+%04X): drawn as a stand-in\n",
                     console::utf8_of(missing).c_str(), static_cast<unsigned>(missing));
    }
    if (!written) std::fprintf(stderr, "tavelo-edit: %s\n", reason.c_str());
    return written ? 0 : 1;
}

}  // namespace

int print_menu(table::TableStore& store, const PrintChoice& choice) {
    // Refused before the table is loaded; an SVG is text and may go to a terminal.
    if (choice.as == PrintAs::PNG && ::isatty(STDOUT_FILENO) != 0) {
        std::fputs(
            "tavelo-edit: a PNG is no text for a terminal: redirect it "
            "(tavelo-edit --print --png menu.tbl > menu.png)\n",
            stderr);
        return 2;
    }
    start_editor();
    if (refused_as_unreadable(store.name(), table::load_table(store, table::operation_table)))
        return 2;
    menu::draw_menu();
    if (choice.as != PrintAs::TEXT) return print_picture(choice);
    // NO_COLOR set and not empty: no color sequences.
    const char* no_color = std::getenv("NO_COLOR");
    // NO_COLOR=1 turns colors off, NO_COLOR= does not; output to a pipe or file has none either
    // way.
    const bool colors = no_color == nullptr || *no_color == '\0';
    console::write_rows(1, menu::menu_layout.last_row + 1, colors && ::isatty(STDOUT_FILENO) != 0,
                        stdout);
    return 0;
}

}  // namespace program
