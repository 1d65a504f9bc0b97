#include "program/print_menu.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/styled_printer.h"
#include "menu/menu_display.h"
#include "program/command_loop.h"
#include "program/read_failure.h"
#include "table/table_file.h"

namespace program {

int print_menu(table::TableStore& store) {
    start_editor();
    if (refused_as_unreadable(store.name(), table::load_table(store, table::operation_table)))
        return 2;
    menu::draw_menu();
    // NO_COLOR set and not empty: no color sequences.
    const char* no_color = std::getenv("NO_COLOR");
    const bool colors = no_color == nullptr || *no_color == '\0';
    console::write_rows(1, menu::menu_layout.last_row + 1, colors && ::isatty(STDOUT_FILENO) != 0,
                        stdout);
    return 0;
}

}  // namespace program
