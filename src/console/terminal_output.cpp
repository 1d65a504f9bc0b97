// Presenting the screen model on the terminal. From its own record of what the terminal shows,
// it sends only what differs: color changes only where the colors differ, the shortest cursor
// move (or a reprint of the cells between, where that is shorter), erase and repeat for runs
// where the terminal has them. Every string is the terminal's own, from terminfo, and goes out
// through tputs so that padding is honoured. Includes curses for terminfo only; curses' own
// screen update is not used.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen_text.h"
#include "console/terminal_output.h"
#include "console/terminal_state.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>
#include <term.h>

namespace console {

namespace {

constexpr int UNKNOWN = -1;
constexpr uint8_t OUTSIDE = DEFAULT_PEN;  // pen and cells in the terminal's default colors

TerminalStrings& strings = terminal.strings;
std::string& out = terminal.out;  // the bytes of one present

int add_byte(int byte) {
    out.push_back(static_cast<char>(byte));
    return byte;
}

void emit(const char* text, int affected = 1) {
    if (text != nullptr) tputs(text, affected, add_byte);
}

std::string with(const char* capability_string, int a) {
    return capability_string == nullptr ? std::string() : std::string(tiparm(capability_string, a));
}

std::string with(const char* capability_string, int a, int b) {
    return capability_string == nullptr ? std::string()
                                        : std::string(tiparm(capability_string, a, b));
}

// The length of a string as sent, its padding left out.
std::size_t cost(const std::string& text) {
    std::size_t length = text.size();
    for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        length -= end - at + 1;
        at = end;
    }
    return length;
}

// ---- colors ----

struct Pen {
    int foreground;  // ANSI color
    int background;
    bool bold;
    bool reverse;
};

Pen pen_of(uint8_t attribute) {
    if (attribute == OUTSIDE) return Pen{UNKNOWN, UNKNOWN, false, false};
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    switch (terminal.colors) {
        case ColorMode::SIXTEEN:
            return Pen{ansi_color(foreground), ansi_color(background), false, false};
        case ColorMode::EIGHT:
            return Pen{ansi_color(foreground & 7), ansi_color(background), (foreground & 8) != 0,
                       false};
        default:
            return Pen{UNKNOWN, UNKNOWN, false, reversed_without_colors(attribute)};
    }
}

// Two color changes of the form ESC [ n m in one.
std::string joined(const std::string& first, const std::string& second) {
    auto body = [](const std::string& s) -> std::string_view {
        if (s.size() < 4 || s.compare(0, 2, "\033[") != 0 || s.back() != 'm') return {};
        const std::string_view inside = std::string_view(s).substr(2, s.size() - 3);
        return inside.find_first_not_of("0123456789;") == std::string_view::npos ? inside : "";
    };
    const std::string_view a = body(first);
    const std::string_view b = body(second);
    if (a.empty() || b.empty()) return first + second;
    return "\033[" + std::string(a) + ";" + std::string(b) + "m";
}

// The change from one pen to another; reset tells whether it starts with sgr0.
void change_pen(int from, int to, bool& reset) {
    const Pen want = pen_of(static_cast<uint8_t>(to));
    const bool known = from != UNKNOWN;
    const Pen now = known ? pen_of(static_cast<uint8_t>(from)) : Pen{};
    reset = !known || to == OUTSIDE || (now.bold && !want.bold) || (now.reverse && !want.reverse);
    if (reset) emit(strings.sgr0_);
    if (want.reverse && (reset || !now.reverse)) emit(strings.rev_);
    if (want.bold && (reset || !now.bold)) emit(strings.bold_);
    std::string foreground, background;
    if (want.foreground != UNKNOWN && (reset || now.foreground != want.foreground)) {
        foreground = with(strings.setaf_, want.foreground);
    }
    if (want.background != UNKNOWN && (reset || now.background != want.background)) {
        background = with(strings.setab_, want.background);
    }
    const std::string change = joined(foreground, background);
    emit(change.c_str());
}

void set_pen(uint8_t attribute) {
    if (terminal.pen == attribute) return;
    bool reset = false;
    change_pen(terminal.pen, attribute, reset);
    if (reset) terminal.alternate_characters = false;
    terminal.pen = attribute;
}

// Runs emit into a string of its own.
template <typename Build>
std::string built(Build build) {
    std::string kept;
    std::swap(kept, out);
    build();
    std::string result;
    std::swap(result, out);
    std::swap(out, kept);
    return result;
}

// ---- cursor moves ----

std::string repeated(const char* text, int times) {
    std::string all;
    if (text == nullptr) return all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

void consider(std::string& best, const std::string& candidate, bool usable) {
    if (usable && (best.empty() || cost(candidate) < cost(best))) best = candidate;
}

// The shortest string that takes the cursor from where it is to (y, x), 0-based.
std::string shortest_move(int y, int x) {
    std::string best = with(strings.cup_, y, x);
    const int from_y = terminal.cursor_y;
    const int from_x = terminal.cursor_x;
    if (from_y == UNKNOWN || from_x == UNKNOWN) return best;
    // The vertical part and the horizontal part are chosen together, each from its candidates.
    std::vector<std::string> vertical;
    const int dy = y - from_y;
    if (dy == 0) vertical.emplace_back();  // already on the row
    // Down by a count: one string whatever the distance.
    if (dy > 0 && strings.cud_ != nullptr) vertical.push_back(with(strings.cud_, dy));
    // Down one row at a time: shorter than a count over a few rows (often one byte each).
    if (dy > 0 && dy <= 4 && strings.cud1_ != nullptr)
        vertical.push_back(repeated(strings.cud1_, dy));
    // Up by a count.
    if (dy < 0 && strings.cuu_ != nullptr) vertical.push_back(with(strings.cuu_, -dy));
    // To the row itself: shorter than a count where the row number has fewer digits.
    if (dy != 0 && strings.vpa_ != nullptr) vertical.push_back(with(strings.vpa_, y));
    const int dx = x - from_x;
    std::vector<std::string> horizontal;
    if (dx == 0) horizontal.emplace_back();  // already in the column
    // Right by a count, or by one with the one-column string.
    if (dx > 0 && strings.cuf_ != nullptr) horizontal.push_back(with(strings.cuf_, dx));
    if (dx == 1 && strings.cuf1_ != nullptr) horizontal.emplace_back(strings.cuf1_);
    // Left by a count, or a few columns one at a time (backspace, one byte each).
    if (dx < 0 && strings.cub_ != nullptr) horizontal.push_back(with(strings.cub_, -dx));
    if (dx < 0 && -dx <= 4 && strings.cub1_ != nullptr) {
        horizontal.push_back(repeated(strings.cub1_, -dx));
    }
    // To the column itself.
    if (dx != 0 && strings.hpa_ != nullptr) horizontal.push_back(with(strings.hpa_, x));
    // Carriage return: one byte to the first column.
    if (x == 0 && dx != 0) horizontal.emplace_back("\r");
    // Carriage return, then right: shorter than left by a count far across the row.
    if (x > 0 && dx < 0 && strings.cuf_ != nullptr) {
        std::string back(1, '\r');
        horizontal.push_back(back.append(with(strings.cuf_, x)));
    }
    for (const std::string& down : vertical) {
        for (const std::string& across : horizontal) consider(best, down + across, true);
    }
    return best;
}

void move_cursor(int y, int x) {
    if (terminal.cursor_y == y && terminal.cursor_x == x) return;
    const std::string move = shortest_move(y, x);
    emit(move.c_str());
    terminal.cursor_y = y;
    terminal.cursor_x = x;
}

// ---- glyphs ----

std::string glyph_bytes(uint8_t glyph) {
    const Glyphs& glyphs = *console_state.glyphs;
    if (terminal.utf8) return utf8_of(glyphs.unicode[glyph]);
    return std::string(1, glyphs.ascii[glyph]);
}

bool is_line(uint8_t glyph) {
    return !terminal.utf8 && console_state.glyphs->line_shapes[glyph] != 0 &&
           strings.smacs_ != nullptr;
}

// The terminal's line-drawing character for a box glyph (its acsc mapping of the VT100 set).
char line_character(uint8_t glyph) {
    struct Shape {
        uint8_t directions;
        char vt100;
    };
    static constexpr auto SHAPES = std::to_array<Shape>({
        {LINE_LEFT | LINE_RIGHT, 'q'},
        {LINE_UP | LINE_DOWN, 'x'},
        {LINE_DOWN | LINE_RIGHT, 'l'},
        {LINE_DOWN | LINE_LEFT, 'k'},
        {LINE_UP | LINE_RIGHT, 'm'},
        {LINE_UP | LINE_LEFT, 'j'},
        {LINE_UP | LINE_DOWN | LINE_RIGHT, 't'},
        {LINE_UP | LINE_DOWN | LINE_LEFT, 'u'},
        {LINE_LEFT | LINE_RIGHT | LINE_DOWN, 'w'},
        {LINE_LEFT | LINE_RIGHT | LINE_UP, 'v'},
    });
    char vt100 = 'n';
    for (const Shape& shape : SHAPES) {
        if (shape.directions == console_state.glyphs->line_shapes[glyph]) vt100 = shape.vt100;
    }
    const char* pairs = capability("acsc");
    if (pairs != nullptr) {
        for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2) {
            if (pairs[i] == vt100) return pairs[i + 1];
        }
    }
    return vt100;
}

void set_alternate_characters(bool on) {
    if (terminal.alternate_characters == on) return;
    emit(on ? strings.smacs_ : strings.rmacs_);
    terminal.alternate_characters = on;
}

std::string cell_text(const Cell& cell) {
    if (cell.foreign != 0 && terminal.utf8) return utf8_of(foreign_of(cell));
    if (is_line(cell.glyph)) return std::string(1, line_character(cell.glyph));
    return glyph_bytes(cell.glyph);
}

// ---- the terminal's cells ----

using Row = std::vector<Cell>;
std::vector<Row>& wanted = terminal.wanted;

// Whether an erase leaves blanks that look like this attribute's: where the terminal erases in
// its background color, and without colors wherever the attribute is not shown reversed.
bool erase_fills(uint8_t attribute) {
    if (strings.back_color_erase_) return true;
    return terminal.colors == ColorMode::NONE && !reversed_without_colors(attribute);
}

Cell outside_cell() {
    return Cell{' ', terminal.normal};
}

// The terminal's cells as they should be: the model's screen in its place, the outside in the
// normal colors. The rows are kept from one frame to the next, and only the outside is filled.
void build_wanted() {
    const auto line_count = static_cast<std::size_t>(LINES);
    const auto column_count = static_cast<std::size_t>(COLS);
    const auto top = static_cast<std::size_t>(terminal.top);
    const auto left = static_cast<std::size_t>(terminal.left);
    const Cell outside = outside_cell();
    wanted.resize(line_count);
    for (std::size_t y = 0; y < line_count; ++y) {
        Row& row = wanted[y];
        row.resize(column_count);
        if (y < top || y >= top + SCREEN_ROWS) {
            std::fill(row.begin(), row.end(), outside);
            continue;
        }
        const auto& cells = screen.cells[y - top];
        std::fill(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(left), outside);
        std::copy(cells.begin(), cells.end(), row.begin() + static_cast<std::ptrdiff_t>(left));
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(left + SCREEN_COLUMNS), row.end(),
                  outside);
    }
}

