/*
 * Runs the field editor over scripted keys and checks what it leaves in the shared form state: the
 * field buffers, the current field, the cursor offset, insert mode and the abort flag. A test
 * first fills numbered slots with position, text and allowed ranges, then calls edit_form with the
 * number of slots, and reads the results from the globals and the screen. The offset counts from 0
 * within a field and may equal its width, which means the cursor stands after the last character.
 * Since all this state outlives a call, loops reset it before each case.
 */
#include <string>
#include <vector>

#include "console/frames.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "key_names.h"
#include "scripted_backend.h"
#include "support.h"

namespace {

using namespace console;
using form::abort_requested;
using form::current_field;
using form::cursor_offset;
using form::field_buffers;

// One slot for fill_field. The length of text is also the width of the field, so blanks at its end
// matter. The ranges string is read in pairs of a lowest and a highest allowed character: azAZ
// plus two blanks allows letters and the blank.
struct Field {
    int row, column;
    std::string text, ranges;
};

// The operation form's layout: seven fields at column 3, widths 1, 40, 1, 40, 12, 60, 1.
const std::vector<Field> SEVEN_FIELDS{
    {5, 3, "K", " ~"},
    {8, 3, std::string(40, 'd'), " ~"},
    {11, 3, "C", "azAZ  "},
    {14, 3, std::string(40, 'p'), " ~"},
    {17, 3, "PROGRAM1.EXE", " ~"},
    {20, 3, std::string(60, 'q'), " ~"},
    {23, 3, "Y", "YYyyNNnn"},
};

class EditFormTest : public testing_support::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        set_colors(7, 0);
        clear_screen();
    }
    // The index in the list becomes the slot number, and run() hands the stored count to
    // edit_form. A test that calls edit_form itself has to pass the same number.
    void fields(const std::vector<Field>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Field& f = list[i];
            form::fill_field(static_cast<int>(i), f.row, f.column, f.text, f.ranges);
        }
        count = static_cast<int>(list.size());
    }
    // Runs the form over the keys; every key must be used.
    void run(std::initializer_list<KeyCode> keys) {
        // The script has to be loaded before the form starts, as the form reads its keys until one
        // of them ends it.
        use_script(keys);
        form::edit_form(count);
        EXPECT_EQ(keys_left(), 0u) << "the form ended before its last key";
    }
    // Reads up to the terminating zero, so the blanks that pad a field are part of the result.
    static std::string buffer(int slot) {
        return field_buffers[static_cast<std::size_t>(slot)].data();
    }
    int count = 1;
};

using namespace key_names;

TEST_F(EditFormTest, AOneCharacterFormEndsOnTheFirstAllowedCharacter) {
    // A form with a single one-character field needs no Enter: the first allowed character ends
    // it. A refused one sounds the tone and the form goes on waiting, so x, q gives one tone and
    // the result q.
    const struct {
        const char* name;
        std::initializer_list<KeyCode> keys;
        const char* result;
        int tones;
    } cases[] = {
        {"q ends it", {'q'}, "q", 0},
        {"x is refused first", {'x', 'q'}, "q", 1},
        {"Enter keeps the blank", {ENTER}, " ", 0},
        {"F10 keeps the blank", {F10}, " ", 0},
        {"Ctrl-A keeps the blank", {KEYCODE_CTRL_A}, " ", 0},
        {"refused in overwrite mode after Ins too", {INS, 'z', 'D'}, "D", 1},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        clear_screen();
        // The field is at column 74, so its brackets stand in columns 73 and 75. Each letter is
        // doubled in the ranges because a pair with equal ends allows exactly one character.
        fields({{18, 74, " ", "AAaaCCccTTttQQqqDDdd"}});
        run(c.keys);
        EXPECT_EQ(buffer(0), c.result) << c.name;
        EXPECT_EQ(abort_requested, 0) << c.name;
        EXPECT_EQ(screen.tones, c.tones) << c.name;
        EXPECT_EQ(row_text(18, 73, 75), std::string("[") + c.result + "]") << c.name;
        EXPECT_EQ(row_text(25), std::string(80, ' ')) << "a one-field form shows no help line";
    }
}

