/*
 * Answers read_key from a prepared queue of keys and keeps a copy of the screen at each read.
 */
#include "console/scripted_backend.h"

#include <deque>

#include "console/screen.h"

namespace console {

namespace {

std::deque<KeyCode> script;
std::vector<Screen> screens;

KeyCode next_scripted_key() {
    // Kept before the queue is tested, so the read that throws leaves its screen too.
    screens.push_back(screen);
    if (script.empty()) throw ScriptExhausted();
    const KeyCode key = script.front();
    script.pop_front();
    return key;
}

void silent() {}

}  // namespace

void use_script(std::initializer_list<KeyCode> keys) {
    script.assign(keys);
    screens.clear();
    set_backend(Backend{next_scripted_key, silent, silent});
}

void add_keys(std::initializer_list<KeyCode> keys) {
    script.insert(script.end(), keys);
}

void add_text(std::string_view text) {
    // The unsigned step keeps bytes above 127 positive, since negative codes mean scan codes.
    for (char c : text) script.push_back(static_cast<KeyCode>(static_cast<unsigned char>(c)));
}

std::size_t keys_left() {
    return script.size();
}

const std::vector<Screen>& screens_at_reads() {
    return screens;
}

}  // namespace console
