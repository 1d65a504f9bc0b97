// Key decoding: from what curses delivers to the PC key codes of the key table. Curses stays
// out of this header, so that a test can feed the decoder the reads curses would make.
#pragma once

#include <cwchar>

namespace console {

constexpr int NO_KEY = -1;

// One read of curses' get_wch: its result (OK with a character, KEY_CODE_YES with a key
// number, ERR with nothing) and the value it stored.
struct CursesRead {
    int got;
    wint_t value;
};

// Bytes that are no character of the locale's UTF-8: dropped by the caller (a tone for a
// burst of them), never taken for a lost terminal.
constexpr int UNDECODED = -2;

// A UTF-8 character from its first byte and the bytes typed behind it: next() gives each
// (-1 when none is waiting), unread() puts back a byte that belongs to the next character.
// {OK, character}, or {UNDECODED, 0} for bytes that do not make one.
CursesRead utf8_character(int first, int (*next)(), void (*unread)(int));

// The PC key code for one read, or NO_KEY when it delivers nothing (an unknown sequence, a
// key without a code). After Esc, waiting() gives what was already typed behind it. A mouse
// report (curses' own, or xterm's 1006 form that curses does not know under every TERM)
// becomes KEYCODE_CLICK or a wheel key, with the click's place in console_state.click.
int decode_key(CursesRead read, CursesRead (*waiting)());

// A mouse report in terminal coordinates (1-based): button 0 is the left one, 64 and 65 the
// wheel; only presses count.
int mouse_key(int button, bool pressed, int x, int y);

}  // namespace console