TEST_F(EditFormTest, TheCurrentFieldShowsPointersAndTheCursorShapeShowsTheMode) {
    fields(SEVEN_FIELDS);
    run({KEYCODE_INSERT, KEYCODE_TAB, KEYCODE_F10});
    struct Seen {
        std::string field0, field1;
        CursorShape shape;
    };
    std::vector<Seen> seen;
    // Each screen shows the state before its key is handled: the first is the form as drawn, the
    // second shows the effect of Insert, and the third that of Tab.
    for (std::size_t read = 0; read < screens_at_reads().size(); ++read) {
        seen.push_back({testing_support::row_text_at(read, 5, 2, 4),
                        testing_support::row_text_at(read, 8, 2, 2),
                        screens_at_reads()[read].cursor_shape});
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].field0, "►K◄");
    EXPECT_EQ(seen[0].field1, "[");
    EXPECT_EQ(seen[0].shape, CURSOR_NORMAL);
    EXPECT_EQ(seen[1].shape, CURSOR_BLOCK);
    EXPECT_EQ(seen[2].field0, "[K]");
    EXPECT_EQ(seen[2].field1, "►");
    EXPECT_EQ(seen[2].shape, CURSOR_NORMAL) << "a change of field ends insert mode";
    EXPECT_EQ(row_text(25, 19, 60), "Please respond. Press (F10) when complete.");
    EXPECT_EQ(row_text(8, 2, 2), "[") << "brackets again once the form ends";
    // The cursor stays on the field that was current, at row 8, while the print position moves to
    // column 1 of the row below it, where later output can follow.
    EXPECT_EQ(screen.cursor_row, 8);
    EXPECT_EQ(screen.cursor_column, 3);
    EXPECT_EQ(print_row, 9);
    EXPECT_EQ(print_column, 1);
}

TEST_F(EditFormTest, TheTitleFormStopsAtItsLastPosition) {
    for (KeyCode end : {ENTER, F10, KEYCODE_CTRL_A}) {
        testing_support::reset_run_state();
        clear_screen();
        fields({{18, 11, std::string(65, ' '), std::string(form::DEFAULT_RANGES)}});
        // The script starts empty and is filled in a loop, as 65 letters would be clumsy to write
        // out.
        use_script({});
        for (int i = 0; i < 65; ++i) add_keys({static_cast<KeyCode>('a' + i % 26)});
        add_keys({'!', end});
        form::edit_form(1);
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(buffer(0).size(), 65u);
        // The letters repeat after 26, so position 60 holds letter 60 - 52 = 8 counted from a,
        // which is i.
        EXPECT_EQ(buffer(0).substr(60), "ijklm");
        EXPECT_EQ(screen.tones, 1) << "the 66th character is refused";
        // The offset equals the width: the cursor rests behind the last character, and the refused
        // ! has not moved it.
        EXPECT_EQ(cursor_offset, 65);
        EXPECT_EQ(abort_requested, 0);
    }
}

TEST_F(EditFormTest, MovingBetweenTheSevenFields) {
    // The seven fields form a ring, so forward from field 6 is field 0 and back from field 0 is
    // field 6. Entering a field puts the cursor on its first character, except with Left, which
    // enters at the last one: offset 39 in the field of 40.
    const struct {
        const char* name;
        std::initializer_list<KeyCode> keys;
        int field;
        int offset;
    } cases[] = {
        {"Enter on the last field goes to the first",
         {TAB, TAB, TAB, TAB, TAB, TAB, ENTER, F10},
         0,
         0},
        {"Tab on the last field", {KEYCODE_SHIFT_TAB, TAB, F10}, 0, 0},
        {"Down on the last field", {KEYCODE_UP, KEYCODE_DOWN, F10}, 0, 0},
        {"Shift-Tab on field 0", {KEYCODE_SHIFT_TAB, F10}, 6, 0},
        {"Up on field 0", {KEYCODE_UP, F10}, 6, 0},
        {"Right on the last character of the last field", {KEYCODE_UP, RIGHT, F10}, 0, 0},
        {"Left on the first character of field 0", {LEFT, F10}, 6, 0},
        {"Left into a wide field lands on its last character", {TAB, TAB, LEFT, F10}, 1, 39},
        {"Right inside a field", {TAB, RIGHT, RIGHT, F10}, 1, 2},
        {"Home", {TAB, RIGHT, RIGHT, KEYCODE_HOME, F10}, 1, 0},
        {"Enter moves on", {ENTER, ENTER, F10}, 2, 0},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        clear_screen();
        fields(SEVEN_FIELDS);
        run(c.keys);
        EXPECT_EQ(current_field, c.field) << c.name;
        EXPECT_EQ(cursor_offset, c.offset) << c.name;
        EXPECT_EQ(abort_requested, 0) << c.name;
    }
}

