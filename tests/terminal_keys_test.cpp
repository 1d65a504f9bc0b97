// Key decoding fed the reads curses would make, without a terminal.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal_keys.h"
#include "console/terminal_state.h"

#include <curses.h>

namespace {

using namespace console;

std::deque<CursesRead> typed_behind;

// Stands in for a read that does not wait. ERR on an empty queue is how decode_key can tell Esc
// alone from Esc that begins a sequence.
CursesRead waiting() {
    if (typed_behind.empty()) return {ERR, 0};
    const CursesRead next = typed_behind.front();
    typed_behind.pop_front();
    return next;
}

// One key press: read is handed to decode_key directly, and behind holds what it may fetch through
// waiting. The utf8 flag is copied into the terminal state before decoding.
struct KeyCase {
    const char* what;
    CursesRead read;
    std::deque<CursesRead> behind;
    bool utf8;
    int expected;
};

// Runs the cases in order through shared state, and that order matters: the button release comes
// after the click so that the checks behind the loop can show it left the click's place alone.
TEST(TerminalKeys, WhatCursesDeliversBecomesThePcKeyCode) {
    const std::vector<KeyCase> cases{
        {"arrow up", {KEY_CODE_YES, KEY_UP}, {}, true, KEYCODE_UP},
        {"F1", {KEY_CODE_YES, static_cast<wint_t>(KEY_F(1))}, {}, true, KEYCODE_F1},
        {"Alt-F10", {KEY_CODE_YES, static_cast<wint_t>(KEY_F(58))}, {}, true, KEYCODE_ALT_F10},
        {"Shift-Tab", {KEY_CODE_YES, KEY_BTAB}, {}, true, KEYCODE_SHIFT_TAB},
        {"the suspend key is byte 26", {KEY_CODE_YES, KEY_SUSPEND}, {}, true, 26},
        {"a key curses knows and the table does not", {KEY_CODE_YES, KEY_HELP}, {}, true, NO_KEY},
        {"a letter", {OK, 'a'}, {}, true, 'a'},
        {"DEL is Backspace", {OK, 127}, {}, true, KEYCODE_BACKSPACE},
        {"Esc alone", {OK, 27}, {}, true, KEYCODE_ESCAPE},
        {"Esc then x is Alt-X", {OK, 27}, {{OK, 'x'}}, true, -45},
        {"Esc then 0 is Alt-0", {OK, 27}, {{OK, '0'}}, true, -129},
        {"an unknown sequence is dropped whole",
         {OK, 27},
         {{OK, '['}, {OK, '9'}, {OK, '9'}, {OK, '~'}},
         true,
         NO_KEY},
        {"e acute in UTF-8", {OK, 0xE9}, {}, true, 0x82},
        {"the house sign is byte 127", {OK, 0x2302}, {}, true, 0x7F},
        {"a box corner", {OK, 0x2554}, {}, true, 0xC9},
        {"no code page 437 form", {OK, 0x4E00}, {}, true, 0},
        {"a byte outside UTF-8", {OK, 0xE9}, {}, false, 0xE9},
        {"nothing read", {ERR, 0}, {}, true, NO_KEY},
        {"the wheel turned down",
         {OK, 27},
         {{OK, '['},
          {OK, '<'},
          {OK, '6'},
          {OK, '5'},
          {OK, ';'},
          {OK, '3'},
          {OK, ';'},
          {OK, '4'},
          {OK, 'M'}},
         true,
         KEYCODE_WHEEL_DOWN},
        {"a click in the 1006 form",
         {OK, 27},
         {{OK, '['},
          {OK, '<'},
          {OK, '0'},
          {OK, ';'},
          {OK, '1'},
          {OK, '2'},
          {OK, ';'},
          {OK, '7'},
          {OK, 'M'}},
         true,
         KEYCODE_CLICK},
        {"a button let go is no key",
         {OK, 27},
         {{OK, '['}, {OK, '<'}, {OK, '0'}, {OK, ';'}, {OK, '1'}, {OK, ';'}, {OK, '1'}, {OK, 'm'}},
         true,
         NO_KEY},
    };
    learn_fixed_keys();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same value reads differently by this flag: 0xE9 becomes 0x82 when it is set and
        // stays 0xE9 when it is not.
        terminal.utf8 = c.utf8;
        typed_behind = c.behind;
        EXPECT_EQ(decode_key(c.read, waiting), c.expected);
        // Anything left over would be taken for separate keys at the next read, so even an unknown
        // sequence such as Esc [ 9 9 ~ must be used up to its final byte.
        EXPECT_TRUE(typed_behind.empty()) << "what was typed behind Esc is taken";
    }
    // The 1006 form sends the column before the row: the click's 0;12;7 is button 0, column 12,
    // row 7. The release at 1;1 would have left row 1 here.
    EXPECT_EQ(click.row, 7) << "the last click's place, 1-based (a release moves it not)";
    EXPECT_EQ(click.column, 12);
    // Both are globals that other tests in this executable can see, so the decoding state is put
    // back to its defaults.
    terminal = {};
    console_state = {};
}

std::deque<int> bytes_behind;
std::vector<int> put_back;

// Gives -1 once the bytes run out, which lets a sequence broken off after its lead byte, such as
// 0xE9 alone, end as undecoded.
int next_byte() {
    if (bytes_behind.empty()) return -1;
    const int byte = bytes_behind.front();
    bytes_behind.pop_front();
    return byte;
}

// Only records the byte instead of queuing it again, so the test can compare exactly what was
// handed back.
void unread(int byte) {
    put_back.push_back(byte);
}

// Two bytes worked through: 0xC3 gives 3 and 0xA9 gives 0x29, and 3 x 64 + 0x29 is 0xE9. The
// overlong form would come to 0x2F, which fits in one byte, and the surrogate to 0xD800; both are
// dropped with their continuation bytes. Only a byte that cannot continue the sequence, the c
// after 0xE4, is handed back as a key of its own.
TEST(TerminalKeys, UtfEightIsPutTogetherAndWhatIsNoCharacterIsDropped) {
    const struct {
        const char* what;
        std::deque<int> bytes;  // the first, then those typed behind it
        int got;
        wint_t character;
        std::vector<int> unread;
    } cases[] = {
        {"two bytes", {0xC3, 0xA9}, OK, 0xE9, {}},
        {"three bytes", {0xE2, 0x95, 0x94}, OK, 0x2554, {}},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, OK, 0x1F600, {}},
        {"Latin-1 e acute alone", {0xE9}, UNDECODED, 0, {}},
        {"a lone continuation byte", {0x80}, UNDECODED, 0, {}},
        {"0xFF", {0xFF}, UNDECODED, 0, {}},
        {"a lead byte and then a key: the key is kept", {0xE4, 'c'}, UNDECODED, 0, {'c'}},
        {"an overlong form", {0xE0, 0x80, 0xAF}, UNDECODED, 0, {}},
        {"a surrogate", {0xED, 0xA0, 0x80}, UNDECODED, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes_behind = c.bytes;
        // Taken off the queue first, so that next_byte then delivers only the bytes behind it.
        const int first = next_byte();
        put_back.clear();
        const CursesRead read = utf8_character(first, next_byte, unread);
        EXPECT_EQ(read.got, c.got);
        EXPECT_EQ(read.value, c.character);
        EXPECT_EQ(put_back, c.unread);
    }
}

}  // namespace