// What it costs to print these cells as they are, colors included, from the current pen.
std::size_t reprint_cost(const Row& row, int from, int to) {
    std::size_t total = 0;
    int pen = terminal.pen;
    for (int x = from; x < to; ++x) {
        const Cell& cell = row[static_cast<std::size_t>(x)];
        if (cell.attribute != pen || is_line(cell.glyph)) return SIZE_MAX;
        total += cell_text(cell).size();
        pen = cell.attribute;
    }
    return total;
}

void print_cell(int y, int x, const Cell& cell) {
    set_pen(cell.attribute);
    set_alternate_characters(is_line(cell.glyph));
    emit(cell_text(cell).c_str());
    terminal.cursor_x = x + 1;
    // At the last column the cursor waits for the next character: its place is not sure.
    if (terminal.cursor_x >= COLS) terminal.cursor_x = terminal.cursor_y = UNKNOWN;
    terminal.shown[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = cell;
}

// The terminal's repeat of the last character printed, when it is shorter than printing it.
std::string repeat_tail(int times, std::size_t glyph_size) {
    if (strings.rep_ == nullptr || times < 1) return {};
    std::string tail = with(strings.rep_, 'X', times + 1);
    if (tail.empty() || tail[0] != 'X') return {};
    tail.erase(0, 1);
    if (cost(tail) >= glyph_size * static_cast<std::size_t>(times)) return {};
    return tail;
}

// A run of one cell n times: the glyph once, then the terminal's repeat. The repeat stops short
// of the last column, whose cell leaves the cursor waiting to wrap: that one is printed.
int repeat_run(int y, int x, int n) {
    const Cell& cell = wanted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    if (x + n >= COLS) n = COLS - 1 - x;
    if (n < 3) return 0;
    const std::string tail = repeat_tail(n - 1, cell_text(cell).size());
    if (tail.empty()) return 0;
    print_cell(y, x, cell);
    emit(tail.c_str());
    for (int i = 1; i < n; ++i) {
        terminal.shown[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + i)] = cell;
    }
    terminal.cursor_x = x + n;
    return n;
}

