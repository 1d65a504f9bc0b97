/*
 * Draws the menu into the console's cell buffer and compares glyphs, colours and the measured
 * layout with what the table in memory calls for. A test changes the global operation_table, calls
 * draw_menu, which also sets menu_layout, and reads the cells back. Screen rows and columns count
 * from 1. The expected places follow one rule: the first operation is on row (28 - count) / 2, the
 * box begins three rows above it and ends just below the last one, and its sides lie evenly about
 * column 40.
 */
#include <string>

#include "console/frames.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/fields.h"
#include "menu/menu_display.h"
#include "program/start_notices.h"
#include "support.h"
#include "table/table_state.h"
#include "table/text.h"

namespace {

using console::cell_at;
using console::row_text;
using menu::menu_layout;
using table::operation_table;
using testing_support::screen_picture;

class MenuDisplayTest : public testing_support::EditorTest {};

TEST_F(MenuDisplayTest, TheBuiltInTable) {
    menu::draw_menu();
    EXPECT_EQ(screen_picture(1, 17),
              "                                  ┌────────┐\n"
              "                                  │ TAVELO │\n"
              "                                  └────────┘\n"
              "\n\n\n\n\n"
              "                             ╔═══════════════════╗\n"
              "                             ║   Operations:     ║\n"
              "                             ╟───┬───────────────╢\n"
              "                             ║ F │Database       ║\n"
              "                             ║ C │Spreadsheet    ║\n"
              "                             ║ T │Word Processing║\n"
              "                             ║ D │DOS COMMAND    ║\n"
              "                             ╚═══╧═══════════════╝\n"
              "\n");
    // With 4 operations the first row is (28 - 4) / 2 = 12 and the last 15. The columns span the
    // inside of the box: three for the letter from 31, one for the line at 34, and 15 for "Word
    // Processing", ending at 49.
    EXPECT_EQ(menu_layout.first_row, 12);
    EXPECT_EQ(menu_layout.last_row, 15);
    EXPECT_EQ(menu_layout.left_column, 31);
    EXPECT_EQ(menu_layout.right_column, 49);
    EXPECT_EQ(row_text(12, 35, 49), "Database       ");
    EXPECT_TRUE(testing_support::region_has_attribute(1, 1, 25, 80, 0x0F));
    EXPECT_EQ(console::screen.cursor_shape, console::CURSOR_HIDDEN);
}

TEST_F(MenuDisplayTest, ThePreviewReplacesWhateverTheScreenHeld) {
    menu::draw_menu();
    const std::string clean = testing_support::screen_picture(1, 25);
    // Text on row 19, below the box, would survive if the painter wrote just its own rows.
    console::set_colors(4, 2);
    console::move_to(19, 1);
    console::put_text("left over from a form                                       x");
    menu::draw_menu();
    EXPECT_EQ(testing_support::screen_picture(1, 25), clean);
    EXPECT_TRUE(testing_support::region_has_attribute(1, 1, 25, 80, 0x0F));
}

TEST_F(MenuDisplayTest, TheTablesColorsAndNothingButTheScreenChanged) {
    operation_table.foreground = 14;
    operation_table.background = 1;
    form::abort_requested = 1;
    // Copied after the colours are set, so a difference can come from draw_menu alone.
    const table::OperationTable before = operation_table;
    menu::draw_menu();
    EXPECT_TRUE(testing_support::region_has_attribute(1, 1, 25, 80, 0x1E));
    EXPECT_EQ(form::abort_requested, 1) << "the command loop clears the flag, not the painter";
    EXPECT_EQ(table::first_difference(before, operation_table), "");
}

TEST_F(MenuDisplayTest, AnEmptyTable) {
    operation_table.count = 0;
    menu::draw_menu();
    EXPECT_EQ(screen_picture(11, 15),
              "                                    ╔═════╗\n"
              "                                 Ope║ation║:\n"
              "                                    ╟───┬─╢\n"
              "                                    ╚═══╧═╝\n"
              "\n");
    // With count 0 the first row is 28 / 2 = 14 and the last is one less, which makes the range
    // from first to last empty. The prompt still stands three rows below the last, at 16.
    EXPECT_EQ(menu_layout.first_row, 14);
    EXPECT_EQ(menu_layout.last_row, 13);
    EXPECT_EQ(menu::prompt_row(), 16);
}

TEST_F(MenuDisplayTest, ANarrowBoxOverwritesTheHeading) {
    testing_support::set_rows(2);
    table::copy_bounded(operation_table.descriptions[0], "abc");
    table::copy_bounded(operation_table.descriptions[1], "de");
    menu::draw_menu();
    // longest 3: the sides stand at columns 36 and 44, inside the heading's columns 34 to 45
    EXPECT_EQ(row_text(11, 33, 46), " Op║rations║  ");
    EXPECT_EQ(row_text(13, 36, 44), "║ A │abc║");
}

TEST_F(MenuDisplayTest, AFortyCharacterDescription) {
    table::copy_bounded(operation_table.descriptions[1], std::string(40, 'x'));
    menu::draw_menu();
    // The sides lie evenly about column 40, so an even longest text gets a spare column: 3 + 1 +
    // 40 cells need 44, but 18 to 62 is 45, and a blank shows before the right side.
    EXPECT_EQ(menu_layout.left_column, 18);
    EXPECT_EQ(menu_layout.right_column, 62);
    EXPECT_EQ(row_text(13, 17, 63), "║ C │" + std::string(40, 'x') + " ║");
    EXPECT_EQ(row_text(12, 22, 63), "Database" + std::string(33, ' ') + "║");
}

TEST_F(MenuDisplayTest, WhereTheTitleAndTheBoxStandByCount) {
    // The framed title takes three rows, so it needs the box top at row 4 or lower; a top at 2 or
    // 3 leaves it row 1 without the frame, and a top at 1 leaves it no place. For 15 operations
    // the first row is 13 / 2 = 6, rounded down, and the top is 3.
    const struct {
        int count, box_top, box_bottom;
        const char* title_rows;
    } cases[] = {
        {14, 4, 21, "framed"}, {15, 3, 21, "row 1"}, {18, 2, 23, "row 1"},
        {19, 1, 23, "none"},   {20, 1, 24, "none"},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        testing_support::set_rows(c.count);
        menu::draw_menu();
        SCOPED_TRACE(c.count);
        const int left = menu_layout.left_column - 1;
        EXPECT_EQ(row_text(c.box_top, left, left), "╔");
        EXPECT_EQ(row_text(c.box_bottom, left, left), "╚");
        const std::string title = std::string(c.title_rows);
        if (title == "framed") {
            EXPECT_EQ(row_text(2, 35, 44), "│ TAVELO │");
        } else if (title == "row 1") {
            EXPECT_EQ(row_text(1, 37, 42), "TAVELO");
            EXPECT_EQ(row_text(2, 35, 44).find("TAVELO"), std::string::npos);
        } else {
            EXPECT_EQ(screen_picture(1, 25).find("TAVELO"), std::string::npos);
        }
        // Three rows below the last operation, but held to the screen: 20 operations end on row
        // 23, which would give 26, so the prompt goes to 25.
        EXPECT_EQ(menu::prompt_row(), c.count >= 18 ? 25 : menu_layout.last_row + 3);
    }
}

TEST_F(MenuDisplayTest, ALongTitleIsShownAtItsFirst75CharactersAndCutAsItIsLoaded) {
    std::string title;
    for (int i = 0; i < 80; ++i) title += static_cast<char>('a' + i % 26);
    table::copy_bounded(operation_table.title, title);
    testing_support::set_rows(10);
    menu::draw_menu();
    // The frame adds a side and a blank at both ends, 75 + 4 = 79 columns, which just fits in the
    // 80.
    EXPECT_EQ(row_text(2, 3, 77), title.substr(0, 75));
    EXPECT_EQ(row_text(1, 1, 1), "┌");
    EXPECT_EQ(row_text(3, 79, 79), "┘");
    EXPECT_EQ(std::string(operation_table.title.data()), title) << "drawing changes no data";

    testing_support::ScratchDirectory dir;
    table::use_table_file(dir.path("long.tbl"));
    // The file holds all 80 characters, so the cut to 75 seen below is the loader's work.
    testing_support::write_file(table::table_name(), "15,0,0," + title + "\r\n");
    program::load_table_file();
    EXPECT_EQ(std::string(operation_table.title.data()), title.substr(0, 75));

    testing_support::set_rows(19);
    menu::draw_menu();
    EXPECT_EQ(screen_picture(1, 25).find("abcdefgh"), std::string::npos);
}

TEST_F(MenuDisplayTest, AOneCharacterTitle) {
    table::copy_bounded(operation_table.title, "M");
    menu::draw_menu();
    EXPECT_EQ(row_text(1, 38, 42), "┌───┐");
    EXPECT_EQ(row_text(2, 38, 42), "│ M │");
}

TEST_F(MenuDisplayTest, AnEmptyTitleIsNotDrawn) {
    operation_table.title[0] = '\0';
    menu::draw_menu();
    EXPECT_EQ(screen_picture(1, 3), "\n\n\n");
}

TEST_F(MenuDisplayTest, AHighlightedItemSwapsTheColorsAndDropsTheBrightBit) {
    // The highlight takes the foreground less its bright bit, 8, as the background: 14 on 1
    // becomes 1 on 14 - 8 = 6, which is 0x61.
    const struct {
        int foreground, background;
        unsigned highlight;
    } cases[] = {{15, 0, 0x70}, {14, 1, 0x61}, {9, 7, 0x17}};
    for (const auto& c : cases) {
        operation_table.foreground = static_cast<int16_t>(c.foreground);
        operation_table.background = static_cast<int16_t>(c.background);
        menu::draw_menu();
        menu::draw_menu_item(1, c.background, c.foreground);
        EXPECT_TRUE(testing_support::region_has_attribute(13, 31, 13, 33, c.highlight));
        EXPECT_TRUE(testing_support::region_has_attribute(13, 35, 13, 49, c.highlight));
        const unsigned normal = static_cast<unsigned>((c.background << 4) | c.foreground);
        EXPECT_TRUE(testing_support::region_has_attribute(13, 34, 13, 34, normal))
            << "the column line";
        // The item's own colours must not stay current, or text put after it would come out
        // highlighted.
        EXPECT_EQ(console::screen.attribute, normal);
    }
}

}  // namespace
