#include "menu/move_operation.h"

#include "console/screen.h"
#include "menu/command_prompt.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "table/column_operations.h"
#include "table/table_state.h"

namespace menu {

namespace {

using namespace console;

// The operation at from taken out and put back at to, every column alike.
void move_row(int from, int to) {
    table::for_each_column(
        [from, to](std::string_view, auto& column) { table::move_cell(column, from, to); },
        table::operation_table);
}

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
void carry(int from, int to) {
    if (from == to) return;
    move_row(from, to);
    const int first = from < to ? from : to;
    const int last = from < to ? to : from;
    for (int i = first; i <= last; ++i) unhighlight(menu_layout.first_row + i);
    highlight(menu_layout.first_row + to);
}

}  // namespace

void move_operation() {
    const table::OperationTable before = table::operation_table;
    const int16_t from = selected_index;
    const int count = table::operation_table.count;
    int at = from;
    highlight(menu_layout.first_row + at);
    for (;;) {
        menu_state.place = Place::PICKER;
        const Move move = picker_move(read_key());
        if (move == Move::ACCEPT) return;
        if (move == Move::ABANDON) {
            table::operation_table = before;
            selected_index = from;
            return;
        }
        if (move == Move::HELP) {
            show_help();
            continue;
        }
        if (move == Move::CLICK) {
            if (!on_an_operation(click)) continue;
            carry(at, click.row - menu_layout.first_row);
            return;
        }
        const int next = moved_to(move, at, count);
        carry(at, next);
        at = next;
    }
}

}  // namespace menu
