// Signals that end the run from outside: noted by the handler, acted on where the editor
// waits or between the steps of a save. No curses here.
#include <csignal>
#include <cstdlib>

#include "console/terminal.h"
#include "console/terminal_state.h"

namespace console {

namespace {

constexpr std::array<int, 8> ENDING_SIGNALS{SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                            SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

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

void end_from_outside(int status) {
    stop_terminal(false);
    std::exit(status);
}

void end_if_signalled() {
    if (noted_signal != 0) end_from_outside(128 + noted_signal);
}

}  // namespace console