TEST_F(EditFormTest, BackspaceOnTheFirstCharacterBlanksTheEndOfThePreviousField) {
    fields(SEVEN_FIELDS);
    // Two Tabs lead to field 2. Backspace there has nothing to its left, so it steps back to
    // offset 39 of field 1 and blanks that character.
    run({TAB, TAB, BACKSPACE, F10});
    EXPECT_EQ(buffer(1), std::string(39, 'd') + " ");
    EXPECT_EQ(current_field, 1);
    EXPECT_EQ(cursor_offset, 39);
    // Columns 3 to 42 are the field's 40 characters, and column 43 is its closing bracket.
    EXPECT_EQ(row_text(8, 3, 43), std::string(39, 'd') + " ]");
}

TEST_F(EditFormTest, OneFieldFormsComeBackToTheSameField) {
    // With one field the ring has one member, so leaving it means entering it again. The moves
    // forward and up put the offset back to 0, but Left from the first character arrives at the
    // last one, offset 4 of abcde.
    const struct {
        std::initializer_list<KeyCode> keys;
        int offset;
    } cases[] = {
        {{RIGHT, RIGHT, TAB, F10}, 0},
        {{RIGHT, KEYCODE_SHIFT_TAB, F10}, 0},
        {{RIGHT, KEYCODE_UP, F10}, 0},
        {{RIGHT, KEYCODE_DOWN, F10}, 0},
        {{END, RIGHT, F10}, 0},  // Right on the last character
        {{LEFT, F10}, 4},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        fields({{3, 10, "abcde", ""}});
        run(c.keys);
        EXPECT_EQ(current_field, 0);
        EXPECT_EQ(cursor_offset, c.offset);
    }
    testing_support::reset_run_state();
    fields({{3, 10, "abcde", ""}});
    // Backspace at offset 0 goes round to offset 4 and blanks e, and x then fills that place.
    run({INS, BACKSPACE, 'x', F10});
    EXPECT_EQ(buffer(0), "abcdx")
        << "Backspace at the start blanks the last character, insert mode off";
}

TEST_F(EditFormTest, AfterTheLastPosition) {
    // Typing over all three characters leaves the cursor at offset 3, behind the text; a full
    // field is not left by itself. From there Left and Backspace both step to offset 2, and only
    // Backspace blanks what it finds.
    const struct {
        const char* name;
        std::initializer_list<KeyCode> keys;
        const char* text;
        int field, offset, tones;
    } cases[] = {
        {"another character is refused", {'x', 'y', 'z', '!', F10}, "xyz", 0, 3, 1},
        {"Delete does nothing", {'x', 'y', 'z', DEL, F10}, "xyz", 0, 3, 0},
        {"Backspace blanks the last character", {'x', 'y', 'z', BACKSPACE, F10}, "xy ", 0, 2, 0},
        {"Left goes to the last character", {'x', 'y', 'z', LEFT, F10}, "xyz", 0, 2, 0},
        {"Right goes to the next field", {'x', 'y', 'z', RIGHT, F10}, "xyz", 1, 0, 0},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        fields({{3, 10, "abc", ""}, {4, 10, "def", ""}});
        run(c.keys);
        EXPECT_EQ(buffer(0), c.text) << c.name;
        EXPECT_EQ(current_field, c.field) << c.name;
        EXPECT_EQ(cursor_offset, c.offset) << c.name;
        EXPECT_EQ(screen.tones, c.tones) << c.name;
    }
}

