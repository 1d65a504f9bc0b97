/*
 * Asks for the menu's title, then its foreground and background colors, and stores them in the
 * table. Each question uses form slot 0, so an answer must be read before the next question is
 * asked. The title is stored as soon as it is accepted, whereas the colors wait in local variables
 * until both are valid and differ.
 */
#include "menu/title_and_colors.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/menu_display.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

constexpr int TITLE_LABEL_COLUMN = 4;
constexpr int TITLE_FIELD_COLUMN = 11;
constexpr int COLOR_ROW = 15;
constexpr int COLOR_COLUMN = 55;
constexpr int LIST_FIRST_ROW = 5;

// The blanks at the ends make all lines equally wide: each is centered on its own, and the columns
// would not line up otherwise.
constexpr auto FOREGROUND_COLORS = std::to_array<std::string_view>({
    "0 - Black      8 - Grey     ",
    "1 - Blue       9 - L.Blue   ",
    "2 - Green     10 - L.Green  ",
    "3 - Cyan      11 - L.Cyan   ",
    "4 - Red       12 - L.Red    ",
    "5 - Magenta   13 - L.Magenta",
    "6 - Brown     14 - Yellow   ",
    "7 - White     15 - L.White  ",
});

constexpr auto BACKGROUND_COLORS = std::to_array<std::string_view>({
    "0 - Black  ",
    "1 - Blue   ",
    "2 - Green  ",
    "3 - Cyan   ",
    "4 - Red    ",
    "5 - Magenta",
    "6 - Brown  ",
    "7 - White  ",
});

// Holds a reference to its list, so the list must outlive it, as the constants above do. Both
// lists have eight lines; the foreground fits 16 colors by putting two on a line.
struct ColorScreen {
    std::string_view heading;
    int frame_left;
    int frame_right;
    const std::array<std::string_view, 8>& colors;
    std::string_view question;
};

const ColorScreen FOREGROUND_SCREEN{"FOREGROUND COLORS", 20, 60, FOREGROUND_COLORS,
                                    "Enter the foreground color"};
const ColorScreen BACKGROUND_SCREEN{"BACKGROUND COLORS", 30, 50, BACKGROUND_COLORS,
                                    "Enter the background color"};

void draw_color_screen(const ColorScreen& screen_text) {
    clear_screen();
    print_row = 3;
    print_centered(screen_text.heading);
    draw_frame(4, screen_text.frame_left, 13, screen_text.frame_right, FRAME_SINGLE);
    // The eight lines take rows 5 to 12, just inside the frame on rows 4 and 13.
    print_row = LIST_FIRST_ROW;
    for (std::string_view line : screen_text.colors) print_centered_line(line);
    print_row = COLOR_ROW;
    print_centered(screen_text.question);
}

// Asks one color on its screen's field; false when the question was abandoned.
bool ask_color(const char* format, int shown, std::string_view ranges) {
    // The color now in use is the answer to start with: 7 appears as 07 in the foreground field
    // and as 7 in the background field.
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), format, shown);
    form::fill_field(0, COLOR_ROW, COLOR_COLUMN, text.data(), ranges);
    menu_state.place = Place::COLORS;
    form::edit_form(1);
    return form::abort_requested == 0;
}

bool edit_title(table::OperationTable& t) {
    const int row = prompt_row();
    clear_row(row);
    move_to(row, TITLE_LABEL_COLUMN);
    put_text("Title");
    std::array<char, TITLE_FIELD_WIDTH + 1> shown{};
    table::copy_bounded(shown, t.title.data());
    pad_right(shown.data(), TITLE_FIELD_WIDTH);
    form::fill_field(0, row, TITLE_FIELD_COLUMN, shown.data(), form::DEFAULT_RANGES);
    menu_state.place = Place::TITLE;
    form::edit_form(1);
    // Esc leaves before the table is touched, so the old title stays.
    if (form::abort_requested) return false;
    table::copy_bounded(t.title, form::field_buffers[0].data());
    // Takes off the blanks the field was padded with, so they do not count as part of the title.
    table::trim_right(t.title.data());
    return true;
}

}  // namespace

void edit_title_and_colors(Editing& editing) {
    table::OperationTable& t = editing.table;
    if (!edit_title(t)) return;
    int foreground = t.foreground;
    int background = t.background;
    for (;;) {
        draw_color_screen(FOREGROUND_SCREEN);
        for (;;) {
            // Esc here ends the command with the old colors, but the title accepted before is
            // already stored.
            if (!ask_color("%2.2d", foreground, "  09")) return;
            const int answer = table::parse_decimal(form::field_buffers[0].data());
            // The ranges allow blanks and digits but do not limit the number: 42 can be typed. It
            // is refused with a tone, and the question comes again with the earlier color.
            if (answer <= LAST_FOREGROUND) {
                foreground = answer;
                break;
            }
            beep();
        }
        draw_color_screen(BACKGROUND_SCREEN);
        // Esc here goes back to the foreground screen, which then shows the color just chosen. The
        // range 0 to 7 already limits the answer to the list, so no check follows.
        if (!ask_color("%1.1d", background, "07")) continue;
        background = table::parse_decimal(form::field_buffers[0].data());
        // Text in the color of its background could not be read. After 3 and 3 both questions are
        // asked again, starting from those answers.
        if (foreground == background) {
            beep();
            continue;
        }
        t.foreground = static_cast<int16_t>(foreground);
        t.background = static_cast<int16_t>(background);
        return;
    }
}

}  // namespace menu
