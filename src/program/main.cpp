#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "console/screen.h"
#include "console/terminal.h"
#include "program/check_table.h"
#include "program/command_line.h"
#include "program/command_loop.h"
#include "program/print_menu.h"
#include "program/program_state.h"
#include "program/table_location.h"
#include "table/table_file.h"

namespace {

constexpr int EXIT_CANNOT_START = 1;
constexpr int EXIT_WRONG_CALL = 2;

std::string chosen_table(const program::CommandLine& line) {
    program::locate_table(line.table_argument);
    return table::table_path;
}

int answer_without_editing(const program::CommandLine& line) {
    switch (line.request) {
        case program::Request::CHECK:
            return program::check_table(chosen_table(line), stdout);
        case program::Request::PRINT:
            return program::print_menu(chosen_table(line));
        case program::Request::HELP:
            std::fputs(program::usage_text().c_str(), stdout);
            return 0;
        case program::Request::VERSION:
            std::puts("tavelo-edit " TAVELO_VERSION);
            return 0;
        default:
            std::fprintf(stderr, "tavelo-edit: %s\n%s\n", line.wrong.c_str(),
                         std::string(program::TRY_HELP).c_str());
            return EXIT_WRONG_CALL;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const program::CommandLine line = program::read_command_line(argc, argv);
    if (line.request != program::Request::EDIT) return answer_without_editing(line);
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("tavelo-edit: standard input and output must be a terminal\n", stderr);
        return EXIT_CANNOT_START;
    }
    // A save stopped by the file-size limit must fail with EFBIG, not end the run.
    std::signal(SIGXFSZ, SIG_IGN);
    program::locate_table(line.table_argument);
    std::string reason;
    if (!console::start_terminal(reason, line.mouse)) {
        std::fprintf(stderr, "tavelo-edit: %s\n", reason.c_str());
        return EXIT_CANNOT_START;
    }
    table::save_stop_requested = console::ending_signal_pending;
    try {
        program::start_editor();
        program::load_table_file();
        program::run_command_loop();
        program::show_exit_screen();
        console::set_cursor_shape(console::CURSOR_NORMAL);
        console::stop_terminal(true);
        const std::string& note = program::program_state.closing_note;
        if (!note.empty()) std::fprintf(stderr, "tavelo-edit: %s\n", note.c_str());
        table::release_replaced_table();
    } catch (const std::exception& failure) {
        // Nothing was written since the last Q; the terminal at least comes back.
        console::stop_terminal(false);
        std::fprintf(stderr, "tavelo-edit: %s\n", failure.what());
        return EXIT_CANNOT_START;
    }
    return 0;
}
