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
// SIGPIPE) has arrived; wherever the editor waits it ends the run at once.
bool ending_signal_pending();

// Ends the run with 128 plus the signal's number, the terminal restored, when one has arrived.
void end_if_signalled();

}  // namespace console
