// Key decoding; includes curses for its key numbers and to teach it sequences.
#include "console/terminal_keys.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal_state.h"

// After the project's headers: term.h defines a macro for every terminal capability name.
#include <curses.h>

namespace console {

namespace {

// Keeps the numbers taught to curses clear of its own: the KEY_ constants end at KEY_MAX (511),
// and both kinds share terminal.key_map.
constexpr int PRIVATE_KEY_BASE = 2000;

// Pairs the bytes a terminal sends with the key they stand for. Several sequences may name the
// same code, as terminals differ in what they send for one key.
struct KeySequence {
    const char* bytes;
    KeyCode code;
};

// Sequences that terminals send for the keys of the PC key table. Whatever terminfo already
// knows keeps its own number; the rest are taught to ncurses under private numbers.
constexpr auto KEY_SEQUENCES = std::to_array<KeySequence>({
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
    {"\033[1;5D", KEYCODE_CTRL_LEFT},
    {"\033[1;5C", KEYCODE_CTRL_RIGHT},
    {"\033Od", KEYCODE_CTRL_LEFT},
    {"\033Oc", KEYCODE_CTRL_RIGHT},
    {"\033[1;5H", KEYCODE_CTRL_HOME},
    {"\033[1;5F", KEYCODE_CTRL_END},
    {"\033[5;5~", KEYCODE_CTRL_PAGE_UP},
    {"\033[6;5~", KEYCODE_CTRL_PAGE_DOWN},
    {"\033[5~", KEYCODE_PAGE_UP},
    {"\033[6~", KEYCODE_PAGE_DOWN},
    {"\033[2~", KEYCODE_INSERT},
    {"\033[3~", KEYCODE_DELETE},
    {"\033[Z", KEYCODE_SHIFT_TAB},
    {"\033OM", KEYCODE_ENTER},
});

// Pairs a key number that curses itself defines with the PC key code; unlike a KeySequence it
// needs no teaching.
struct FixedKey {
    int curses;
    KeyCode code;
};

const auto FIXED_KEYS = std::to_array<FixedKey>({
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
    {KEY_SUSPEND, KEYCODE_CTRL_Z},
    {KEY_B2, KEYCODE_KEYPAD_CENTRE},  // a key without a character, which nothing uses
});

// PC scan codes of the letters and digits, for Alt with a letter or digit.
constexpr std::string_view SCAN_ORDER_LETTERS = "qwertyuiop....asdfghjkl.....zxcvbnm";
// The position in the string plus this is the scan code; the dots hold the places between the
// rows. So q is 0 + 16 = 16, a is 14 + 16 = 30 and z is 28 + 16 = 44.
constexpr int FIRST_LETTER_SCAN = 16;
constexpr int ALT_DIGIT_SCAN = 120;  // Alt-1 .. Alt-9, then Alt-0
// Many terminals send this for the Backspace key.
constexpr wint_t DELETE_CHARACTER = 127;

// Alt keys are the negated scan code, which keeps them apart from characters. The smallest is -16,
// so none is mistaken for NO_KEY (-1). Alt-A and Alt-a both give -30; a character that is neither
// letter nor digit gives NO_KEY.
int alt_key(wint_t character) {
    // The range test comes first because isalpha is undefined for values that do not fit an
    // unsigned char.
    if (character < 128 && std::isalpha(static_cast<int>(character))) {
        const std::size_t letter = SCAN_ORDER_LETTERS.find(static_cast<char>(character | 0x20));
        if (letter != std::string_view::npos)
            return -(FIRST_LETTER_SCAN + static_cast<int>(letter));
    }
    if (character >= '1' && character <= '9') {
        return -(ALT_DIGIT_SCAN + static_cast<int>(character - '1'));
    }
    // Zero follows nine here, as on the keyboard: -(120 + 9) = -129, next to -128 for Alt-9.
    if (character == '0') return -(ALT_DIGIT_SCAN + 9);
    return NO_KEY;
}

constexpr int WHEEL_UP_BUTTON = 64;
constexpr int WHEEL_DOWN_BUTTON = 65;

// The body of ESC [ < b ; x ; y M (press) or m (release).
int sgr_mouse(const std::string& body, wint_t final) {
    int button = 0, x = 0, y = 0;
    char end = 0;
    // Exactly three conversions: a fourth would mean that something follows the last number, and
    // such a report is refused. "<0;10;5" gives button 0, column 10, row 5.
    if (std::sscanf(body.c_str(), "<%d;%d;%d%c", &button, &x, &y, &end) != 3) return NO_KEY;
    return mouse_key(button, final == 'M', x, y);
}

// KEY_MOUSE only announces an event; getmouse takes it off curses' queue. Its coordinates count
// from 0 and mouse_key's from 1, hence the + 1. Buttons 4 and 5 are turned into the wheel numbers
// of the 1006 form, so that both kinds of report end in the same code.
int curses_mouse() {
    MEVENT event{};
    if (getmouse(&event) != OK) return NO_KEY;
    if (event.bstate & BUTTON1_PRESSED) return mouse_key(0, true, event.x + 1, event.y + 1);
    if (event.bstate & BUTTON4_PRESSED) {
        return mouse_key(WHEEL_UP_BUTTON, true, event.x + 1, event.y + 1);
    }
    if (event.bstate & BUTTON5_PRESSED) {
        return mouse_key(WHEEL_DOWN_BUTTON, true, event.x + 1, event.y + 1);
    }
    return NO_KEY;
}

// After Esc: a character already waiting is Alt with it; an unknown escape sequence is dropped
// whole instead of arriving as typed characters.
int after_escape(CursesRead (*waiting)()) {
    // waiting() must not block: a lone Esc is told from a sequence only by nothing being there
    // behind it.
    CursesRead next = waiting();
    if (next.got == OK && (next.value == '[' || next.value == 'O')) {
        const bool csi = next.value == '[';
        std::string body;
        // After ESC O exactly one character is read and dropped. After ESC [ reading goes on to
        // the final character, 0x40 to 0x7E, or until nothing more is waiting; digits, semicolons
        // and '<' lie below that range and collect in body.
        for (next = waiting(); csi && next.got == OK && !(next.value >= 0x40 && next.value <= 0x7E);
             next = waiting()) {
            body += static_cast<char>(next.value);
        }
        // The final character has to have arrived: it tells a press from a release, so a report
        // cut short is dropped.
        if (csi && next.got == OK && !body.empty() && body[0] == '<') {
            return sgr_mouse(body, next.value);
        }
        return NO_KEY;
    }
    if (next.got == OK) return alt_key(next.value);
    if (next.got == KEY_CODE_YES) return NO_KEY;
    // Reached when waiting() gave neither a character nor a key number.
    return KEYCODE_ESCAPE;
}

int character_key(wint_t character, CursesRead (*waiting)()) {
    if (character == KEYCODE_ESCAPE) return after_escape(waiting);
    if (character == DELETE_CHARACTER) return KEYCODE_BACKSPACE;
    if (character < 128) return static_cast<int>(character);
    // Outside UTF-8 a byte is taken as the key code unchanged, with no conversion to code page
    // 437.
    if (!terminal.utf8) return character < 256 ? static_cast<int>(character) : NO_KEY;
    // Without a code page 437 form: code 0, which every field refuses with the tone.
    const int byte = cp437_from_unicode(static_cast<char32_t>(character));
    return byte < 0 ? 0 : byte;
}

// Looks the number up among the fixed and the taught keys. For one that is in neither, curses is
// asked which bytes it stands for: a single byte is delivered as that character, anything longer
// gives NO_KEY.
int special_key(wint_t code) {
    if (code == KEY_MOUSE) return curses_mouse();
    const auto known = terminal.key_map.find(static_cast<int>(code));
    if (known != terminal.key_map.end()) return known->second;
    // keybound works on the curses screen, which is there only between start_terminal and
    // stop_terminal.
    if (!terminal.active) return NO_KEY;
    char* bytes = keybound(static_cast<int>(code), 0);
    int result = NO_KEY;
    // Through unsigned char, so that a byte above 127 does not turn negative and pass for an Alt
    // key.
    if (bytes != nullptr && std::strlen(bytes) == 1) result = static_cast<unsigned char>(bytes[0]);
    // keybound's string is allocated for the caller, who has to free it; free accepts null.
    std::free(bytes);
    return result;
}

// terminfo numbers the function keys with modifiers in groups of 12: Alt is the fifth group.
constexpr int ALT_FUNCTION_KEYS = 4 * 12;

}  // namespace

void learn_fixed_keys() {
    for (const FixedKey& key : FIXED_KEYS) terminal.key_map.emplace(key.curses, key.code);
    for (int n = 1; n <= 10; ++n) terminal.key_map.emplace(KEY_F(n), function_key(n));
    for (int n = 1; n <= 10; ++n) {
        // Alt-F1 is KEY_F(49) and Alt-F10 is KEY_F(58).
        terminal.key_map.emplace(KEY_F(ALT_FUNCTION_KEYS + n), alt_function_key(n));
    }
}

// Needs the terminal set up by newterm, since key_defined and define_key work on the current
// screen's keys. The fixed keys go in first: emplace leaves an existing entry alone, so they win
// over the sequence table.
void learn_keys() {
    learn_fixed_keys();
    int next_private = PRIVATE_KEY_BASE;
    for (const KeySequence& sequence : KEY_SEQUENCES) {
        // Positive: the number already bound to these bytes. Zero: unbound, free to teach.
        // Negative: the bytes clash with a longer bound sequence, and the entry is skipped.
        const int known = key_defined(sequence.bytes);
        if (known > 0) {
            terminal.key_map.emplace(known, sequence.code);
        } else if (known == 0 && define_key(sequence.bytes, next_private) == OK) {
            // The number advances only after define_key succeeded, so each taught sequence has its
            // own, even where two lead to the same key.
            terminal.key_map.emplace(next_private++, sequence.code);
        }
    }
}

// Turns a terminal position into one on the 80x25 screen, which presentation() centres. On a
// terminal 100 columns wide terminal.left is 10, so x = 11 is column 1 and x = 10 lies in the
// margin, giving NO_KEY.
int mouse_key(int button, bool pressed, int x, int y) {
    const int row = y - terminal.top;
    const int column = x - terminal.left;
    if (!pressed || row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) {
        return NO_KEY;
    }
    // Stored before the code is returned, for the wheel as well as a click; the range check above
    // keeps both values within int16_t.
    click = Position{static_cast<int16_t>(row), static_cast<int16_t>(column)};
    if (button == 0) return KEYCODE_CLICK;
    if (button == WHEEL_UP_BUTTON) return KEYCODE_WHEEL_UP;
    if (button == WHEEL_DOWN_BUTTON) return KEYCODE_WHEEL_DOWN;
    return NO_KEY;
}

// Works from the lead byte on: E2 82 AC has length 3, E2 leaves 2, then 82 makes it 0x82 and AC
// makes it 0x20AC, the euro sign.
CursesRead utf8_character(int first, int (*next)(), void (*unread)(int)) {
    constexpr CursesRead NOT_A_CHARACTER{UNDECODED, 0};
    // The length a lead byte gives, and the smallest character of that length (no overlong
    // form), per UTF-8's rules.
    int length = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, and lead bytes above F4 would pass 0x10FFFF. They
    // keep length 0, as do stray continuation bytes, and are refused without reading further.
    if (first >= 0xC2 && first <= 0xDF) length = 2, least = 0x80;
    if (first >= 0xE0 && first <= 0xEF) length = 3, least = 0x800;
    if (first >= 0xF0 && first <= 0xF4) length = 4, least = 0x10000;
    if (length == 0) return NOT_A_CHARACTER;
    // Keeps the lead byte's payload: 5 bits for length 2, 4 for length 3, 3 for length 4.
    char32_t character = static_cast<char32_t>(first) & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        const int byte = next();
        if (byte < 0) return NOT_A_CHARACTER;
        if ((byte & 0xC0) != 0x80) {
            unread(byte);  // the start of what was typed next
            return NOT_A_CHARACTER;
        }
        character = (character << 6) | static_cast<char32_t>(byte & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 is overlong, ED A0 80 is the surrogate
    // 0xD800, and F4 90 80 80 is 0x110000.
    if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        return NOT_A_CHARACTER;
    }
    return {OK, static_cast<wint_t>(character)};
}

// ERR and UNDECODED both give NO_KEY here; terminal_read_key tells them apart before it calls
// this.
int decode_key(CursesRead read, CursesRead (*waiting)()) {
    if (read.got == KEY_CODE_YES) return special_key(read.value);
    if (read.got == OK) return character_key(read.value, waiting);
    return NO_KEY;
}

}  // namespace console