TEST_F(EditFormTest, InsertAndDeleteInAFieldHoldingPQR) {
    // The width is fixed, so an insertion pushes the last character out and a deletion draws a
    // blank in at the end: X before PQR gives XPQ, and removing Q gives PR and a blank.
    const struct {
        const char* name;
        std::initializer_list<KeyCode> keys;
        const char* text;
        int offset;
    } cases[] = {
        {"insert X on P", {INS, 'X', F10}, "XPQ", 1},
        {"insert X on R", {RIGHT, RIGHT, INS, 'X', F10}, "PQX", 3},
        {"Delete on Q", {RIGHT, DEL, F10}, "PR ", 1},
        {"Backspace on R", {RIGHT, RIGHT, BACKSPACE, F10}, "PR ", 1},
        {"insert mode ends at a change of field", {INS, TAB, 'X', F10}, "XQR", 1},
        {"End on PQR", {END, F10}, "PQR", 2},
    };
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        clear_screen();
        // This is a one-field form, so in the Ins, Tab case Tab comes back to the same field. That
        // still counts as a change of field: X overwrites P and gives XQR, where insert mode would
        // give XPQ.
        fields({{3, 10, "PQR", ""}});
        run(c.keys);
        EXPECT_EQ(buffer(0), c.text) << c.name;
        EXPECT_EQ(cursor_offset, c.offset) << c.name;
        EXPECT_EQ(row_text(3, 9, 13), "[" + std::string(c.text) + "]") << c.name;
        EXPECT_EQ(form::insert_mode, 0) << c.name;
    }
}

TEST_F(EditFormTest, EndGoesJustAfterTheLastNonBlank) {
    // The target is one place after the last non-blank, but no further than the last character: ab
    // in a field of ten gives 2, while a full field of ten gives 9 and not 10. An all-blank field
    // gives 1, the same as a field holding one letter.
    const struct {
        std::string text;
        int offset;
    } cases[] = {
        {"ab        ", 2}, {"abcdefghij", 9}, {"          ", 1}, {"x", 0}, {"a         ", 1}};
    for (const auto& c : cases) {
        testing_support::reset_run_state();
        fields({{3, 10, c.text, ""}, {4, 10, "other", ""}});
        run({END, F10});
        EXPECT_EQ(cursor_offset, c.offset) << "\"" << c.text << "\"";
    }
}

TEST_F(EditFormTest, AllowedRanges) {
    // The refused characters include the direct neighbors of a range, such as / and : around 0 to
    // 9. A string of just two blanks does not mean the blank alone: like the empty string, it lets
    // ordinary and high characters through up to 0xFE.
    const struct {
        const char* ranges;
        std::vector<int> accepted, refused;
    } cases[] = {
        {"  09", {' ', '0', '5', '9'}, {'a', '/', ':', '-'}},
        {"  ", {0x20, 0x7F, 0xFE, 'a'}, {0xFF, 0x18}},
        {"", {0x7F, 0xFE, 0x80}, {0xFF}},
        {" ~", {' ', '~', ','}, {0x7F, 0x80}},
        {"azAZ  ", {' ', 'a', 'Z'}, {'0', '{'}},
        {"YYyyNNnn", {'Y', 'y', 'N', 'n'}, {'Z', 'x', ' '}},
        {"ABC", {'A', 'B'}, {'C', ' '}},  // the unpaired last character allows nothing
    };
    for (const auto& c : cases) {
        for (int character : c.accepted) {
            testing_support::reset_run_state();
            // Two fields of two characters keep the form open after the typed character, so that
            // F10 is still read.
            fields({{3, 10, "..", c.ranges}, {4, 10, "..", ""}});
            run({static_cast<KeyCode>(character), F10});
            // Plain char may be signed, and then 0xFE would compare as a negative number without
            // the cast.
            EXPECT_EQ(static_cast<unsigned char>(buffer(0)[0]), character)
                << c.ranges << " " << character;
            EXPECT_EQ(screen.tones, 0) << c.ranges << " accepts " << character;
        }
        for (int character : c.refused) {
            testing_support::reset_run_state();
            fields({{3, 10, "..", c.ranges}, {4, 10, "..", ""}});
            run({static_cast<KeyCode>(character), F10});
            EXPECT_EQ(buffer(0), "..");
            EXPECT_EQ(screen.tones, 1) << c.ranges << " refuses " << character;
        }
    }
    EXPECT_STREQ(form::field_ranges[0].data(), "ABC") << "the ranges string is never changed";
}

