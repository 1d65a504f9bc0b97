/*
 * Draws the preview from the run's table and works out where everything stands from the number of
 * operations and the longest description. draw_menu stores that in menu_layout; draw_menu_item and
 * prompt_row read it, so they are right only after a draw_menu for the present table. A change of
 * the row count or of a description's length therefore needs a full draw_menu, while moving the
 * highlight needs only draw_menu_item for the two rows.
 */
#include "menu/menu_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "table/table_state.h"

namespace menu {

MenuState menu_state;

// Editing holds references, so a command given this one changes the run's own table, selection and
// history. The letters pointer is followed here and must not be null.
Editing run_editing() {
    return Editing{table::operation_table, menu_state.selected_index, menu_state.history,
                   menu_state.hooks,       menu_state.run_over,       *menu_state.letters};
}

namespace {

using namespace console;

constexpr std::string_view HEADING = "Operations: ";
// The box rises as rows are added. With 14 operations its top is row 4, just below a framed title
// in rows 1 to 3; with 15 it is row 3, so the title goes bare on row 1; with 19 it reaches row 1
// and no title fits.
constexpr int FRAMED_TITLE_COUNT = 14;
constexpr int UNTITLED_COUNT = 19;

void draw_title() {
    const table::OperationTable& t = table::operation_table;
    const int length = std::min(static_cast<int>(std::strlen(t.title.data())), LONGEST_SHOWN_TITLE);
    if (length == 0 || t.count >= UNTITLED_COUNT) return;
    // The longest title, 75 characters, starts at 40 - 37 = 3, so its frame runs from column 1 to
    // 79.
    const int column = 40 - length / 2;
    int row = 1;
    if (t.count <= FRAMED_TITLE_COUNT) {
        draw_frame(1, column - 2, 3, column + length + 1, FRAME_SINGLE);
        row = 2;
    }
    move_to(row, column);
    put_text(std::string_view(t.title.data(), static_cast<std::size_t>(length)));
}

int longest_description() {
    const table::OperationTable& t = table::operation_table;
    int longest = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(t.count); ++i) {
        const int length = static_cast<int>(std::strlen(t.descriptions[i].data()));
        if (length > longest) longest = length;
    }
    return longest;
}

}  // namespace

// Ends the title by a NUL at index 75; a shorter one is left as it is.
void cut_to_shown_title(table::OperationTable& t) {
    if (std::strlen(t.title.data()) > static_cast<std::size_t>(LONGEST_SHOWN_TITLE)) {
        t.title[LONGEST_SHOWN_TITLE] = '\0';
    }
}

void apply_table_colors() {
    set_normal_colors(table::operation_table.foreground, table::operation_table.background);
}

// The box ends one row below the last operation, then a blank row, then this one: 10 operations
// end on row 18, so the prompt is on row 21. A long menu holds it at the screen's last row.
int prompt_row() {
    const int row = menu_layout.last_row + 3;
    return row > SCREEN_ROWS ? SCREEN_ROWS : row;
}

void draw_menu_item(int index, int foreground, int background) {
    const table::OperationTable& t = table::operation_table;
    const auto at = static_cast<std::size_t>(index);
    const int row = menu_layout.first_row + index;
    set_colors(foreground, background & 7);
    move_to(row, menu_layout.left_column);
    const std::array<char, 4> prefix{' ', static_cast<char>(t.keys[at] & 0xFF), ' ', '\0'};
    put_text(std::string_view(prefix.data(), 3));
    // Three columns went to the letter and its blanks; the next holds the vertical line, which is
    // skipped so that redrawing a row does not break it.
    move_to(row, menu_layout.left_column + 4);
    // Zeroed, and filled with one character less than its size, so the text always ends in a NUL.
    std::array<char, 82> line{};
    std::strncpy(line.data(), t.descriptions[at].data(), line.size() - 1);
    // Pads to the right edge, so the highlight covers the whole row: a longest description of 40
    // gives columns 18 to 62 and a text width of 41.
    pad_right(line.data(), menu_layout.right_column - menu_layout.left_column - 3);
    put_text(line.data());
    set_colors(t.foreground, t.background & 7);
    set_cursor_shape(CURSOR_HIDDEN);
}

void draw_menu() {
    const table::OperationTable& t = table::operation_table;
    apply_table_colors();
    clear_screen();
    draw_title();
    MenuLayout& layout = menu_layout;
    // Centers the rows: 10 operations start at (28 - 10) / 2 = 9 and end at 18, with the heading
    // on 7 and the box from 6 to 19. The layout must be complete before the first draw_menu_item.
    layout.first_row = static_cast<int16_t>((28 - t.count) / 2);
    print_row = static_cast<int16_t>(layout.first_row - 2);
    print_centered(HEADING);
    layout.last_row = static_cast<int16_t>(layout.first_row + t.count - 1);
    const int longest = longest_description();
    // Halving drops the odd character, but the width left for the text, twice the half plus one,
    // still holds it: 41 gives 41.
    layout.left_column = static_cast<int16_t>(38 - longest / 2);
    layout.right_column = static_cast<int16_t>(42 + longest / 2);
    for (int i = 0; i < t.count; ++i) draw_menu_item(i, t.foreground, t.background);
    draw_frame(layout.first_row - 3, layout.left_column - 1, layout.last_row + 1,
               layout.right_column + 1, FRAME_DOUBLE);
    draw_frame(layout.first_row - 1, layout.left_column - 1, layout.first_row - 1,
               layout.right_column + 1, FRAME_RULE);
    draw_frame(layout.first_row - 1, layout.left_column + 3, layout.last_row + 1,
               layout.left_column + 3, FRAME_COLUMN);
}

}  // namespace menu
