#include "menu/move_operation.h"

#include "console/frames.h"
#include "console/screen.h"
#include "menu/command_prompt.h"
#include "menu/edits.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"

namespace menu {

namespace {

using namespace console;

constexpr std::string_view CARRYING =
    "Carry it with the arrows, Home and End; Enter leaves it, Esc puts it back";

// Where a key takes the row, with no wrap at either end.
int moved_to(Move move, int at, int count) {
    switch (move) {
        case Move::NEXT:
            return at + 1 < count ? at + 1 : at;
        case Move::PREVIOUS:
            return at > 0 ? at - 1 : at;
        case Move::FIRST:
            return 0;
        case Move::LAST:
            return count - 1;
        default:
            return at;
    }
}

// The row carried from one place to another, each operation between redrawn where it now is.
void carry(Editing& editing, int from, int to) {
    if (from == to) return;
    move_row(editing.table, from, to);
    const int first = from < to ? from : to;
    const int last = from < to ? to : from;
    for (int i = first; i <= last; ++i) unhighlight(menu_layout.first_row + i);
    highlight(menu_layout.first_row + to);
}

}  // namespace

void move_operation(Editing& editing) {
    const table::OperationTable before = editing.table;
    const int16_t from = editing.selected_index;
    const int count = editing.table.count;
    int at = from;
    // The picker's heading gives way to what the keys do now.
    clear_row(prompt_row());
    print_row = static_cast<int16_t>(prompt_row());
    print_centered(CARRYING);
    highlight(menu_layout.first_row + at);
    for (;;) {
        menu_state.place = Place::PICKER;
        const Move move = picker_move(read_key());
        if (move == Move::ACCEPT) return;
        if (move == Move::ABANDON) {
            editing.table = before;
            editing.selected_index = from;
            return;
        }
        if (move == Move::HELP) {
            show_help();
            continue;
        }
        if (move == Move::CLICK) {
            if (!on_an_operation(click)) continue;
            carry(editing, at, click.row - menu_layout.first_row);
            return;
        }
        const int next = moved_to(move, at, count);
        carry(editing, at, next);
        at = next;
    }
}

}  // namespace menu
