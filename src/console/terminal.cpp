// Terminal start and stop, the waiting for a key, the tone and the bell; includes curses.
#include "console/terminal.h"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/screen.h"
#include "console/styled_printer.h"
#include "console/terminal_keys.h"
#include "console/terminal_output.h"
#include "console/terminal_state.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>
#include <term.h>

namespace console {

namespace {

constexpr int ESCAPE_DELAY_MS = 25;

// ESCDELAY as curses takes it, or the editor's own.
int escape_delay() {
    const char* given = std::getenv("ESCDELAY");
    if (given == nullptr || *given == '\0') return ESCAPE_DELAY_MS;
    const int delay = std::atoi(given);
    return delay > 0 ? delay : ESCAPE_DELAY_MS;
}
constexpr int WAIT_SLICE_MS = 100;  // a signal ends any wait for a key within this
constexpr int TONE_HERTZ = 500;
constexpr int TONE_MILLISECONDS = 200;
constexpr int PIT_HERTZ = 1193180;

// Bytes are read by the editor itself, what is waiting in one read, and decoded by
// terminal_keys: curses' own reading takes a read and a poll for every byte.
constexpr std::size_t READ_SIZE = 4096;

enum class Input { GOT, NOTHING, GONE };

volatile std::sig_atomic_t resized = 0;

void note_resize(int) {
    resized = 1;
}

// Waits up to timeout_ms (0: not at all) for bytes and adds what is waiting to typed. A
// terminal that went away (a hang-up, an error, the end of its input) is GONE.
Input read_typed(int timeout_ms) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeout_ms);
    if (polled <= 0) return Input::NOTHING;  // nothing, or a signal: the caller looks
    if ((ready.revents & POLLIN) == 0) {
        return (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Input::GONE : Input::NOTHING;
    }
    char buffer[READ_SIZE];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Input::NOTHING;
    if (got <= 0) return Input::GONE;
    terminal.typed.append(buffer, static_cast<std::size_t>(got));
    return Input::GOT;
}

// The terminal's new size, for the presenter and curses.
void take_new_size() {
    resized = 0;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    terminal.needs_full_redraw = true;
}

void terminal_tone();

constexpr mmask_t MOUSE_EVENTS = BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED;
constexpr const char* SGR_MOUSE_ON = "\033[?1006h";
constexpr const char* SGR_MOUSE_OFF = "\033[?1006l";

// Clicks and the wheel through curses; xterm's 1006 form too, where terminfo names another
// (curses decodes its own form, the 1006 reports arrive as escape sequences it leaves alone).
void start_mouse() {
    mouseinterval(0);
    if (mousemask(MOUSE_EVENTS, nullptr) == 0) return;
    terminal.mouse = true;
    const char* own = capability("kmous");
    terminal.sgr_mouse_asked = own == nullptr || std::string_view(own) != "\033[<";
    if (terminal.sgr_mouse_asked) {
        putp(SGR_MOUSE_ON);
        std::fflush(stdout);
    }
}

void stop_mouse() {
    if (!terminal.mouse) return;
    mousemask(0, nullptr);
    if (terminal.sgr_mouse_asked) putp(SGR_MOUSE_OFF);
    std::fflush(stdout);
}

// Everything the editor changed in the terminal, given back: for the end of the run and for a
// suspension.
void release_terminal() {
    stop_mouse();
    if (const char* reset = capability("Se")) putp(reset);
    if (const char* local = capability("rmkx")) putp(local);
    curs_set(1);
    endwin();
}

// The keys send their application sequences (the arrows as ESC O A), as the key table knows.
void keypad_on() {
    if (const char* transmit = capability("smkx")) putp(transmit);
}

// What curses set up and holds in its own buffer (the alternate screen, the keypad and mouse
// modes) goes out before the first present: hiding the cursor is the call that flushes it.
void flush_curses() {
    curs_set(0);
    terminal.shown_shape = CURSOR_HIDDEN;
}

// Ctrl-Z: the shell's job control takes over; on fg the screen comes back as it was.
void suspend() {
    release_terminal();
    std::fflush(stdout);
    struct sigaction own {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &own);
    std::raise(SIGTSTP);
    sigaction(SIGTSTP, &own, nullptr);
    refresh();  // curses takes the terminal back: its modes and the alternate screen
    keypad_on();
    if (terminal.mouse) {
        terminal.mouse = false;
        start_mouse();
    }
    flush_curses();
    forget_shown_screen();
}

// The next key for the editor: ignored while the terminal is too small, except the keys its
// notice gives a meaning (Esc at the prompt, the answers to a question).
bool deliverable(int key) {
    if (key == NO_KEY) return false;
    if (key == KEYCODE_END_RUN || !terminal.too_small) return true;
    return key > 0 && key < 256 &&
           screen.too_small_keys.find(static_cast<char>(key)) != std::string::npos;
}

// The run ends from outside: a noted signal, or a terminal that went away (as a hang-up).
bool ending_now(bool gone) {
    const int signal_number = gone ? SIGHUP : noted_ending_signal();
    if (signal_number == 0) return false;
    end_run(128 + signal_number);
    return true;
}

// The next key from what is typed; waits for the rest of a sequence that has begun as long
// as the Esc delay. NO_KEY for nothing (yet), with the tone sounded once for a burst of bytes
// that are no characters.
int next_typed_key(bool& garbled) {
    Decoded decoded = decode_key(terminal.typed, true, terminal.sequences, terminal.utf8);
    if (decoded.kind == Decoded::MORE) {
        // The rest of a sequence comes at once, or the key was Esc (or a lone lead byte).
        if (read_typed(terminal.escape_delay_ms) == Input::GOT) return NO_KEY;
        decoded = decode_key(terminal.typed, false, terminal.sequences, terminal.utf8);
    }
    terminal.typed.erase(0, decoded.used);
    if (decoded.kind == Decoded::UNDECODED) {
        if (!garbled) terminal_tone();  // dropped: one tone for a burst, however long
        garbled = true;
        return NO_KEY;
    }
    return decoded.kind == Decoded::KEY ? decoded.key : NO_KEY;
}

KeyCode terminal_read_key() {
    bool garbled = false;
    bool presented = false;
    for (;;) {
        if (ending_now(false)) return KEYCODE_END_RUN;
        if (resized) {
            take_new_size();
            presented = false;
        }
        // Keys already typed are handled before anything is drawn: a burst is drawn once. The
        // screen goes out once a wait, not at every slice of it.
        if (terminal.typed.empty() && read_typed(0) == Input::NOTHING) {
            if (!presented) present();
            presented = true;
            if (ending_now(read_typed(WAIT_SLICE_MS) == Input::GONE)) return KEYCODE_END_RUN;
            continue;
        }
        const int key = next_typed_key(garbled);
        if (key == KEYCODE_CTRL_Z) {
            suspend();
            presented = false;
            continue;
        }
        if (deliverable(key)) return static_cast<KeyCode>(key);
    }
}

// A key within the time, the screen kept up to date meanwhile (a resize drawn at once).
KeyCode terminal_poll_key(int timeout_ms) {
    if (ending_now(false)) return KEYCODE_END_RUN;
    if (resized) {
        take_new_size();
        present();
    }
    if (terminal.typed.empty()) {
        const Input got = read_typed(timeout_ms);
        if (ending_now(got == Input::GONE)) return KEYCODE_END_RUN;
        if (got != Input::GOT) return NO_KEY;
    }
    bool garbled = false;
    const int key = next_typed_key(garbled);
    return deliverable(key) && key != KEYCODE_CTRL_Z ? static_cast<KeyCode>(key) : NO_KEY;
}

void terminal_tone() {
    if (terminal.linux_console) {
        ::ioctl(STDOUT_FILENO, KIOCSOUND, PIT_HERTZ / TONE_HERTZ);
        ::usleep(TONE_MILLISECONDS * 1000);
        ::ioctl(STDOUT_FILENO, KIOCSOUND, 0);
        return;
    }
    ::beep();
}

void terminal_bell() {
    ::beep();
}

bool usable_terminal(std::string& reason) {
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == '\0') {
        reason = "TERM is not set, so the terminal is unknown";
        return false;
    }
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        // setupterm's -1: no terminfo database at all; 0: this terminal is not in it.
        reason = error == -1 ? std::string("the terminfo database was not found")
                             : std::string("the terminal type '") + name + "' is not known here";
        return false;
    }
    const bool addressable = capability("cup") != nullptr;
    del_curterm(cur_term);
    if (!addressable) {
        reason = std::string("the terminal type '") + name + "' cannot place the cursor";
        return false;
    }
    return true;
}

}  // namespace