TEST_F(EditFormTest, TheQuickFieldKeys) {
    // In the text, one starts at offset 0, two at 4 and six at 9, and the last character is at 11.
    // Ctrl-Right therefore goes 0, 4, 9, 11 and then stays at 11, and Ctrl-Left from the end goes
    // 9, 4. Ctrl-K at offset 4 keeps the four characters before it and blanks the other eight.
    const struct {
        const char* what;
        std::vector<KeyCode> keys;
        const char* text;
        int offset;
    } cases[] = {
        {"Ctrl-Y empties the field", {RIGHT, RIGHT, KEYCODE_CTRL_Y}, "            ", 0},
        {"Ctrl-K deletes to the field's end",
         {RIGHT, RIGHT, RIGHT, RIGHT, KEYCODE_CTRL_K},
         "one         ",
         4},
        {"Ctrl-Right to the next word", {KEYCODE_CTRL_RIGHT}, "one two  six", 4},
        {"Ctrl-Right twice", {KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_RIGHT}, "one two  six", 9},
        {"Ctrl-Right stops inside the field",
         {KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_RIGHT},
         "one two  six",
         11},
        {"Ctrl-Left to the word's start", {END, KEYCODE_CTRL_LEFT}, "one two  six", 9},
        {"Ctrl-Left over the blanks",
         {END, KEYCODE_CTRL_LEFT, KEYCODE_CTRL_LEFT},
         "one two  six",
         4},
        {"Ctrl-Left stops at the start",
         {RIGHT, KEYCODE_CTRL_LEFT, KEYCODE_CTRL_LEFT},
         "one two  six",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::reset_run_state();
        // The second field gives the word keys somewhere to go, so the check on current_field
        // shows that they stop at the field's edge.
        fields({{3, 10, "one two  six", ""}, {4, 10, "x", ""}});
        std::vector<KeyCode> keys = c.keys;
        keys.push_back(F10);
        console::use_script({});
        // The keys are in a vector whose length varies by case, so they are added to the script
        // one by one.
        for (KeyCode key : keys) console::add_keys({key});
        form::edit_form(2);
        EXPECT_EQ(buffer(0), c.text);
        EXPECT_EQ(testing_support::screen_rows(3, 3, 10, 21), std::string(c.text) + "\n")
            << "drawn as it is";
        EXPECT_EQ(cursor_offset, c.offset);
        EXPECT_EQ(current_field, 0) << "no key leaves the field";
    }
}

TEST_F(EditFormTest, AnOddRangesStringIsNotReadPastItsEnd) {
    // What an earlier, longer ranges string left behind the terminating zero stays unread.
    fields({{3, 10, "..", "ABC"}, {4, 10, "..", ""}});
    // The length is given because the view would otherwise end at the embedded zero. Read in pairs
    // without regard to that zero, these bytes would end in the pair zz and allow the z typed
    // below.
    constexpr std::string_view STALE{"ABC\0zz", 6};
    std::copy(STALE.begin(), STALE.end(), form::field_ranges[0].begin());
    run({'z', F10});
    EXPECT_EQ(buffer(0), "..");
    EXPECT_EQ(screen.tones, 1);
}

TEST_F(EditFormTest, KeysThatDoNothingAndKeysThatSoundTheTone) {
    // These keys are ignored without a sound, which sets them apart from the second group below:
    // those codes are treated as characters that the field does not allow, and they sound the
    // tone.
    std::vector<KeyCode> silent{KEYCODE_CTRL_B,
                                KEYCODE_PAGE_UP,
                                KEYCODE_PAGE_DOWN,
                                7,
                                10,
                                12,
                                28,
                                31,
                                KEYCODE_CTRL_HOME,
                                -30};
    for (int n = 1; n <= 10; ++n) {
        // Plain F10 ends the form, so as a test key it would leave the script's own F10 unread.
        // Alt-F10 does not end it and stays in the list.
        if (n < 10) silent.push_back(function_key(n));
        silent.push_back(alt_function_key(n));
    }
    for (KeyCode key : silent) {
        testing_support::reset_run_state();
        clear_screen();
        fields({{3, 10, "abc", ""}, {4, 10, "def", ""}});
        run({key, F10});
        EXPECT_EQ(screen.tones, 0) << key;
        EXPECT_EQ(buffer(0), "abc") << key;
        EXPECT_EQ(cursor_offset, 0) << key;
    }
    for (KeyCode key : {KEYCODE_CTRL_C, KeyCode{0}, KeyCode{26}, KeyCode{4}}) {
        testing_support::reset_run_state();
        fields({{3, 10, "abc", ""}, {4, 10, "def", ""}});
        run({key, F10});
        EXPECT_EQ(screen.tones, 1) << key;
        EXPECT_EQ(buffer(0), "abc") << key;
    }
}

TEST_F(EditFormTest, EscLeavesEveryTypedTextInTheBuffers) {
    fields(SEVEN_FIELDS);
    // After z the one-character field 0 is full but still current, so the first Tab leads to field
    // 1. Three more lead from there to field 4, where the inserted X pushes the last E of
    // PROGRAM1.EXE out.
    run({'z', TAB, 'N', 'e', 'w', TAB, TAB, TAB, INS, 'X', ESC});
    EXPECT_EQ(abort_requested, 1);
    EXPECT_EQ(buffer(0), "z");
    EXPECT_EQ(buffer(1), "New" + std::string(37, 'd'));
    EXPECT_EQ(buffer(4), "XPROGRAM1.EX");
    EXPECT_EQ(current_field, 4);
    // Esc restores the resting state of the form just as a normal end does: insert mode is off and
    // the current field has its bracket back.
    EXPECT_EQ(form::insert_mode, 0);
    EXPECT_EQ(row_text(17, 2, 2), "[");
}

TEST_F(EditFormTest, WithoutAWorkBufferTheFormSaysSoAndDrawsNothing) {
    fields(SEVEN_FIELDS);
    // An empty pointer stands for a failed allocation. The form has to give up before it reads a
    // key, so the script below is empty.
    form::work_buffer_allocator = [] { return std::unique_ptr<form::WorkBuffer>(); };
    // The cursor starts in the middle of a row to show that the message goes to column 1 of the
    // next one.
    move_to(6, 30);
    run({});
    EXPECT_EQ(abort_requested, 1);
    EXPECT_EQ(row_text(7, 1, 14), "Not enough RAM");
    EXPECT_EQ(row_text(5, 1, 80), std::string(80, ' ')) << "no field is drawn";
    EXPECT_EQ(row_text(25), std::string(80, ' '));
    EXPECT_EQ(buffer(4), "PROGRAM1.EXE");
}

TEST_F(EditFormTest, AFieldOfWidthZero) {
    fields({{3, 10, "", ""}, {4, 10, "ab", ""}});
    // There is no cell to write or blank, so x is refused, and End and Delete do nothing. Left and
    // Backspace from field 1 both step back into field 0 and must settle on offset 0, not on the
    // -1 that width minus one would give.
    run({'x', END, DEL, TAB, LEFT, TAB, BACKSPACE, F10});
    EXPECT_EQ(row_text(3, 9, 10), "[]");
    EXPECT_EQ(screen.tones, 1);
    EXPECT_EQ(current_field, 0);
    EXPECT_EQ(cursor_offset, 0);
    EXPECT_EQ(buffer(1), "ab");
}

TEST_F(EditFormTest, ATypedCharacterInOverwriteModeChangesExactlyOneCell) {
    fields(SEVEN_FIELDS);
    run({KEYCODE_TAB, 'W', KEYCODE_F10});
    // The screen as W was read against the screen as the key after it was read.
    const Screen& before = screens_at_reads().at(1);
    // Read 1 is W itself and read 2 is F10, so the two screens differ only by what W did.
    const Screen& after = screens_at_reads().at(2);
    int changed = 0;
    for (std::size_t r = 0; r < SCREEN_ROWS; ++r) {
        for (std::size_t c = 0; c < SCREEN_COLUMNS; ++c) {
            // A cell counts as changed if its glyph or its attribute differs, so redrawing the
            // field in another color would be noticed too.
            changed += before.cells[r][c] != after.cells[r][c];
        }
    }
    EXPECT_EQ(changed, 1);
    // Indexes 7 and 2 are row 8 and column 3, the first character of field 1.
    EXPECT_EQ(after.cells[7][2].glyph, 'W');
}

}  // namespace
