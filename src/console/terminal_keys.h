// Key decoding: from the bytes the terminal sends to the PC key codes of the key table. The
// editor reads what is waiting in one call and decodes it here, so that a burst of keys costs
// a read, not a read per byte; curses only tells the sequences its terminfo entry knows. No
// curses in this header: a test feeds the decoder bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace console {

constexpr int NO_KEY = KEYCODE_NONE;  // no key came of the bytes

// The key at the start of the bytes typed, or why there is none yet.
struct Decoded {
    enum Kind {
        KEY,        // key holds its PC key code, or NO_KEY for bytes that are no key (dropped)
        UNDECODED,  // bytes that are no character of the locale's UTF-8: dropped with a tone
        MORE,       // the start of a sequence or a character: wait a moment for the rest
        EMPTY,      // nothing typed
    } kind = EMPTY;
    int key = NO_KEY;
    std::size_t used = 0;  // the bytes it takes
};

// The sequences keys send, each with its PC key code: the terminal's own (terminfo) first,
// then the usual ones of other terminals.
using KeySequences = std::vector<std::pair<std::string, int>>;

// Decodes the first key of typed. With more_may_come, a sequence or a character that has
// only begun asks for MORE; without, it is taken as far as it goes (Esc alone is Esc). A
// mouse report (X10 or the 1006 form) becomes KEYCODE_CLICK or a wheel key, with the click's
// place in console_state.click.
Decoded decode_key(std::string_view typed, bool more_may_come, const KeySequences& sequences,
                   bool utf8);

// A mouse report in terminal coordinates (1-based): button 0 is the left one, 64 and 65 the
// wheel; only presses count.
int mouse_key(int button, bool pressed, int x, int y);

// The usual sequences, and those a terminfo entry gives for its keys (capability name, then
// its string or nullptr); the terminal's own win where both name a key.
KeySequences key_sequences(const std::vector<std::pair<std::string, const char*>>& terminfo);

// The terminfo capabilities a terminal's keys are looked up under.
std::vector<std::string> key_capability_names();

}  // namespace console
