/*
 * Diffs the two texts once, keeps the lines with the scroll position in a Shown, and loops on keys
 * until one is neither F1 nor a scroll key. A scroll key changes the first line shown, and
 * draw_lines then repaints the line rows alone; the heading, frames and key line are drawn once by
 * draw_screen. While the loop runs, menu_state.place is DIFFERENCE, so that F1 finds this screen's
 * page. The screen itself is left standing at the end: putting back what was there before is up to
 * the caller.
 */
#include "menu/difference_screen.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/frames.h"
#include "console/keys.h"
#include "console/screen.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "menu/menu_state.h"
#include "table/line_diff.h"
#include "table/table_state.h"

namespace menu {

namespace {

using namespace console;

constexpr std::string_view HEADING = "WHAT THE SAVE CHANGES";
constexpr std::string_view NO_DIFFERENCE = "The save writes the file as it is on disk.";
constexpr std::string_view KEYS_TEXT =
    "- on disk   + as written   Up, Down, PgUp, PgDn scroll   any other key goes back";
constexpr int FIRST_ROW = 3;
constexpr int LAST_ROW = 23;
// Both ends count, so 23 - 3 + 1 = 21 lines show at once; a page key moves by the same number.
constexpr int ROWS = LAST_ROW - FIRST_ROW + 1;
constexpr int KEYS_ROW = 25;
// The colors of the marked lines: red for what goes, green for what comes, on the table's
// background; a hunk's head in cyan.
constexpr uint8_t TAKEN_OUT = 12, PUT_IN = 10, HUNK = 11;

// The whole diff, and the index from 0 of the line on the top row.
struct Shown {
    std::vector<table::DiffLine> lines;
    int first = 0;
};

// CR LF is the usual end and gets no mark. The others are spelled out, since two lines may differ
// in nothing but their ends and would look alike on the screen.
std::string end_mark(const table::DiffLine& line) {
    if (line.kind == '@' || line.end == "\r\n") return {};
    if (line.end == "\n") return " [LF]";
    if (line.end == "\r") return " [CR]";
    if (line.end == "\n\r") return " [LF CR]";
    return " [no line end]";
}

// Repaints the 21 line rows from shown.first on; rows past the last line stay blank.
void draw_lines(const Shown& shown) {
    const table::OperationTable& t = table::operation_table;
    for (int i = 0; i < ROWS; ++i) {
        const int at = shown.first + i;
        clear_row(FIRST_ROW + i);
        if (at >= static_cast<int>(shown.lines.size())) continue;
        const table::DiffLine& line = shown.lines[static_cast<std::size_t>(at)];
        const uint8_t foreground = line.kind == '-'   ? TAKEN_OUT
                                   : line.kind == '+' ? PUT_IN
                                   : line.kind == '@' ? HUNK
                                                      : static_cast<uint8_t>(t.foreground & 0x0F);
        // The background goes in bits 4 to 6 and the foreground in the low four: a taken-out line
        // on background 1 gives 1 << 4 | 12 = 28.
        screen.attribute = static_cast<uint8_t>((t.background & 7) << 4 | foreground);
        // A hunk's head is shown as its text alone; the other lines get their kind as a first
        // character, which moves the text one column right.
        std::string text = line.kind == '@' ? line.text : std::string(1, line.kind) + line.text;
        text += end_mark(line);
        if (text.size() > static_cast<std::size_t>(SCREEN_COLUMNS))
            text.resize(static_cast<std::size_t>(SCREEN_COLUMNS));
        move_to(FIRST_ROW + i, 1);
        put_text(text);
        apply_table_colors();
    }
}

void draw_screen(const Shown& shown) {
    apply_table_colors();
    clear_screen();
    print_row = 1;
    print_centered(HEADING);
    draw_frame(2, 1, 2, SCREEN_COLUMNS, FRAME_LINE);
    draw_frame(24, 1, 24, SCREEN_COLUMNS, FRAME_LINE);
    print_row = KEYS_ROW;
    print_centered(KEYS_TEXT);
    if (shown.lines.empty()) {
        print_row = FIRST_ROW;
        print_centered(NO_DIFFERENCE);
    }
    draw_lines(shown);
    set_cursor_shape(CURSOR_HIDDEN);
}

struct Scroll {
    KeyCode key;
    int by;
};
// More than the lines to scroll, so the clamp turns it into the first or last position, yet small
// enough that adding it to a position does not overflow an int.
constexpr int FAR = 1 << 20;
constexpr auto SCROLLS = std::to_array<Scroll>({
    {KEYCODE_UP, -1},
    {KEYCODE_DOWN, 1},
    {KEYCODE_PAGE_UP, -ROWS},
    {KEYCODE_PAGE_DOWN, ROWS},
    {KEYCODE_HOME, -FAR},
    {KEYCODE_END, FAR},
    {KEYCODE_WHEEL_UP, -1},
    {KEYCODE_WHEEL_DOWN, 1},
});

}  // namespace

void show_difference(std::string_view on_disk, std::string_view to_write) {
    Shown shown{table::line_diff(on_disk, to_write)};
    const Place place = menu_state.place;
    menu_state.place = Place::DIFFERENCE;
    draw_screen(shown);
    for (;;) {
        const KeyCode key = read_key();
        if (key == KEYCODE_F1) {
            show_help();
            continue;
        }
        const auto scroll = std::find_if(SCROLLS.begin(), SCROLLS.end(),
                                         [key](const Scroll& s) { return s.key == key; });
        if (scroll == SCROLLS.end()) break;
        // The last position that still fills the screen: 30 lines give 30 - 21 = 9, and 21 lines
        // or fewer give 0, so nothing scrolls.
        const int last_first = std::max(static_cast<int>(shown.lines.size()) - ROWS, 0);
        const int first = std::clamp(shown.first + scroll->by, 0, last_first);
        if (first == shown.first) continue;
        shown.first = first;
        draw_lines(shown);
    }
    menu_state.place = place;
}

}  // namespace menu