std::string erase_string(int n, bool to_line_end, uint8_t attribute) {
    if (n <= 0 || !erase_fills(attribute)) return {};
    const std::string erase =
        to_line_end && strings.el_ != nullptr ? std::string(strings.el_) : with(strings.ech_, n);
    if (erase.empty() || cost(erase) >= static_cast<std::size_t>(n)) return {};
    return erase;
}

// Blanks erased in the current colors where the terminal fills them with its background.
bool erase_run(int y, int x, int n, bool to_end) {
    const Cell& cell = wanted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    if (!is_blank(cell)) return false;
    const std::string erase = erase_string(n, to_end, cell.attribute);
    if (erase.empty()) return false;
    set_pen(cell.attribute);
    set_alternate_characters(false);
    emit(erase.c_str());
    for (int i = 0; i < n; ++i) {
        terminal.shown[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + i)] = cell;
    }
    return true;
}

// Changed cells from x on that are the same cell as the one at x.
int run_length(int y, int x, int end) {
    const Row& want = wanted[static_cast<std::size_t>(y)];
    int n = 1;
    while (x + n < end &&
           want[static_cast<std::size_t>(x + n)] == want[static_cast<std::size_t>(x)]) {
        ++n;
    }
    return n;
}

void present_row(int y) {
    const Row& want = wanted[static_cast<std::size_t>(y)];
    Row& shown = terminal.shown[static_cast<std::size_t>(y)];
    // The last cell a change reaches, so that a run of blanks to it may be erased at once.
    int last = -1;
    for (int x = 0; x < COLS; ++x) {
        if (shown[static_cast<std::size_t>(x)] != want[static_cast<std::size_t>(x)]) last = x;
    }
    const bool bottom_right = y == LINES - 1;
    for (int x = 0; x <= last;) {
        if (shown[static_cast<std::size_t>(x)] == want[static_cast<std::size_t>(x)]) {
            ++x;
            continue;
        }
        if (bottom_right && x == COLS - 1 && !strings.eat_newline_) break;
        // Between the cursor and this cell: reprint the unchanged cells where that is shorter.
        if (terminal.cursor_y == y && terminal.cursor_x != UNKNOWN && terminal.cursor_x < x &&
            reprint_cost(want, terminal.cursor_x, x) <= cost(shortest_move(y, x))) {
            for (int gap = terminal.cursor_x; gap < x; ++gap) {
                print_cell(y, gap, want[static_cast<std::size_t>(gap)]);
            }
        }
        move_cursor(y, x);
        const int n = run_length(y, x, last + 1);
        const bool to_end = x + n == COLS && last == COLS - 1;
        if (n > 3 && erase_run(y, x, n, to_end)) {
            x += n;
            continue;
        }
        if (const int repeated = n > 2 ? repeat_run(y, x, n) : 0; repeated > 0) {
            x += repeated;
            continue;
        }
        print_cell(y, x, want[static_cast<std::size_t>(x)]);
        ++x;
    }
}