bool start_terminal(std::string& reason, bool mouse) {
    std::setlocale(LC_ALL, "");
    if (!usable_terminal(reason)) return false;
    install_signal_handlers();
    SCREEN* created = newterm(nullptr, stdout, stdin);
    if (created == nullptr) {
        reason = "the terminal could not be set up";
        return false;
    }
    set_term(created);
    terminal.utf8 = utf8_locale();
    int keyboard_type = 0;
    terminal.linux_console = ::ioctl(STDOUT_FILENO, KDGKBTYPE, &keyboard_type) == 0;
    raw();
    noecho();
    nonl();
    terminal.escape_delay_ms = escape_delay();
    terminal.typed.clear();
    terminal.colors = terminfo_color_mode();
    learn_terminal_strings();
    learn_keys();
    keypad_on();
    struct sigaction on_resize {};
    on_resize.sa_handler = note_resize;
    sigemptyset(&on_resize.sa_mask);
    sigaction(SIGWINCH, &on_resize, nullptr);  // no restart: a waiting poll returns
    if (mouse) start_mouse();
    flush_curses();
    terminal.active = true;
    terminal.needs_full_redraw = true;
    terminal.shown_shape = CURSOR_HIDDEN;
    set_backend(
        Backend{terminal_read_key, terminal_tone, terminal_bell, present, terminal_poll_key});
    return true;
}

void stop_terminal(bool keep_visible) {
    if (!terminal.active) return;
    terminal.active = false;
    // Ended from outside: what the terminal has not taken yet is dropped, so that putting it
    // back never waits on a terminal that stopped reading.
    if (!keep_visible) ::tcflush(STDOUT_FILENO, TCOFLUSH);
    const int margin = COLS > SCREEN_COLUMNS ? (COLS - SCREEN_COLUMNS) / 2 : 0;
    release_terminal();
    // Rows 1 to 24 as the PC left them, where they stood; the shell prompt takes row 25's place.
    // A terminal too small for them gets their words.
    const bool fits = COLS >= SCREEN_COLUMNS && LINES >= SCREEN_ROWS - 1;
    if (keep_visible && fits) write_rows(1, SCREEN_ROWS - 1, true, stdout, margin);
    if (keep_visible && !fits) {
        write_words(1, SCREEN_ROWS - 1, static_cast<std::size_t>(COLS > 0 ? COLS : 1), stdout);
    }
    std::fflush(stdout);
}

}  // namespace console
