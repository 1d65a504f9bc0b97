// Key decoding fed the bytes a terminal sends, without a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal_keys.h"
#include "console/terminal_state.h"

namespace {

using namespace console;

// What tmux-256color's terminfo says of a few keys, as curses would hand it over.
const KeySequences SEQUENCES = key_sequences({{"kcuu1", "\033OA"},
                                              {"kf1", "\033OP"},
                                              {"kf58", "\033[21;3~"},
                                              {"kcbt", "\033[Z"},
                                              {"kHOM5", "\033[1;5H"},
                                              {"kbs", "\177"},
                                              {"kmous", "\033[M"}});

// One decoding and its result. Where used is less than the length of typed, the remaining bytes
// belong to the next key.
struct KeyCase {
    const char* what;
    std::string typed;
    bool utf8;
    // An int, since Alt keys are negative: Alt-X is -45, the negated PC scan code of X. A
    // character without a code page 437 form gives 0.
    int expected;
    std::size_t used;
};

TEST(TerminalKeys, TheBytesTypedBecomeThePcKeyCodes) {
    // The plain arrows \033[A and \033OB are not in SEQUENCES, so the decoder must know them by
    // itself. In the X10 mouse form each number is sent with 32 added: column 12 arrives as byte
    // 44 and row 7 as byte 39. The 1006 form sends the same numbers as decimal text, column first.
    const std::vector<KeyCase> cases{
        {"arrow up", "\033OA", true, KEYCODE_UP, 3},
        {"arrow up, the other form", "\033[A", true, KEYCODE_UP, 3},
        {"F1", "\033OP", true, KEYCODE_F1, 3},
        {"Alt-F10", "\033[21;3~", true, KEYCODE_ALT_F10, 7},
        {"F10, not the start of Alt-F10", "\033[21~", true, KEYCODE_F10, 5},
        {"Shift-Tab", "\033[Z", true, KEYCODE_SHIFT_TAB, 3},
        {"Ctrl-Home", "\033[1;5H", true, KEYCODE_CTRL_HOME, 6},
        {"a key and the next one", "\033OBx", true, KEYCODE_DOWN, 3},
        {"a letter", "a", true, 'a', 1},
        {"DEL is Backspace", "\177", true, KEYCODE_BACKSPACE, 1},
        {"Esc alone", "\033", true, KEYCODE_ESCAPE, 1},
        {"Esc then x is Alt-X", "\033x", true, -45, 2},
        {"Esc then 0 is Alt-0", "\0330", true, -129, 2},
        {"Esc, Esc", "\033\033", true, KEYCODE_ESCAPE, 1},
        {"an unknown sequence is dropped whole", "\033[99~x", true, NO_KEY, 5},
        {"an unknown SS3 key is dropped", "\033Oz", true, NO_KEY, 3},
        {"e acute in UTF-8", "\xC3\xA9", true, 0x82, 2},
        {"the house sign is byte 127", "\xE2\x8C\x82", true, 0x7F, 3},
        {"a box corner", "\xE2\x95\x94", true, 0xC9, 3},
        {"no code page 437 form", "\xE4\xB8\x80", true, 0, 3},
        {"a byte outside UTF-8", "\xE9", false, 0xE9, 1},
        {"a click in the X10 form", std::string("\033[M") + char(32) + char(32 + 12) + char(32 + 7),
         true, KEYCODE_CLICK, 6},
        {"the X10 wheel up", std::string("\033[M") + char(32 + 64) + char(33) + char(33), true,
         KEYCODE_WHEEL_UP, 6},
        {"an X10 release", std::string("\033[M") + char(32 + 3) + char(33) + char(33), true, NO_KEY,
         6},
        {"the wheel turned down", "\033[<65;3;4M", true, KEYCODE_WHEEL_DOWN, 10},
        {"a click in the 1006 form", "\033[<0;12;7M", true, KEYCODE_CLICK, 10},
        {"a button let go is no key", "\033[<0;1;1m", true, NO_KEY, 9},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Decoded first as if more bytes could follow, then, if the answer is MORE, as if none
        // will. A lone Esc needs the second call, because it could also start a sequence.
        const Decoded decoded = decode_key(c.typed, true, SEQUENCES, c.utf8);
        const Decoded at_last =
            decoded.kind == Decoded::MORE ? decode_key(c.typed, false, SEQUENCES, c.utf8) : decoded;
        EXPECT_EQ(at_last.kind, Decoded::KEY);
        EXPECT_EQ(at_last.key, c.expected);
        // A count too high would swallow the next key, and one too low would read the tail of a
        // sequence as typed letters: \033[99~x must use 5 bytes and leave the x.
        EXPECT_EQ(at_last.used, c.used);
    }
    // The click cases both point to column 12, row 7. The release after them names 1;1, so a
    // release that moved the place would show here.
    EXPECT_EQ(click.row, 7) << "the last click's place, 1-based (a release moves it not)";
    EXPECT_EQ(click.column, 12);
    // A plain TEST has no fixture to clear the shared console state, so it is put back here for
    // the tests that follow.
    console_state = {};
}

TEST(TerminalKeys, TheStartOfASequenceOrACharacterWaitsForTheRest) {
    // Each text stops short of its end: \033[M! has one of the three bytes a click needs, \xE2\x95
    // two bytes of three, \xF0\x9F\x98 three of four.
    for (const std::string typed : {"\033", "\033[", "\033O", "\033[21", "\033[<0;1", "\033[M!",
                                    "\xE2\x95", "\xF0\x9F\x98"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(decode_key(typed, true, SEQUENCES, true).kind, Decoded::MORE);
        // Only an answer other than MORE is asked for: a decoder that still waited here would hold
        // the keyboard up for good.
        EXPECT_NE(decode_key(typed, false, SEQUENCES, true).kind, Decoded::MORE)
            << "once the Esc delay is over it is what it is";
    }
}

TEST(TerminalKeys, UtfEightIsPutTogetherAndWhatIsNoCharacterIsDropped) {
    // A broken character gives up only its lead byte, so the c typed after \xE9 or \xE4 is still
    // read as a key. The overlong form (a slash, U+002F, in three bytes) and the surrogate
    // (U+D800) have the right shape but are no characters, so all three bytes go.
    const struct {
        const char* what;
        std::string typed;
        Decoded::Kind kind;
        int key;
        std::size_t used;
    } cases[] = {
        {"two bytes", "\xC3\xA9", Decoded::KEY, 0x82, 2},
        {"four bytes, no code page 437 form", "\xF0\x9F\x98\x80", Decoded::KEY, 0, 4},
        {"Latin-1 e acute alone, then a key",
         "\xE9"
         "c",
         Decoded::UNDECODED, NO_KEY, 1},
        {"a lone continuation byte", "\x80", Decoded::UNDECODED, NO_KEY, 1},
        {"0xFF", "\xFF", Decoded::UNDECODED, NO_KEY, 1},
        {"a lead byte and then a key: the key is kept",
         "\xE4"
         "c",
         Decoded::UNDECODED, NO_KEY, 1},
        {"an overlong form", "\xE0\x80\xAF", Decoded::UNDECODED, NO_KEY, 3},
        {"a surrogate", "\xED\xA0\x80", Decoded::UNDECODED, NO_KEY, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called with more input possible, yet none of these may answer MORE: the bytes at hand
        // already settle each case.
        const Decoded decoded = decode_key(c.typed, true, SEQUENCES, true);
        EXPECT_EQ(decoded.kind, c.kind);
        // A valid character with no code page 437 form is a KEY with code 0, while bytes that are
        // no character are UNDECODED with NO_KEY.
        EXPECT_EQ(decoded.key, c.key);
        EXPECT_EQ(decoded.used, c.used);
    }
}

}  // namespace