void show_cursor() {
    const bool visible = screen.cursor_shape != CURSOR_HIDDEN;
    if (terminal.shown_shape != screen.cursor_shape) {
        if (!visible) {
            emit(strings.civis_);
        } else {
            if (terminal.shown_shape == CURSOR_HIDDEN || terminal.shown_shape == UNKNOWN) {
                emit(strings.cnorm_);
            }
            if (strings.ss_ != nullptr) {
                const std::string style =
                    with(strings.ss_, screen.cursor_shape == CURSOR_BLOCK ? 2 : 4);
                emit(style.c_str());
            }
        }
        terminal.shown_shape = screen.cursor_shape;
    }
    if (visible)
        move_cursor(terminal.top + screen.cursor_row - 1, terminal.left + screen.cursor_column - 1);
}

// A terminal that stopped reading blocks the write; an ending signal breaks into it, and then
// the rest is dropped, so that the run ends at once.
void send() {
    std::size_t done = 0;
    while (done < out.size() && noted_ending_signal() == 0) {
        const ssize_t wrote = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;  // a terminal that went away: the wait for a key notices
        done += static_cast<std::size_t>(wrote);
    }
    if (done < out.size()) terminal.needs_full_redraw = true;
    out.clear();
}

// Everything the terminal shows is forgotten: it is cleared and drawn whole.
void start_over() {
    terminal.pen = UNKNOWN;
    terminal.alternate_characters = false;
    terminal.cursor_y = terminal.cursor_x = UNKNOWN;
    set_pen(terminal.normal);
    emit(strings.clear_, LINES);
    terminal.cursor_y = terminal.cursor_x = 0;
    // Where the terminal erases in its background color, the cleared cells are blanks in the
    // normal colors; elsewhere in its default colors, which no cell of the model has.
    const Cell cleared = erase_fills(terminal.normal) ? outside_cell() : Cell{' ', OUTSIDE};
    terminal.shown.assign(static_cast<std::size_t>(LINES),
                          Row(static_cast<std::size_t>(COLS), cleared));
    terminal.shown_shape = UNKNOWN;
}

