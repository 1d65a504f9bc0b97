// A backend for tests: keys come from a script; running out of keys throws instead of waiting.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace console {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out of keys") {}
};

// Makes the scripted backend current with these keys queued.
void use_script(std::initializer_list<KeyCode> keys);
void add_keys(std::initializer_list<KeyCode> keys);
void add_text(std::string_view text);  // one key per character
// Characters as a terminal types them: each the code page's byte, or refused as not in it.
void add_characters(std::u32string_view text);
// A click (or a wheel turn) at a screen position, 1-based.
void add_click(int row, int column, KeyCode kind = KEYCODE_CLICK);
std::size_t keys_left();

// The screen as it stood at each key read since use_script, for tests of screens in between.
const std::vector<Screen>& screens_at_reads();

}  // namespace console
