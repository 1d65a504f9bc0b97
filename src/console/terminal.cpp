// The only file that includes curses.
#include "console/terminal.h"

#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "table/operation_table.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>
#include <term.h>

namespace console {

bool escape_while_too_small = false;

namespace {

enum class ColorMode { SIXTEEN, EIGHT, NONE };

struct TerminalState {
    bool active = false;
    bool utf8 = true;
    bool linux_console = false;
    ColorMode colors = ColorMode::NONE;
    bool too_small = false;
    bool needs_full_redraw = true;
    int shown_shape = -1;
    std::map<int, KeyCode> key_map;
    std::array<attr_t, 128> attributes{};
    std::array<short, 128> pairs{};
    uint8_t normal = 0x07;
    // What curses was last given, so that a present hands it only the cells that changed.
    std::array<std::array<Cell, SCREEN_COLUMNS>, SCREEN_ROWS> presented{};
};

TerminalState terminal;
volatile std::sig_atomic_t pending_signal = 0;

constexpr int PRIVATE_KEY_BASE = 2000;
constexpr int ESCAPE_DELAY_MS = 25;
constexpr int MAX_IDLE_READS = 100;
constexpr int TONE_HERTZ = 500;
constexpr int TONE_MILLISECONDS = 200;
constexpr int PIT_HERTZ = 1193180;

struct KeySequence {
    const char* bytes;
    KeyCode code;
};

// Sequences that terminals send for the keys of the PC key table. Whatever terminfo already
// knows keeps its own number; the rest are taught to ncurses under private numbers.
constexpr std::array<KeySequence, 48> KEY_SEQUENCES{{
    {"\033[1~", KEYCODE_HOME},
    {"\033[H", KEYCODE_HOME},
    {"\033OH", KEYCODE_HOME},
    {"\033[7~", KEYCODE_HOME},
    {"\033[4~", KEYCODE_END},
    {"\033[F", KEYCODE_END},
    {"\033OF", KEYCODE_END},
    {"\033[8~", KEYCODE_END},
    {"\033[A", KEYCODE_UP},
    {"\033OA", KEYCODE_UP},
    {"\033[B", KEYCODE_DOWN},
    {"\033OB", KEYCODE_DOWN},
    {"\033[C", KEYCODE_RIGHT},
    {"\033OC", KEYCODE_RIGHT},
    {"\033[D", KEYCODE_LEFT},
    {"\033OD", KEYCODE_LEFT},
    {"\033OP", function_key(1)},
    {"\033OQ", function_key(2)},
    {"\033OR", function_key(3)},
    {"\033OS", function_key(4)},
    {"\033[11~", function_key(1)},
    {"\033[12~", function_key(2)},
    {"\033[13~", function_key(3)},
    {"\033[14~", function_key(4)},
    {"\033[15~", function_key(5)},
    {"\033[17~", function_key(6)},
    {"\033[18~", function_key(7)},
    {"\033[19~", function_key(8)},
    {"\033[20~", function_key(9)},
    {"\033[21~", function_key(10)},
    {"\033[1;3P", alt_function_key(1)},
    {"\033[1;3Q", alt_function_key(2)},
    {"\033[1;3R", alt_function_key(3)},
    {"\033[1;3S", alt_function_key(4)},
    {"\033[15;3~", alt_function_key(5)},
    {"\033[17;3~", alt_function_key(6)},
    {"\033[18;3~", alt_function_key(7)},
    {"\033[19;3~", alt_function_key(8)},
    {"\033[20;3~", alt_function_key(9)},
    {"\033[21;3~", alt_function_key(10)},
    {"\033[1;5H", KEYCODE_CTRL_HOME},
    {"\033[1;5F", KEYCODE_CTRL_END},
    {"\033[5;5~", KEYCODE_CTRL_PAGE_UP},
    {"\033[6;5~", KEYCODE_CTRL_PAGE_DOWN},
    {"\033[5~", KEYCODE_PAGE_UP},
    {"\033[6~", KEYCODE_PAGE_DOWN},
    {"\033[2~", KEYCODE_INSERT},
    {"\033[3~", KEYCODE_DELETE},
}};

constexpr std::array<KeySequence, 2> MORE_SEQUENCES{
    {{"\033[Z", KEYCODE_SHIFT_TAB}, {"\033OM", KEYCODE_ENTER}}};

struct FixedKey {
    int curses;
    KeyCode code;
};

const std::array<FixedKey, 23> FIXED_KEYS{{
    {KEY_BTAB, KEYCODE_SHIFT_TAB},
    {KEY_HOME, KEYCODE_HOME},
    {KEY_UP, KEYCODE_UP},
    {KEY_PPAGE, KEYCODE_PAGE_UP},
    {KEY_LEFT, KEYCODE_LEFT},
    {KEY_RIGHT, KEYCODE_RIGHT},
    {KEY_END, KEYCODE_END},
    {KEY_DOWN, KEYCODE_DOWN},
    {KEY_NPAGE, KEYCODE_PAGE_DOWN},
    {KEY_IC, KEYCODE_INSERT},
    {KEY_DC, KEYCODE_DELETE},
    {KEY_BACKSPACE, KEYCODE_BACKSPACE},
    {KEY_ENTER, KEYCODE_ENTER},
    {KEY_A1, KEYCODE_HOME},
    {KEY_A3, KEYCODE_PAGE_UP},
    {KEY_C1, KEYCODE_END},
    {KEY_C3, KEYCODE_PAGE_DOWN},
    {KEY_SHOME, KEYCODE_HOME},
    {KEY_SEND, KEYCODE_END},
    {KEY_FIND, KEYCODE_HOME},
    {KEY_SELECT, KEYCODE_END},
    {KEY_SUSPEND, 26},
    {KEY_B2, -76},  // the keypad centre: a key without a character, which nothing uses
}};

// PC scan codes of the letters and digits, for Alt with a letter or digit.
constexpr std::string_view SCAN_ORDER_LETTERS = "qwertyuiop....asdfghjkl.....zxcvbnm";
constexpr int FIRST_LETTER_SCAN = 16;
constexpr int ALT_DIGIT_SCAN = 120;  // Alt-1 .. Alt-9, then Alt-0

void note_signal(int signal_number) {
    pending_signal = signal_number;
}

void learn_keys() {
    for (const FixedKey& key : FIXED_KEYS) terminal.key_map.emplace(key.curses, key.code);
    for (int n = 1; n <= 10; ++n) terminal.key_map.emplace(KEY_F(n), function_key(n));
    for (int n = 1; n <= 10; ++n) terminal.key_map.emplace(KEY_F(48 + n), alt_function_key(n));
    int next_private = PRIVATE_KEY_BASE;
    auto teach = [&](const KeySequence& sequence) {
        const int known = key_defined(sequence.bytes);
        if (known > 0) {
            terminal.key_map.emplace(known, sequence.code);
        } else if (known == 0 && define_key(sequence.bytes, next_private) == OK) {
            terminal.key_map.emplace(next_private++, sequence.code);
        }
    };
    for (const KeySequence& sequence : KEY_SEQUENCES) teach(sequence);
    for (const KeySequence& sequence : MORE_SEQUENCES) teach(sequence);
}

// PC colors are red and blue swapped against ANSI.
short ansi_color(int pc) {
    return static_cast<short>((pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}

double luminance(int pc) {
    static constexpr std::array<double, 16> LEVELS{0,   0.1, 0.35, 0.45, 0.2, 0.3, 0.4,  0.65,
                                                   0.3, 0.4, 0.7,  0.8,  0.5, 0.6, 0.85, 1.0};
    return LEVELS[static_cast<std::size_t>(pc & 15)];
}

void choose_color_mode() {
    terminal.colors = ColorMode::NONE;
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS > 128) {
            terminal.colors = ColorMode::SIXTEEN;
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            terminal.colors = ColorMode::EIGHT;
        }
    }
}

// The color combination a pair stands for: all 16 x 8 on 16-color terminals, the low three
// bits of the foreground on 8-color ones.
int combination(int attribute) {
    return terminal.colors == ColorMode::EIGHT ? (attribute & 0x70) >> 1 | (attribute & 7)
                                               : attribute & 0x7F;
}

// The table's colors become pair 0, the colors curses returns to after every update, so that
// text in them needs no color change at all; the combination that pair 0 would have stood for
// takes the normal colors' number instead.
void set_normal_colors(uint8_t normal) {
    terminal.normal = normal;
    if (terminal.colors != ColorMode::NONE) {
        const int normal_foreground =
            terminal.colors == ColorMode::EIGHT ? normal & 7 : normal & 15;
        assume_default_colors(ansi_color(normal_foreground), ansi_color((normal >> 4) & 7));
    }
    const int normal_combination = combination(normal);
    for (int attribute = 0; attribute < 128; ++attribute) {
        const int foreground = attribute & 15;
        const int background = (attribute >> 4) & 7;
        const int number = combination(attribute);
        short pair = 0;
        attr_t extra = A_NORMAL;
        if (terminal.colors == ColorMode::SIXTEEN) {
            pair = static_cast<short>(number == normal_combination ? 0 : 1 + number);
        } else if (terminal.colors == ColorMode::EIGHT) {
            pair = static_cast<short>(number == normal_combination ? 0
                                      : number == 0                ? normal_combination
                                                                   : number);
            if (foreground & 8) extra |= A_BOLD;
        } else if (luminance(background) > luminance(foreground)) {
            extra |= A_REVERSE;
        }
        if (pair != 0) {
            const int shown_foreground =
                terminal.colors == ColorMode::EIGHT ? foreground & 7 : foreground;
            init_pair(pair, ansi_color(shown_foreground), ansi_color(background));
        }
        terminal.pairs[static_cast<std::size_t>(attribute)] = pair;
        terminal.attributes[static_cast<std::size_t>(attribute)] = extra;
    }
    terminal.needs_full_redraw = true;
}

uint8_t table_attribute() {
    return attribute_of(table::operation_table.foreground, table::operation_table.background);
}

chtype line_character(uint8_t directions) {
    switch (directions) {
        case LINE_LEFT | LINE_RIGHT:
            return ACS_HLINE;
        case LINE_UP | LINE_DOWN:
            return ACS_VLINE;
        case LINE_DOWN | LINE_RIGHT:
            return ACS_ULCORNER;
        case LINE_DOWN | LINE_LEFT:
            return ACS_URCORNER;
        case LINE_UP | LINE_RIGHT:
            return ACS_LLCORNER;
        case LINE_UP | LINE_LEFT:
            return ACS_LRCORNER;
        case LINE_UP | LINE_DOWN | LINE_RIGHT:
            return ACS_LTEE;
        case LINE_UP | LINE_DOWN | LINE_LEFT:
            return ACS_RTEE;
        case LINE_LEFT | LINE_RIGHT | LINE_DOWN:
            return ACS_TTEE;
        case LINE_LEFT | LINE_RIGHT | LINE_UP:
            return ACS_BTEE;
        default:
            return ACS_PLUS;
    }
}

void draw_cell(int y, int x, const Cell& cell) {
    const auto index = static_cast<std::size_t>(cell.attribute & 0x7F);
    const attr_t attribute = terminal.attributes[index];
    const short pair = terminal.pairs[index];
    if (terminal.utf8) {
        const std::array<wchar_t, 2> text{static_cast<wchar_t>(CP437_UNICODE[cell.glyph]), L'\0'};
        cchar_t character;
        setcchar(&character, text.data(), attribute, pair, nullptr);
        mvadd_wch(y, x, &character);
    } else if (CP437_LINES[cell.glyph] != 0) {
        mvaddch(y, x, line_character(CP437_LINES[cell.glyph]) | attribute | COLOR_PAIR(pair));
    } else {
        const auto plain = static_cast<unsigned char>(CP437_ASCII[cell.glyph]);
        mvaddch(y, x, plain | attribute | COLOR_PAIR(pair));
    }
}

void show_cursor_shape(CursorShape shape) {
    if (terminal.shown_shape == shape) return;
    terminal.shown_shape = shape;
    if (shape == CURSOR_HIDDEN) {
        curs_set(0);
        return;
    }
    curs_set(1);
    char* style = tigetstr("Ss");
    if (style != nullptr && style != reinterpret_cast<char*>(-1)) {
        putp(tiparm(style, shape == CURSOR_BLOCK ? 2 : 4));
        std::fflush(stdout);  // putp goes through stdio, not through curses' own buffer
    }
}

void show_too_small() {
    erase();
    char message[160];
    std::snprintf(message, sizeof message,
                  "tavelo-edit needs a terminal of 80x25; this one is %dx%d", COLS, LINES);
    mvaddnstr(0, 0, message, COLS);
    refresh();
}

void present() {
    if (LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS) {
        terminal.too_small = true;
        show_too_small();
        return;
    }
    if (table_attribute() != terminal.normal) set_normal_colors(table_attribute());
    const bool everything = terminal.too_small || terminal.needs_full_redraw;
    if (everything) {
        erase();
        clearok(curscr, TRUE);
        terminal.too_small = false;
        terminal.needs_full_redraw = false;
    }
    const int top = (LINES - SCREEN_ROWS) / 2;
    const int left = (COLS - SCREEN_COLUMNS) / 2;
    for (std::size_t row = 0; row < SCREEN_ROWS; ++row) {
        for (std::size_t column = 0; column < SCREEN_COLUMNS; ++column) {
            const Cell& cell = screen.cells[row][column];
            Cell& given = terminal.presented[row][column];
            if (!everything && given == cell) continue;
            given = cell;
            draw_cell(top + static_cast<int>(row), left + static_cast<int>(column), cell);
        }
    }
    move(top + screen.cursor_row - 1, left + screen.cursor_column - 1);
    wnoutrefresh(stdscr);
    show_cursor_shape(screen.cursor_shape);
    doupdate();
}

[[noreturn]] void end_from_outside(int status) {
    stop_terminal(false);
    std::exit(status);
}

KeyCode alt_key(wint_t character) {
    const std::size_t letter = SCAN_ORDER_LETTERS.find(static_cast<char>(character | 0x20));
    if (character < 128 && std::isalpha(static_cast<int>(character)) &&
        letter != std::string_view::npos) {
        return static_cast<KeyCode>(-(FIRST_LETTER_SCAN + static_cast<int>(letter)));
    }
    if (character >= '1' && character <= '9') {
        return static_cast<KeyCode>(-(ALT_DIGIT_SCAN + static_cast<int>(character - '1')));
    }
    if (character == '0') return static_cast<KeyCode>(-(ALT_DIGIT_SCAN + 9));
    return 0;
}

// After Esc: a character already waiting is Alt with it; an unknown escape sequence is dropped
// whole instead of arriving as typed characters. Returns -1 for nothing to deliver.
int after_escape() {
    timeout(0);
    wint_t next = 0;
    int got = get_wch(&next);
    int result = KEYCODE_ESCAPE;
    if (got == OK && (next == '[' || next == 'O')) {
        const bool csi = next == '[';
        do {
            got = get_wch(&next);
        } while (csi && got == OK && !(next >= 0x40 && next <= 0x7E));
        result = -1;
    } else if (got == OK) {
        const KeyCode alt = alt_key(next);
        result = alt != 0 ? alt : -1;
    } else if (got == KEY_CODE_YES) {
        result = -1;
    }
    timeout(-1);
    return result;
}

int character_key(wint_t character) {
    if (character == KEYCODE_ESCAPE) return after_escape();
    if (character == 127) return KEYCODE_BACKSPACE;
    if (character < 128) return static_cast<int>(character);
    if (!terminal.utf8) return character < 256 ? static_cast<int>(character) : 0;
    const int byte = cp437_from_unicode(static_cast<char32_t>(character));
    return byte < 0 ? 0 : byte;  // no code page 437 form: code 0, which every field refuses
}

int special_key(wint_t code) {
    const auto known = terminal.key_map.find(static_cast<int>(code));
    if (known != terminal.key_map.end()) return known->second;
    char* bytes = keybound(static_cast<int>(code), 0);
    int result = -1;
    if (bytes != nullptr && std::strlen(bytes) == 1) result = static_cast<unsigned char>(bytes[0]);
    std::free(bytes);
    return result;
}

KeyCode terminal_read_key() {
    int idle = 0;
    for (;;) {
        present();
        wint_t character = 0;
        const int got = get_wch(&character);
        if (pending_signal != 0) end_from_outside(128 + pending_signal);
        if (got == ERR) {
            // A terminal that went away answers every read at once with nothing.
            if (errno != EINTR && ++idle > MAX_IDLE_READS) end_from_outside(128 + SIGHUP);
            continue;
        }
        idle = 0;
        int key = -1;
        if (got == KEY_CODE_YES) {
            if (character == KEY_RESIZE) {
                terminal.needs_full_redraw = true;
                continue;
            }
            key = special_key(character);
        } else {
            key = character_key(character);
        }
        if (key < -32768 || key == -1) continue;
        if (terminal.too_small && !(key == KEYCODE_ESCAPE && escape_while_too_small)) continue;
        return static_cast<KeyCode>(key);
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

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read returns so the run can end
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal_number, &action, nullptr);
}

bool usable_terminal(std::string& reason) {
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == '\0') {
        reason = "TERM is not set, so the terminal is unknown";
        return false;
    }
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        reason = std::string("the terminal type '") + name + "' is not known here";
        return false;
    }
    char* address = tigetstr("cup");
    const bool addressable = address != nullptr && address != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!addressable) {
        reason = std::string("the terminal type '") + name + "' cannot place the cursor";
        return false;
    }
    return true;
}