// Whether clearing the screen first leaves less to send than changing what differs: counted in
// cells, the ones that differ against the ones a clear would not already show.
bool clearing_is_shorter() {
    if (!erase_fills(terminal.normal)) return false;
    const Cell cleared = outside_cell();
    int differing = 0;
    int after_clear = 0;
    for (std::size_t y = 0; y < wanted.size(); ++y) {
        for (std::size_t x = 0; x < wanted[y].size(); ++x) {
            const Cell& want = wanted[y][x];
            differing += terminal.shown[y][x] != want;
            after_clear += cleared != want;
        }
    }
    constexpr int CLEAR_COST = 16;  // the clear itself and the pen, about
    return after_clear + CLEAR_COST < differing;
}

void show_too_small() {
    start_over();
    set_pen(OUTSIDE);
    const std::vector<std::string> notice = too_small_notice(COLS, LINES, screen.too_small_words);
    terminal.too_small_words_shown = screen.too_small_words;
    for (std::size_t i = 0; i < notice.size(); ++i) {
        move_cursor(static_cast<int>(i), 0);
        out += notice[i];
        terminal.cursor_y = terminal.cursor_x = UNKNOWN;
    }
}

// Words into lines of at most width characters; a word longer than that is cut.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> fitted;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string word(text.substr(at, std::min(end - at, width)));
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            fitted.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end + 1;
    }
    if (!line.empty()) fitted.push_back(line);
    return fitted;
}

}  // namespace

std::vector<std::string> too_small_notice(int across, int down, std::string_view words) {
    const std::string size = std::to_string(across) + "x" + std::to_string(down);
    const auto width = static_cast<std::size_t>(across > 0 ? across : 1);
    const auto height = static_cast<std::size_t>(down > 0 ? down : 1);
    const auto texts =
        std::to_array<std::string>({"tavelo-edit needs a terminal of 80x25; this one is " + size,
                                    "80x25 needed, not " + size});
    // The words (the question being asked) after the size, below a blank line where there is
    // room for it, with the shorter size text where only that leaves room.
    const std::vector<std::string> said = wrapped(words, width);
    for (const std::string& text : texts) {
        std::vector<std::string> notice = wrapped(text, width);
        if (said.empty() || notice.size() + said.size() > height) continue;
        if (notice.size() + 1 + said.size() <= height) notice.emplace_back();
        notice.insert(notice.end(), said.begin(), said.end());
        return notice;
    }
    for (const std::string& text : texts) {
        std::vector<std::string> fitted = wrapped(text, width);
        if (fitted.size() <= height) return fitted;
    }
    return {size.substr(0, width)};
}

