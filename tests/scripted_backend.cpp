/*
 * Feeds the console from a queue of keys, clicks and characters in place of a terminal. use_script
 * clears the state and installs the backend, the other calls queue more, and a read of a key first
 * stores a copy of the screen and then takes the front entry. use_script has to come first, since
 * it drops what was queued and recorded before.
 */
#include "scripted_backend.h"

#include <csignal>
#include <deque>

#include "console/screen.h"

namespace console {

namespace {

struct ScriptedKey {
    KeyCode key;
    Position click;
    char32_t typed = 0;  // a character, put in the code page's byte as the terminal does
};

// The scripted backend's own state, put back by use_script.
struct ScriptState {
    std::deque<ScriptedKey> script;
    std::vector<Screen> screens;
};

ScriptState scripted;
// References into the one state object, so that assigning a fresh state in use_script empties
// both.
std::deque<ScriptedKey>& script = scripted.script;
std::vector<Screen>& screens = scripted.screens;

KeyCode next_scripted_key() {
    // Stored before the check for an empty script, so the read that throws leaves its screen too:
    // 3 keys can give 4 screens.
    screens.push_back(screen);
    if (script.empty()) throw ScriptExhausted();
    const ScriptedKey next = script.front();
    script.pop_front();
    // Positions count from 1, so row 0 means that this entry is no click, and the last click stays
    // as it was.
    if (next.click.row != 0) click = next.click;
    // 128 + 15 = 143, the status a shell reports for a process ended by SIGTERM.
    if (next.key == KEYCODE_END_RUN) end_run(128 + SIGTERM);
    if (next.typed != 0) {
        const int byte = byte_for(*console_state.glyphs, next.typed);
        // A character outside the code page arrives as key 0, with the character itself left in
        // refused_character.
        if (byte < 0) console_state.refused_character = next.typed;
        return static_cast<KeyCode>(byte < 0 ? 0 : byte);
    }
    return next.key;
}

void silent() {}

}  // namespace

void use_script(std::initializer_list<KeyCode> keys) {
    scripted = {};
    add_keys(keys);
    set_backend(Backend{next_scripted_key, silent, silent});
}

void add_keys(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) script.push_back({key, {}});
}

void add_text(std::string_view text) {
    // Goes through unsigned char so that a byte such as 0xB3 becomes key 179 and not a negative
    // number.
    for (char c : text) add_keys({static_cast<KeyCode>(static_cast<unsigned char>(c))});
}

void add_click(int row, int column, KeyCode kind) {
    script.push_back({kind, {static_cast<int16_t>(row), static_cast<int16_t>(column)}});
}

void add_characters(std::u32string_view text) {
    for (char32_t c : text) script.push_back({0, {}, c});
}

std::size_t keys_left() {
    return script.size();
}

const std::vector<Screen>& screens_at_reads() {
    return screens;
}

}  // namespace console
