// Key decoding from bytes. No curses here: the terminfo strings come in as plain values.
#include "console/terminal_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal_state.h"
#include "dos/utf8.h"

namespace console {

namespace {

constexpr char ESC = '\x1b';
constexpr unsigned char DELETE_CHARACTER = 127;

struct KeySequence {
    const char* bytes;
    KeyCode code;
};

// Sequences that terminals send for the keys of the PC key table, whatever terminfo says.
constexpr auto USUAL_SEQUENCES = std::to_array<KeySequence>({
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
    {"\033OE", KEYCODE_KEYPAD_CENTRE},
    {"\033[E", KEYCODE_KEYPAD_CENTRE},
    {"\033OP", function_key(1)},
    {"\033OQ", function_key(2)},
    {"\033OR", function_key(3)},
    {"\033OS", function_key(4)},
    {"\033[11~", function_key(1)},
    {"\033[12~", function_key(2)},
    {"\033[13~", function_key(3)},
    {"\033[14~", function_key(4)},
    {"\033[[A", function_key(1)},
    {"\033[[B", function_key(2)},
    {"\033[[C", function_key(3)},
    {"\033[[D", function_key(4)},
    {"\033[[E", function_key(5)},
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

// Pairs a terminfo capability name with its key; the names are both handed out by
// key_capability_names and matched in key_sequences, so a row added to the table serves both.
struct KeyCapability {
    const char* name;
    KeyCode code;
};

// The terminfo keys of the PC key table. Alt with F1 to F10 is the fifth group of twelve
// (kf49 to kf58); the Ctrl keys have extended names.
constexpr auto KEY_CAPABILITIES = std::to_array<KeyCapability>({
    {"kcuu1", KEYCODE_UP},
    {"kcud1", KEYCODE_DOWN},
    {"kcub1", KEYCODE_LEFT},
    {"kcuf1", KEYCODE_RIGHT},
    {"khome", KEYCODE_HOME},
    {"kend", KEYCODE_END},
    {"kpp", KEYCODE_PAGE_UP},
    {"knp", KEYCODE_PAGE_DOWN},
    {"kich1", KEYCODE_INSERT},
    {"kdch1", KEYCODE_DELETE},
    {"kcbt", KEYCODE_SHIFT_TAB},
    {"kent", KEYCODE_ENTER},
    {"ka1", KEYCODE_HOME},
    {"ka3", KEYCODE_PAGE_UP},
    {"kc1", KEYCODE_END},
    {"kc3", KEYCODE_PAGE_DOWN},
    {"kb2", KEYCODE_KEYPAD_CENTRE},
    {"kf1", function_key(1)},
    {"kf2", function_key(2)},
    {"kf3", function_key(3)},
    {"kf4", function_key(4)},
    {"kf5", function_key(5)},
    {"kf6", function_key(6)},
    {"kf7", function_key(7)},
    {"kf8", function_key(8)},
    {"kf9", function_key(9)},
    {"kf10", function_key(10)},
    {"kf49", alt_function_key(1)},
    {"kf50", alt_function_key(2)},
    {"kf51", alt_function_key(3)},
    {"kf52", alt_function_key(4)},
    {"kf53", alt_function_key(5)},
    {"kf54", alt_function_key(6)},
    {"kf55", alt_function_key(7)},
    {"kf56", alt_function_key(8)},
    {"kf57", alt_function_key(9)},
    {"kf58", alt_function_key(10)},
    {"kHOM5", KEYCODE_CTRL_HOME},
    {"kEND5", KEYCODE_CTRL_END},
    {"kPRV5", KEYCODE_CTRL_PAGE_UP},
    {"kNXT5", KEYCODE_CTRL_PAGE_DOWN},
    {"kLFT5", KEYCODE_CTRL_LEFT},
    {"kRIT5", KEYCODE_CTRL_RIGHT},
});

// PC scan codes of the letters and digits, for Alt with a letter or digit.
constexpr std::string_view SCAN_ORDER_LETTERS = "qwertyuiop....asdfghjkl.....zxcvbnm";
// A letter's place in the string plus this is its scan code: q is 16 + 0, a is 16 + 14 = 30, z is
// 16 + 28 = 44. The dots hold the places of keys that are no letters, so removing one shifts each
// letter after it.
constexpr int FIRST_LETTER_SCAN = 16;
constexpr int ALT_DIGIT_SCAN = 120;  // Alt-1 .. Alt-9, then Alt-0

// Alt keys are negative numbers, which keeps them apart from character codes: Alt-o gives -(16 +
// 8) = -24, Alt-1 gives -120, Alt-0 gives -129.
int alt_key(unsigned char character) {
    if (std::isalpha(character)) {
        // Setting bit 0x20 folds ASCII capitals to lower case, so Alt with either case is the same
        // key.
        const std::size_t letter = SCAN_ORDER_LETTERS.find(static_cast<char>(character | 0x20));
        // isalpha follows the locale and may accept bytes outside a to z; those are not found and
        // end as NO_KEY.
        if (letter != std::string_view::npos)
            return -(FIRST_LETTER_SCAN + static_cast<int>(letter));
    }
    if (character >= '1' && character <= '9') return -(ALT_DIGIT_SCAN + (character - '1'));
    if (character == '0') return -(ALT_DIGIT_SCAN + 9);
    return NO_KEY;
}

constexpr int WHEEL_UP_BUTTON = 64;
constexpr int WHEEL_DOWN_BUTTON = 65;
constexpr int X10_OFFSET = 32;
// This form has no separate release report: low button bits of 3 mean that some button went up,
// not which one.
constexpr int X10_RELEASE = 3;
constexpr int MOUSE_MODIFIERS = 4 | 8 | 16;  // Shift, Meta, Ctrl
constexpr int MOUSE_MOTION = 32;

// With NO_KEY this consumes the bytes silently; UNDECODED would make the caller sound the tone.
Decoded key_of(int key, std::size_t used) {
    return {Decoded::KEY, key, used};
}

// ESC [ M b x y: each value plus 32.
Decoded x10_mouse(std::string_view typed, bool more_may_come) {
    constexpr std::size_t LENGTH = 6;
    // The length is fixed, so a short report is waited for, then dropped whole, lest its
    // coordinate bytes arrive as typed characters.
    if (typed.size() < LENGTH)
        return more_may_come ? Decoded{Decoded::MORE} : key_of(NO_KEY, typed.size());
    // The three bytes 32, 42, 37 after the M give code 0, x 10 and y 5: the first button pressed
    // in column 10, row 5 of the terminal.
    const int code = static_cast<unsigned char>(typed[3]) - X10_OFFSET;
    const int x = static_cast<unsigned char>(typed[4]) - X10_OFFSET;
    const int y = static_cast<unsigned char>(typed[5]) - X10_OFFSET;
    if ((code & MOUSE_MOTION) != 0) return key_of(NO_KEY, LENGTH);
    const int button = code & ~MOUSE_MODIFIERS;
    // The wheel bit is tested as well because wheel reports are presses even where their low two
    // bits are 3.
    const bool pressed = (button & 3) != X10_RELEASE || (button & WHEEL_UP_BUTTON) != 0;
    return key_of(mouse_key(button, pressed, x, y), LENGTH);
}

// The end of a control sequence: its final byte, from 0x40 to 0x7E; npos while it runs on.
std::size_t sequence_end(std::string_view typed, std::size_t from) {
    for (std::size_t at = from; at < typed.size(); ++at) {
        const auto byte = static_cast<unsigned char>(typed[at]);
        if (byte >= 0x40 && byte <= 0x7E) return at;
        // The index returned is then that of the control byte itself, which after_escape leaves
        // unread.
        if (byte < 0x20) return at;  // no control sequence: it ends here
    }
    return std::string_view::npos;
}

// ESC [ < b ; x ; y M (press) or m (release).
Decoded sgr_mouse(std::string_view typed, bool more_may_come) {
    // The search starts after the three introducing bytes. In ESC [ < 0;10;5M the end is index 9,
    // the body is "0;10;5" and ten bytes are used.
    const std::size_t end = sequence_end(typed, 3);
    if (end == std::string_view::npos) {
        return more_may_come ? Decoded{Decoded::MORE} : key_of(NO_KEY, typed.size());
    }
    int button = 0, x = 0, y = 0;
    // sscanf needs a terminated string, which a view into the typed bytes is not.
    const std::string body(typed.substr(3, end - 3));
    if (std::sscanf(body.c_str(), "%d;%d;%d", &button, &x, &y) != 3) return key_of(NO_KEY, end + 1);
    if ((button & MOUSE_MOTION) != 0) return key_of(NO_KEY, end + 1);
    // The final letter tells press from release, so the button number needs no release test as in
    // the older form.
    return key_of(mouse_key(button & ~MOUSE_MODIFIERS, typed[end] == 'M', x, y), end + 1);
}

// Decodes input that starts with Esc: mouse reports first, then the table, then unknown sequences,
// and last Alt with a character. The unknown ones must come before Alt, or ESC [ and ESC O would
// be taken for Alt with that character and their remaining bytes typed as text.
Decoded after_escape(std::string_view typed, bool more_may_come, const KeySequences& sequences) {
    // A lone Esc may be the key or the start of a sequence; only the second call, after the wait,
    // settles on the key. The lines below may rely on typed[1] existing.
    if (typed.size() == 1)
        return more_may_come ? Decoded{Decoded::MORE} : key_of(KEYCODE_ESCAPE, 1);
    if (typed.starts_with("\033[M")) return x10_mouse(typed, more_may_come);
    if (typed.starts_with("\033[<")) return sgr_mouse(typed, more_may_come);
    // The longest sequence it starts with; or, while it is the start of one, more.
    std::size_t longest = 0;
    int code = NO_KEY;
    bool begins_one = false;
    for (const auto& [bytes, key] : sequences) {
        // The strict comparison keeps the earlier entry when two have the same bytes, and
        // key_sequences puts the terminfo entries first.
        if (typed.starts_with(bytes) && bytes.size() > longest) {
            longest = bytes.size();
            code = key;
        } else if (bytes.size() > typed.size() && bytes.starts_with(typed)) {
            // Set only if all the bytes typed are the start of a longer entry; with other bytes
            // already behind a match, nothing is waited for.
            begins_one = true;
        }
    }
    // Waiting goes before a complete match, since a longer entry may still arrive. ESC [ 1 begins
    // ESC [ 1 ~, so it gives MORE; if nothing follows, it matches no entry and is dropped below as
    // an unfinished sequence.
    if (begins_one && more_may_come) return {Decoded::MORE};
    if (longest > 0) return key_of(code, longest);
    // An unknown sequence is dropped whole instead of arriving as typed characters.
    if (typed[1] == '[') {
        const std::size_t end = sequence_end(typed, 2);
        if (end == std::string_view::npos) {
            return more_may_come ? Decoded{Decoded::MORE} : key_of(NO_KEY, typed.size());
        }
        // A control byte that broke off the sequence stays for the next call: in ESC [ 1 ESC [ A
        // three bytes are dropped and the arrow key is still decoded.
        return key_of(NO_KEY, static_cast<unsigned char>(typed[end]) < 0x20 ? end : end + 1);
    }
    if (typed[1] == 'O') {
        // ESC O takes one more byte. Alone it is dropped after the wait, so Alt with a capital O
        // gives no key, while a small o does.
        if (typed.size() < 3) return more_may_come ? Decoded{Decoded::MORE} : key_of(NO_KEY, 2);
        return key_of(NO_KEY, 3);
    }
    if (typed[1] == ESC) return key_of(KEYCODE_ESCAPE, 1);  // Esc, then whatever follows
    // Both bytes are used even if alt_key knows no such key, so that the character is not typed
    // without its Alt.
    return key_of(alt_key(static_cast<unsigned char>(typed[1])), 2);
}

// A UTF-8 character from the bytes typed; what is no character is dropped, the start of what
// was typed next staying.
Decoded utf8_character(std::string_view typed, bool more_may_come) {
    const dos::Utf8Character character = dos::utf8_character(typed);
    // A cut-off character is waited for only once; on the second call it fails the valid test and
    // is reported as UNDECODED.
    if (character.truncated && more_may_come) return {Decoded::MORE};
    if (!character.valid) return {Decoded::UNDECODED, NO_KEY, character.length};
    // Without a byte in the code page: code 0, which every field refuses with the tone; the
    // character is kept for the message that says so.
    const int byte = byte_for(*console_state.glyphs, character.code);
    if (byte < 0) console_state.refused_character = character.code;
    return key_of(byte < 0 ? 0 : byte, character.length);
}

}  // namespace

// Decodes one key from the front of typed without removing anything: the caller erases the used
// bytes. After MORE it calls again, with more_may_come false if nothing arrived in time, and that
// call has to settle the bytes at hand.
Decoded decode_key(std::string_view typed, bool more_may_come, const KeySequences& sequences,
                   bool utf8) {
    if (typed.empty()) return {};
    const auto first = static_cast<unsigned char>(typed[0]);
    if (first == ESC) return after_escape(typed, more_may_come, sequences);
    // Terminals commonly send 127 for the Backspace key; the Delete key arrives as an escape
    // sequence from the table.
    if (first == DELETE_CHARACTER) return key_of(KEYCODE_BACKSPACE, 1);
    // Without UTF-8 a byte from 0x80 up is passed on unchanged as the key code, with no lookup in
    // the code page.
    if (first < 0x80 || !utf8) return key_of(first, 1);
    return utf8_character(typed, more_may_come);
}

// Serves both mouse forms. Besides returning the key it stores the place in the shared click,
// which holds only the latest one, so it has to be read before another report is decoded.
int mouse_key(int button, bool pressed, int x, int y) {
    // Turns terminal coordinates into 1-based screen ones: with terminal.left at 10, x 11 is
    // column 1 and x 90 is column 80.
    const int row = y - terminal.top;
    const int column = x - terminal.left;
    // Reports from the margins around the screen are ignored. The test also bounds the numbers
    // before they are narrowed to 16 bits, as an SGR report can carry far larger ones.
    if (!pressed || row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) {
        return NO_KEY;
    }
    click = Position{static_cast<int16_t>(row), static_cast<int16_t>(column)};
    if (button == 0) return KEYCODE_CLICK;
    if (button == WHEEL_UP_BUTTON) return KEYCODE_WHEEL_UP;
    if (button == WHEEL_DOWN_BUTTON) return KEYCODE_WHEEL_DOWN;
    return NO_KEY;
}

// Builds the table that after_escape searches: the terminal's own strings first, then the usual
// ones whose bytes are not yet taken.
KeySequences key_sequences(const std::vector<std::pair<std::string, const char*>>& terminfo) {
    KeySequences sequences;
    for (const auto& [name, bytes] : terminfo) {
        // The table is consulted only after an Esc, so other strings could not match. A string of
        // Esc alone would match the start of each sequence and turn unknown ones into that key.
        if (bytes == nullptr || bytes[0] != ESC || bytes[1] == '\0') continue;
        for (const KeyCapability& capability : KEY_CAPABILITIES) {
            if (name == capability.name) sequences.emplace_back(bytes, capability.code);
        }
    }
    for (const KeySequence& usual : USUAL_SEQUENCES) {
        // Terminfo decides on a conflict: if it gives ESC [ 4 ~ to another key, the usual End
        // entry for those bytes is left out.
        const bool known = std::any_of(sequences.begin(), sequences.end(),
                                       [&](const auto& s) { return s.first == usual.bytes; });
        if (!known) sequences.emplace_back(usual.bytes, usual.code);
    }
    return sequences;
}

std::vector<std::string> key_capability_names() {
    std::vector<std::string> names;
    for (const KeyCapability& capability : KEY_CAPABILITIES) names.emplace_back(capability.name);
    return names;
}

}  // namespace console