std::string pen_change(int from, int to) {
    if (from == to) return {};
    return built([&] {
        bool reset = false;
        change_pen(from, to, reset);
    });
}

std::string repeat_last(int times, std::size_t glyph_size) {
    const std::string tail = repeat_tail(times, glyph_size);
    return tail.empty() ? tail : built([&] { emit(tail.c_str()); });
}

std::string erase_below(uint8_t attribute) {
    const char* erase = capability("ed");
    if (erase == nullptr || !erase_fills(attribute)) return {};
    return built([&] { emit(erase, LINES > 0 ? LINES : 1); });
}

std::string cursor_forward(int n) {
    if (n <= 0 || strings.cuf_ == nullptr) return {};
    return built([&] { emit(with(strings.cuf_, n).c_str()); });
}

std::string erase_blanks(int n, bool to_line_end, uint8_t attribute) {
    const std::string erase = erase_string(n, to_line_end, attribute);
    return erase.empty() ? erase : built([&] { emit(erase.c_str()); });
}

void learn_terminal_strings() {
    strings = TerminalStrings{
        .cup_ = capability("cup"),
        .cuf_ = capability("cuf"),
        .cub_ = capability("cub"),
        .cud_ = capability("cud"),
        .cuu_ = capability("cuu"),
        .hpa_ = capability("hpa"),
        .vpa_ = capability("vpa"),
        .cuf1_ = capability("cuf1"),
        .cub1_ = capability("cub1"),
        .cud1_ = capability("cud1"),
        .el_ = capability("el"),
        .ech_ = capability("ech"),
        .rep_ = capability("rep"),
        .clear_ = capability("clear"),
        .setaf_ = capability("setaf"),
        .setab_ = capability("setab"),
        .sgr0_ = capability("sgr0"),
        .bold_ = capability("bold"),
        .rev_ = capability("rev"),
        .smacs_ = capability("smacs"),
        .rmacs_ = capability("rmacs"),
        .civis_ = capability("civis"),
        .cnorm_ = capability("cnorm"),
        .ss_ = capability("Ss"),
        .back_color_erase_ = tigetflag("bce") > 0,
        .eat_newline_ = tigetflag("xenl") > 0,
    };
    // tmux (3.3) drops the repeat that the outer terminal's entry names: none inside it.
    const char* multiplexer = std::getenv("TMUX");
    if (multiplexer != nullptr && *multiplexer != '\0') strings.rep_ = nullptr;
    // A cursor move down by line feed only where the terminal has no other way.
    if (strings.cud1_ != nullptr && std::strcmp(strings.cud1_, "\n") == 0) strings.cud1_ = nullptr;
}

void present() {
    out = presentation();
    send();
}

std::string presentation() {
    out.clear();
    if (LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS) {
        if (!terminal.too_small || terminal.needs_full_redraw ||
            terminal.too_small_words_shown != screen.too_small_words) {
            show_too_small();
        }
        terminal.too_small = true;
        terminal.needs_full_redraw = false;
        return std::move(out);
    }
    terminal.top = (LINES - SCREEN_ROWS) / 2;
    terminal.left = (COLS - SCREEN_COLUMNS) / 2;
    if (screen.normal_attribute != terminal.normal) {
        terminal.normal = screen.normal_attribute;
        terminal.needs_full_redraw = true;
    }
    const bool size_changed = terminal.shown.size() != static_cast<std::size_t>(LINES) ||
                              terminal.shown.empty() ||
                              terminal.shown[0].size() != static_cast<std::size_t>(COLS);
    if (terminal.too_small || terminal.needs_full_redraw || size_changed) {
        start_over();
        terminal.too_small = false;
        terminal.needs_full_redraw = false;
    }
    build_wanted();
    if (clearing_is_shorter()) start_over();
    for (int y = 0; y < LINES; ++y) present_row(y);
    show_cursor();
    return std::move(out);
}

void forget_shown_screen() {
    terminal.shown.clear();
    terminal.needs_full_redraw = true;
}

}  // namespace console
