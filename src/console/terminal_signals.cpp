// Signals that end the run from outside: noted by the handler, acted on where the editor
// waits or between the steps of a save. No curses here.
#include <array>
#include <csignal>

#include "console/terminal.h"
#include "console/terminal_state.h"

namespace console {

namespace {

constexpr auto ENDING_SIGNALS =
    std::to_array<int>({SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE});

volatile std::sig_atomic_t noted_signal = 0;

void note_signal(int signal_number) {
    noted_signal = signal_number;
}

}  // namespace

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read returns so the run can end
    for (int signal_number : ENDING_SIGNALS) sigaction(signal_number, &action, nullptr);
}

bool ending_signal_pending() {
    return noted_signal != 0;
}

int noted_ending_signal() {
    return noted_signal;
}

// A hang-up comes more than once (from the terminal's program and from the kernel), and after
// it there is no terminal to give back: further ones are ignored.
void let_signals_end_the_run() {
    for (int signal_number : ENDING_SIGNALS) {
        std::signal(signal_number, signal_number == SIGHUP ? SIG_IGN : SIG_DFL);
    }
}

}  // namespace console
