/*
 * Keeps one page of key lines for each Place and shows the one for where the user is. The prompt's
 * page is built from the command table as the program starts, so a new command appears there by
 * itself; the other pages are fixed text. show_help copies the screen, draws the page over it,
 * waits for a key and puts the copy back, leaving menu_state.place alone. Drawing does not check
 * lengths: help_page_that_does_not_fit measures every page against the same row and column
 * constants.
 */
#include "menu/help_screen.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "console/frames.h"
#include "console/screen.h"
#include "menu/commands.h"
#include "menu/menu_display.h"

namespace menu {

namespace {

using namespace console;

// One row of a page. Empty keys mean that the meaning carries on from the line above or is a
// remark of its own.
struct HelpLine {
    std::string_view keys;
    std::string_view meaning;
};

// The prompt's keys after the commands' own lines.
constexpr auto PROMPT_KEYS_HELP = std::to_array<HelpLine>({
    {"Esc", "quit without saving (asks first after changes)"},
    {"F1, ?", "this help"},
    {"Mouse", "a click on a command gives it"},
    {"Ctrl-Z", "suspend; the shell's fg brings the editor back"},
    {"", "Letters may be typed in either case."},
});

// The commands come first, in the table's order. The lines hold views, not copies, so the texts in
// the command table must last as long as the page.
std::vector<HelpLine> prompt_help() {
    std::vector<HelpLine> lines;
    for (const Command& command : commands()) lines.push_back({command.keys, command.help});
    lines.insert(lines.end(), PROMPT_KEYS_HELP.begin(), PROMPT_KEYS_HELP.end());
    return lines;
}

// Must stand before HELP_PAGES, which takes a span of it: objects in one file are initialized in
// order, and a span taken earlier would see an empty vector. For the same reason it must never
// grow afterwards. commands() is called here before main runs.
const std::vector<HelpLine> PROMPT_HELP = prompt_help();

constexpr auto PICKER_HELP = std::to_array<HelpLine>({
    {"Up, Down", "previous or next operation, wrapping around"},
    {"Tab, Shift-Tab", "next or previous operation"},
    {"Home, PgUp", "first operation (Ctrl too)"},
    {"End, PgDn", "last operation (Ctrl too)"},
    {"a command letter", "choose the first operation with that letter"},
    {"Enter, Space, F10", "choose the highlighted operation"},
    {"Esc", "back to the command prompt"},
    {"Mouse", "a click chooses a row, the wheel moves the bar"},
    {"M, F6", "once chosen, the keys carry the row; Enter leaves it"},
    {"", "there, Esc puts it back; a click puts it on a row"},
});

// Esc has two lines because it depends on how the form was opened: it drops a new operation but
// keeps the changes to an existing one.
constexpr auto OPERATION_FORM_HELP = std::to_array<HelpLine>({
    {"F10, Ctrl-A", "finish the form and keep what it shows"},
    {"Esc", "Add: abandon the new operation"},
    {"", "Change: keep what the form shows, like F10"},
    {"Tab, Down, Enter", "next field"},
    {"Shift-Tab, Up", "previous field"},
    {"Left, Right", "move inside the field, on to the next at its end"},
    {"Home, End", "start of the field, just after its text"},
    {"Ins", "insert mode (block cursor) or overwrite (underline)"},
    {"Del, Backspace", "delete under or before the cursor"},
    {"Ctrl-Y, Ctrl-K", "empty the field, or delete to its end"},
    {"Ctrl-Left, Ctrl-Right", "the word before or after the cursor"},
    {"Mouse", "a click on a character puts the cursor there"},
    {"F2, Ctrl-O", "drive, path, program: choose the program"},
    {"", "from the DOS drives (--drive, --dosbox, --image)"},
});

// Esc here gives up the title and colors together, while on the color screens it steps back one
// stage with the new title kept.
constexpr auto TITLE_HELP = std::to_array<HelpLine>({
    {"Enter, F10, Ctrl-A", "keep this title and go on to the colors"},
    {"Esc", "keep the old title and colors"},
    {"Left, Right", "move inside the title"},
    {"Home, End", "start of the title, just after its text"},
    {"Ins", "insert mode (block cursor) or overwrite (underline)"},
    {"Del, Backspace", "delete under or before the cursor"},
    {"Ctrl-Y, Ctrl-K", "empty the title, or delete to its end"},
    {"Ctrl-Left, Ctrl-Right", "the word before or after the cursor"},
    {"Mouse", "a click on a character puts the cursor there"},
    {"", "A title holds up to 65 characters."},
});

constexpr auto COLORS_HELP = std::to_array<HelpLine>({
    {"0 to 9", "the color's number, as the list shows it"},
    {"Enter, F10, Ctrl-A", "take this color"},
    {"Esc", "foreground: back to the prompt, the new title kept"},
    {"", "background: back to the foreground color"},
    {"Ins, Del, Backspace", "edit the number, as in any field"},
    {"", "Two equal colors are refused with the tone."},
});

// One page serves every question, so the V line names the kind that takes it; a plain Y/N question
// does not.
constexpr auto QUESTION_HELP = std::to_array<HelpLine>({
    {"Y", "yes"},
    {"N, Esc", "no"},
    {"V", "(Y/N/V) the table's lines on disk and as written"},
    {"", "Either case."},
});

constexpr auto BROWSE_HELP = std::to_array<HelpLine>({
    {"Up, Down", "the entry before or after"},
    {"PgUp, PgDn", "a page up or down"},
    {"Home, End", "the first or last entry"},
    {"letters", "the first entry that starts with what was typed"},
    {"Enter", "a drive or folder: open it; a program: take it"},
    {"", "into the drive, path and program fields"},
    {"Backspace, ..", "the folder above, then the drive letters"},
    {"Esc", "back to the form, nothing changed"},
});

constexpr auto DIFFERENCE_HELP = std::to_array<HelpLine>({
    {"Up, Down", "a line up or down"},
    {"PgUp, PgDn", "a page up or down"},
    {"Home, End", "the first or last line"},
    {"", "- a line on disk the save takes out"},
    {"", "+ a line the save writes in its place"},
    {"any other key", "back to the question"},
});

constexpr auto PATH_HELP = std::to_array<HelpLine>({
    {"Enter, F10, Ctrl-A", "write the table to this path and go on there"},
    {"Esc", "write nothing"},
    {"Left, Right", "move inside the path (it scrolls with the cursor)"},
    {"Home, End", "start or end of the path"},
    {"Ins", "insert mode (block cursor) or overwrite (underline)"},
    {"Del, Backspace", "delete under or before the cursor"},
    {"Ctrl-Y, Ctrl-K", "empty the path, or delete to its end"},
    {"Ctrl-Left, Ctrl-Right", "the part before or after the cursor"},
    {"Mouse", "a click on a character puts the cursor there"},
});

// The lines are a span, so pages of different lengths share one type; the arrays behind them must
// outlive it.
struct HelpPage {
    Place place;
    std::string_view heading;
    std::span<const HelpLine> lines;
};

// The prompt's page stands first because show_help falls back to the first one. A new Place needs
// a row here, or F1 shows the prompt's keys there. The table is const and not constexpr, since
// PROMPT_HELP is filled at run time.
const auto HELP_PAGES = std::to_array<HelpPage>({
    {Place::PROMPT, "KEYS AT THE COMMAND PROMPT", PROMPT_HELP},
    {Place::PICKER, "KEYS IN THE PICKER", PICKER_HELP},
    {Place::OPERATION_FORM, "KEYS IN THE OPERATION FORM", OPERATION_FORM_HELP},
    {Place::TITLE, "KEYS AT THE TITLE", TITLE_HELP},
    {Place::COLORS, "KEYS ON THE COLOR SCREENS", COLORS_HELP},
    {Place::QUESTION, "KEYS AT A QUESTION", QUESTION_HELP},
    {Place::PATH, "KEYS AT THE PATH OF W", PATH_HELP},
    {Place::BROWSE, "KEYS IN THE LIST OF PROGRAMS", BROWSE_HELP},
    {Place::DIFFERENCE, "KEYS IN WHAT THE SAVE CHANGES", DIFFERENCE_HELP},
});

constexpr int FIRST_LINE_ROW = 5;
constexpr int KEYS_COLUMN = 6;
// The keys have columns 6 to 26, with column 27 left blank: 21 characters, which "Ctrl-Left,
// Ctrl-Right" fills exactly.
constexpr int MEANING_COLUMN = 28;  // meanings of up to 52 characters fit inside the frame
constexpr int GO_BACK_ROW = 22;
constexpr int RIGHT_FRAME_COLUMN = SCREEN_COLUMNS;
constexpr std::string_view GO_BACK = "Press any key to go back";

}  // namespace

void show_help() {
    // A full copy in a local variable, so it lasts until the key is read, whatever the drawing
    // does to the screen.
    const Screen kept = screen;
    // The fallback for a place that has no page.
    const HelpPage* page = &HELP_PAGES[0];
    for (const HelpPage& candidate : HELP_PAGES) {
        if (candidate.place == menu_state.place) page = &candidate;
    }
    apply_table_colors();
    clear_screen();
    draw_frame(1, 1, 24, SCREEN_COLUMNS, FRAME_DOUBLE);
    print_row = 3;
    print_centered(page->heading);
    int row = FIRST_LINE_ROW;
    for (const HelpLine& line : page->lines) {
        move_to(row, KEYS_COLUMN);
        put_text(line.keys);
        // The row moves on here, after both halves of the line have used it.
        move_to(row++, MEANING_COLUMN);
        put_text(line.meaning);
    }
    print_row = GO_BACK_ROW;
    print_centered(GO_BACK);
    set_cursor_shape(CURSOR_HIDDEN);
    // The key is thrown away: it closes the help and is not passed on to the screen below.
    read_key();
    restore_screen(kept);
}

// Checks the pages in order and names the first that is too long or too wide. The limits come from
// the drawing constants, so moving a column or the last row changes them too. With 22 - 5 = 17
// rows and five fixed lines, the prompt's page holds up to 12 commands.
std::string help_page_that_does_not_fit() {
    // Rows from the first line's to the one above the last words; a blank after the keys; the
    // meaning up to the frame.
    constexpr auto ROWS = static_cast<std::size_t>(GO_BACK_ROW - FIRST_LINE_ROW);
    constexpr auto KEYS_WIDTH = static_cast<std::size_t>(MEANING_COLUMN - KEYS_COLUMN - 1);
    // Column 80 is the frame, so a meaning may fill columns 28 to 79: 80 - 28 = 52 characters.
    constexpr auto MEANING_WIDTH = static_cast<std::size_t>(RIGHT_FRAME_COLUMN - MEANING_COLUMN);
    for (const HelpPage& page : HELP_PAGES) {
        bool fits = page.lines.size() <= ROWS;
        for (const HelpLine& line : page.lines) {
            // Sizes are counted in bytes, which equals columns as long as the help texts are plain
            // ASCII.
            fits &= line.keys.size() <= KEYS_WIDTH && line.meaning.size() <= MEANING_WIDTH;
        }
        if (!fits) return std::string(page.heading);
    }
    return {};
}

}  // namespace menu
