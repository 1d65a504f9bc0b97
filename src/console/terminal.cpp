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
constexpr int WAIT_SLICE_MS = 100;  // a signal ends any wait for a key within this
constexpr int TONE_HERTZ = 500;
constexpr int TONE_MILLISECONDS = 200;
constexpr int PIT_HERTZ = 1193180;

// Keys are read through a pad: reading through a window would have curses draw it, and the
// screen is drawn by terminal_output, not by curses.
WINDOW* key_pad = nullptr;

// A byte already typed, or -1.
int waiting_byte() {
    wtimeout(key_pad, 0);
    const int got = wgetch(key_pad);
    wtimeout(key_pad, WAIT_SLICE_MS);
    return got == ERR || got >= KEY_MIN ? -1 : got;
}

void unread_byte(int byte) {
    ungetch(byte);
}

// One read: a key curses knows, or a character. Bytes are read one by one and put together
// here, not by curses' get_wch, which swallows the keys typed behind bytes that are no UTF-8.
CursesRead curses_read() {
    const int got = wgetch(key_pad);
    if (got == ERR) return {ERR, 0};
    if (got >= KEY_MIN) return {KEY_CODE_YES, static_cast<wint_t>(got)};
    if (got < 0x80 || !terminal.utf8) return {OK, static_cast<wint_t>(got)};
    return utf8_character(got, waiting_byte, unread_byte);
}

CursesRead waiting_read() {
    wtimeout(key_pad, 0);
    const CursesRead read = curses_read();
    wtimeout(key_pad, WAIT_SLICE_MS);
    return read;
}

// Keys already typed: the screen is drawn once they are handled, not once for each.
bool input_waiting() {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
}

void terminal_tone();

constexpr int MAX_EMPTY_READS = 3;

// After a read that gave nothing: a terminal that went away reports a hang-up or an error,
// or input that is ready yet holds no byte (its end), every time. Only that ends the run.
bool terminal_gone(int& empty_reads) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) {
        empty_reads = 0;
        return false;
    }
    if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    int pending = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending > 0) {
        empty_reads = 0;
        return false;
    }
    return ++empty_reads > MAX_EMPTY_READS;
}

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
    curs_set(1);
    endwin();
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
    if (terminal.mouse) {
        terminal.mouse = false;
        start_mouse();
    }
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

KeyCode terminal_read_key() {
    for (;;) {
        if (ending_now(false)) return KEYCODE_END_RUN;
        if (!input_waiting()) present();
        int key = NO_KEY;
        int empty_reads = 0;
        bool garbled = false;
        for (;;) {
            const CursesRead read = curses_read();
            const int got = read.got;
            const wint_t value = read.value;
            if (ending_now(false)) return KEYCODE_END_RUN;
            if (got == ERR) {
                if (ending_now(terminal_gone(empty_reads))) return KEYCODE_END_RUN;
                continue;
            }
            if (got == UNDECODED) {
                // Dropped: one tone for a burst, however long.
                if (!garbled) terminal_tone();
                garbled = true;
                continue;
            }
            if (got == KEY_CODE_YES && value == KEY_RESIZE) {
                terminal.needs_full_redraw = true;
                break;
            }
            key = decode_key({got, value}, waiting_read);
            break;
        }
        if (key == KEYCODE_CTRL_Z) {
            suspend();
            continue;
        }
        if (deliverable(key)) return static_cast<KeyCode>(key);
    }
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
    key_pad = newpad(1, 1);
    intrflush(key_pad, FALSE);
    keypad(key_pad, TRUE);
    wtimeout(key_pad, WAIT_SLICE_MS);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(ESCAPE_DELAY_MS);
    terminal.colors = terminfo_color_mode();
    learn_terminal_strings();
    learn_keys();
    // What curses set up (the alternate screen) goes out before the first present.
    curs_set(0);
    if (mouse) start_mouse();
    terminal.active = true;
    terminal.needs_full_redraw = true;
    terminal.shown_shape = CURSOR_HIDDEN;
    set_backend(Backend{terminal_read_key, terminal_tone, terminal_bell});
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
