#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "console/screen.h"
#include "console/terminal.h"
#include "program/check_table.h"
#include "program/code_page.h"
#include "program/command_line.h"
#include "program/command_loop.h"
#include "program/print_menu.h"
#include "program/program_state.h"
#include "program/recovery.h"
#include "program/script_run.h"
#include "program/start_notices.h"
#include "program/table_location.h"
#include "program/try_row.h"
#include "table/image_store.h"
#include "table/table_file.h"
#include "table/text.h"

namespace {

constexpr int EXIT_CANNOT_START = 1;

// One line on standard error, every byte of it escaped where a terminal would act on it.
void say(const std::string& what) {
    std::fprintf(stderr, "tavelo-edit: %s\n", table::escaped(what).c_str());
}
constexpr int EXIT_WRONG_CALL = 2;

// The DOS drives of --dosbox, then of each --drive, which win; false with why.
bool choose_drives(const program::CommandLine& line, std::string& reason) {
    dos::DriveMap& map = program::program_state.drives.map;
    if (line.dosbox && !dos::add_dosbox_drives(map, *line.dosbox, reason)) return false;
    for (const std::string& drive : line.drives) {
        if (!dos::add_drive(map, drive, reason)) return false;
    }
    program::program_state.drives.mtools.stop = console::ending_signal_pending;
    return true;
}

// The drives and the code page; false when they cannot be had (said), with what a code page
// named by a file that cannot be used left in note.
bool choose_setting(const program::CommandLine& line, std::string& note) {
    std::string reason;
    if (!choose_drives(line, reason)) {
        say(reason);
        return false;
    }
    if (!program::choose_code_page(line, note)) {
        say(note);
        return false;
    }
    return true;
}

// The same for a run without a terminal, which says the note at once.
bool choose_setting(const program::CommandLine& line) {
    std::string note;
    if (!choose_setting(line, note)) return false;
    if (!note.empty()) say(note);
    return true;
}

// --check, --print and --export: the table, or the line that says why not and exit status 2.
int answer_on_table(const program::CommandLine& line,
                    const std::function<int(table::TableStore&)>& answer) {
    if (!choose_setting(line)) return EXIT_WRONG_CALL;
    std::string reason;
    if (!program::choose_table(line, line.table_argument, reason)) {
        say(reason);
        return EXIT_WRONG_CALL;
    }
    return answer(table::table_store());
}

int check_on_stdout(table::TableStore& store) {
    return program::check_table(store, stdout);
}

int answer_without_editing(const program::CommandLine& line) {
    switch (line.request) {
        case program::Request::CHECK:
            return answer_on_table(line, check_on_stdout);
        case program::Request::PRINT:
            return answer_on_table(line, [&line](table::TableStore& store) {
                return program::print_menu(store, line.print);
            });
        case program::Request::EXPORT:
            return answer_on_table(line, program::export_table);
        case program::Request::TRY:
            return answer_on_table(line,
                                   [&line](table::TableStore&) { return program::try_rows(line); });
        case program::Request::SCRIPT:
            return choose_setting(line) ? program::run_script(line) : EXIT_WRONG_CALL;
        case program::Request::HELP:
            std::fputs(program::usage_text().c_str(), stdout);
            return 0;
        case program::Request::VERSION:
            std::puts("tavelo-edit " TAVELO_VERSION);
            return 0;
        default:
            std::fprintf(stderr, "tavelo-edit: %s\n%s\n", table::escaped(line.wrong).c_str(),
                         std::string(program::TRY_HELP).c_str());
            return EXIT_WRONG_CALL;
    }
}

// What was written to standard output reached it, or the run fails: an answer lost to a full
// disk or a closed pipe is no success.
int with_output_checked(int status) {
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    const int error = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (flushed && closed) return status;
    std::fprintf(stderr, "tavelo-edit: write error: %s\n", std::strerror(flushed ? errno : error));
    return EXIT_WRONG_CALL;
}

// What the run leaves behind for the next one when it cannot end as the user asked.
void keep_what_is_unsaved() {
    std::string reason;
    const std::string kept = program::keep_session(reason);
    if (!kept.empty())
        std::fprintf(stderr, "tavelo-edit: the changes were kept in %s\n",
                     table::escaped(kept).c_str());
    if (!reason.empty()) say(reason);
}

// The run ended from outside: the terminal first, then the unsaved changes, with a second
// ending signal ending the process at once.
int end_from_outside(int status) {
    console::stop_terminal(false);
    console::let_signals_end_the_run();
    keep_what_is_unsaved();
    table::table_store().release();
    return status;
}

int edit(const program::CommandLine& line) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("tavelo-edit: standard input and output must be a terminal\n", stderr);
        return EXIT_CANNOT_START;
    }
    // A save stopped by the file-size limit must fail with EFBIG, not end the run.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string code_page_note;
    if (!choose_setting(line, code_page_note)) return EXIT_WRONG_CALL;
    if (!code_page_note.empty()) program::add_notice({code_page_note, ""});
    std::string reason;
    // An image that cannot be used is said on the row below the prompt, like a read error.
    program::choose_table(line, line.table_argument, reason);
    if (!console::start_terminal(reason, line.mouse)) {
        say(reason);
        return EXIT_CANNOT_START;
    }
    table::save_stop_requested = console::ending_signal_pending;
    try {
        program::start_editor();
        program::start_loading_table_file();
        program::run_command_loop();
        if (console::run_ending() != 0) return end_from_outside(console::run_ending());
        program::show_exit_screen();
        console::set_cursor_shape(console::CURSOR_NORMAL);
        console::stop_terminal(true);
        const std::string& note = program::program_state.closing_note;
        if (!note.empty()) say(note);
        table::table_store().release();
    } catch (const std::exception& failure) {
        // The terminal comes back, and what was not saved is kept.
        console::stop_terminal(false);
        console::let_signals_end_the_run();
        say(failure.what());
        keep_what_is_unsaved();
        return EXIT_CANNOT_START;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const program::CommandLine line = program::read_command_line(argc, argv);
    if (line.request != program::Request::EDIT)
        return with_output_checked(answer_without_editing(line));
    return edit(line);
}
