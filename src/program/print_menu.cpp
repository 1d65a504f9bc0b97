#include "program/print_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "console/terminal.h"
#include "menu/menu_display.h"
#include "program/command_loop.h"
#include "table/table_file.h"

namespace program {

int print_menu(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = errno != 0 && !S_ISDIR(info.st_mode) ? errno : EISDIR;
        std::fprintf(stderr, "tavelo-edit: cannot read %s: %s\n", path.c_str(),
                     std::strerror(error));
        return 2;
    }
    table::table_path = path;
    start_editor();
    table::load_table();
    menu::draw_menu();
    console::write_rows(1, menu::menu_layout.last_row + 1, ::isatty(STDOUT_FILENO) != 0, stdout);
    return 0;
}

}  // namespace program
