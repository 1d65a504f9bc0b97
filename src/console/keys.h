// KeyCode: the character code (1 to 255) when the keystroke has one, otherwise minus the PC
// keyboard scan code.
#pragma once

#include <cstdint>

namespace console {

using KeyCode = int16_t;

constexpr KeyCode KEYCODE_CTRL_A = 1;
constexpr KeyCode KEYCODE_CTRL_B = 2;
constexpr KeyCode KEYCODE_CTRL_C = 3;
constexpr KeyCode KEYCODE_BELL = 7;  // Ctrl-G
constexpr KeyCode KEYCODE_BACKSPACE = 8;
constexpr KeyCode KEYCODE_TAB = 9;
constexpr KeyCode KEYCODE_LINE_FEED = 10;  // Ctrl-J
constexpr KeyCode KEYCODE_CTRL_K = 11;
constexpr KeyCode KEYCODE_CTRL_O = 15;
constexpr KeyCode KEYCODE_ENTER = 13;
constexpr KeyCode KEYCODE_ESCAPE = 27;
constexpr KeyCode KEYCODE_SPACE = 32;
constexpr KeyCode KEYCODE_SHIFT_TAB = -15;
constexpr KeyCode KEYCODE_F1 = -59;
constexpr KeyCode KEYCODE_F2 = -60;
constexpr KeyCode KEYCODE_F5 = -63;
constexpr KeyCode KEYCODE_F6 = -64;
constexpr KeyCode KEYCODE_F9 = -67;
constexpr KeyCode KEYCODE_F10 = -68;
constexpr KeyCode KEYCODE_HOME = -71;
constexpr KeyCode KEYCODE_UP = -72;
constexpr KeyCode KEYCODE_PAGE_UP = -73;
constexpr KeyCode KEYCODE_LEFT = -75;
constexpr KeyCode KEYCODE_KEYPAD_CENTRE = -76;  // the keypad's 5 without Num Lock
constexpr KeyCode KEYCODE_RIGHT = -77;
constexpr KeyCode KEYCODE_END = -79;
constexpr KeyCode KEYCODE_DOWN = -80;
constexpr KeyCode KEYCODE_PAGE_DOWN = -81;
constexpr KeyCode KEYCODE_INSERT = -82;
constexpr KeyCode KEYCODE_DELETE = -83;
constexpr KeyCode KEYCODE_ALT_F1 = -104;
constexpr KeyCode KEYCODE_ALT_F10 = -113;
constexpr KeyCode KEYCODE_CTRL_LEFT = -115;
constexpr KeyCode KEYCODE_CTRL_RIGHT = -116;
constexpr KeyCode KEYCODE_CTRL_END = -117;
constexpr KeyCode KEYCODE_CTRL_PAGE_DOWN = -118;
constexpr KeyCode KEYCODE_CTRL_HOME = -119;
constexpr KeyCode KEYCODE_CTRL_PAGE_UP = -132;

// Not keys of the PC: the mouse, where the terminal reports one. Where a click fell is in
// console_state.click.
constexpr KeyCode KEYCODE_CLICK = -200;
constexpr KeyCode KEYCODE_WHEEL_UP = -201;
constexpr KeyCode KEYCODE_WHEEL_DOWN = -202;

// Not a key: the run must end from outside (an ending signal, a terminal gone). Every wait
// for a key gives it from then on; forms and the picker take it as Esc.
constexpr KeyCode KEYCODE_END_RUN = -250;

// Not a key: none was typed (poll_key's time ran out).
constexpr KeyCode KEYCODE_NONE = -1;

constexpr KeyCode KEYCODE_CTRL_Y = 25;

// Byte 26: in the terminal it suspends the run; no field takes it.
constexpr KeyCode KEYCODE_CTRL_Z = 26;

// F1 to F10 are -59 to -68; Alt-F1 to Alt-F10 are -104 to -113.
constexpr KeyCode function_key(int n) {
    return static_cast<KeyCode>(KEYCODE_F1 - (n - 1));
}
constexpr KeyCode alt_function_key(int n) {
    return static_cast<KeyCode>(KEYCODE_ALT_F1 - (n - 1));
}

}  // namespace console