std::string color_sequence(uint8_t attribute) {
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    std::string out;
    auto add = [&](const char* capability, int value) {
        char* text = tigetstr(capability);
        if (text != nullptr && text != reinterpret_cast<char*>(-1)) out += tiparm(text, value);
    };
    auto add_plain = [&](const char* capability) {
        char* text = tigetstr(capability);
        if (text != nullptr && text != reinterpret_cast<char*>(-1)) out += text;
    };
    add_plain("sgr0");
    if (terminal.colors == ColorMode::SIXTEEN) {
        add("setaf", ansi_color(foreground));
        add("setab", ansi_color(background));
    } else if (terminal.colors == ColorMode::EIGHT) {
        if (foreground & 8) add_plain("bold");
        add("setaf", ansi_color(foreground & 7));
        add("setab", ansi_color(background));
    } else if (luminance(background) > luminance(foreground)) {
        add_plain("rev");
    }
    return out;
}

char plain_glyph(uint8_t glyph) {
    const uint8_t directions = CP437_LINES[glyph];
    if (directions == (LINE_LEFT | LINE_RIGHT)) return '-';
    if (directions == (LINE_UP | LINE_DOWN)) return '|';
    if (directions != 0) return '+';
    return CP437_ASCII[glyph];
}

// Outside a running screen the colors are what terminfo says the terminal has.
void load_terminfo_colors() {
    if (terminal.active) return;
    int error = 0;
    if (cur_term == nullptr && setupterm(nullptr, STDOUT_FILENO, &error) != OK) return;
    const int colors = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    terminal.colors = colors >= 16 && pairs > 128  ? ColorMode::SIXTEEN
                      : colors >= 8 && pairs >= 64 ? ColorMode::EIGHT
                                                   : ColorMode::NONE;
}

