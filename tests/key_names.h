// Short names for the keys the tests type, so that a script of keys reads like the keystrokes.
#pragma once

#include "console/keys.h"

namespace key_names {

using console::KeyCode;

constexpr KeyCode ESC = console::KEYCODE_ESCAPE;
constexpr KeyCode ENTER = console::KEYCODE_ENTER;
constexpr KeyCode TAB = console::KEYCODE_TAB;
constexpr KeyCode F1 = console::KEYCODE_F1;
constexpr KeyCode F10 = console::KEYCODE_F10;
constexpr KeyCode UP = console::KEYCODE_UP;
constexpr KeyCode DOWN = console::KEYCODE_DOWN;
constexpr KeyCode LEFT = console::KEYCODE_LEFT;
constexpr KeyCode RIGHT = console::KEYCODE_RIGHT;
constexpr KeyCode HOME = console::KEYCODE_HOME;
constexpr KeyCode END = console::KEYCODE_END;
constexpr KeyCode INS = console::KEYCODE_INSERT;
constexpr KeyCode DEL = console::KEYCODE_DELETE;
constexpr KeyCode BACKSPACE = console::KEYCODE_BACKSPACE;
constexpr KeyCode END_RUN = console::KEYCODE_END_RUN;

}  // namespace key_names
