#include <csignal>
#include <optional>
#include <string_view>

#include "program/table_location.h"
#include "table/table_file.h"

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    std::optional<std::string_view> argument;
    if (argc > 1) argument = argv[1];
    program::locate_table(argument);
    table::load_table();
    return 0;
}