std::string styled_row(int row) {
    std::string out;
    int shown = -1;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const Cell& cell = cell_at(row, column);
        if (cell.attribute != shown) {
            out += color_sequence(cell.attribute);
            shown = cell.attribute;
        }
        out += terminal.utf8 ? utf8_of(CP437_UNICODE[cell.glyph])
                             : std::string(1, plain_glyph(cell.glyph));
    }
    char* reset = tigetstr("sgr0");
    if (reset != nullptr && reset != reinterpret_cast<char*>(-1)) out += reset;
    return out;
}

}  // namespace

bool start_terminal(std::string& reason) {
    std::setlocale(LC_ALL, "");
    if (!usable_terminal(reason)) return false;
    install_signal_handlers();
    SCREEN* created = newterm(nullptr, stdout, stdin);
    if (created == nullptr) {
        reason = "the terminal could not be set up";
        return false;
    }
    set_term(created);
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    int keyboard_type = 0;
    terminal.linux_console = ::ioctl(STDOUT_FILENO, KDGKBTYPE, &keyboard_type) == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(ESCAPE_DELAY_MS);
    choose_color_mode();
    set_normal_colors(table_attribute());
    learn_keys();
    terminal.active = true;
    terminal.needs_full_redraw = true;
    terminal.shown_shape = -1;
    set_backend(Backend{terminal_read_key, terminal_tone, terminal_bell});
    return true;
}

void stop_terminal(bool keep_visible) {
    if (!terminal.active) return;
    terminal.active = false;
    char* reset = tigetstr("Se");
    if (reset != nullptr && reset != reinterpret_cast<char*>(-1)) putp(reset);
    curs_set(1);
    const int margin = COLS > SCREEN_COLUMNS ? (COLS - SCREEN_COLUMNS) / 2 : 0;
    endwin();
    // Rows 1 to 24 as the PC left them, where they stood; the shell prompt takes row 25's place.
    if (keep_visible) write_rows(1, SCREEN_ROWS - 1, true, stdout, margin);
    std::fflush(stdout);
}

void write_rows(int first, int last, bool styled, std::FILE* out, int margin) {
    std::string text;
    if (styled) {
        if (!terminal.active) {
            std::setlocale(LC_ALL, "");
            terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        }
        load_terminfo_colors();
    }
    for (int row = first; row <= last; ++row) {
        std::string line = styled ? styled_row(row) : row_text(row);
        if (!styled) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
        }
        text += std::string(static_cast<std::size_t>(margin), ' ') + line + "\n";
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace console
