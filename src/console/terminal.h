// The real terminal behind the screen model: set-up, presenting the model, keys, tone and bell,
// signals, and putting the terminal back as it was.
#pragma once

#include <string>

namespace console {

// Takes over the terminal on standard input and output; on failure says why and changes nothing.
// With mouse, clicks and the wheel are asked of the terminal (and its own selection is lost).
bool start_terminal(std::string& reason, bool mouse = true);

// Gives the terminal back; with keep_visible the last screen is printed onto the normal screen
// so that it stays visible above the shell prompt.
void stop_terminal(bool keep_visible);

// A signal that ends the run (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGPIPE) has arrived; the next wait for a key gives KEYCODE_END_RUN.
bool ending_signal_pending();

// The run notes ending signals from now on, as a run with a terminal does (one without a
// terminal that starts a child, which they must stop too).
void install_signal_handlers();

// Once the terminal is given back as the run ends from outside: a further ending signal ends
// the process at once, whatever it is still doing (but a repeated hang-up, which is ignored).
void let_signals_end_the_run();

}  // namespace console
