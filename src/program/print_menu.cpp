#include "program/print_menu.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/styled_printer.h"
#include "menu/menu_display.h"
#include "program/command_loop.h"
#include "program/table_guard.h"
#include "table/table_file.h"

namespace program {

int print_menu(const std::string& path) {
    table::table_path = path;
    start_editor();
    const table::LoadResult loaded = table::load_table();
    std::string failure = read_failure(loaded);
    if (loaded.kind == table::FileKind::DIRECTORY) failure = "Is a directory";
    if (loaded.kind == table::FileKind::MISSING && loaded.open_error == 0) {
        failure = "No such file or directory";
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "tavelo-edit: cannot read %s: %s\n", path.c_str(), failure.c_str());
        return 2;
    }
    menu::draw_menu();
    // NO_COLOR set and not empty: no color sequences.
    const char* no_color = std::getenv("NO_COLOR");
    const bool colors = no_color == nullptr || *no_color == '\0';
    console::write_rows(1, menu::menu_layout.last_row + 1, colors && ::isatty(STDOUT_FILENO) != 0,
                        stdout);
    return 0;
}

}  // namespace program
