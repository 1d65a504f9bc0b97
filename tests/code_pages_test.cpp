/*
 * Checks DOS code pages from their tables up to the running editor: which ones load, what letter
 * and upper case a byte has, which glyphs the screen gets, and how typed letters reach the fields.
 * The session tests choose a code page, set up rows, build a script of keys and letters, and run
 * it to its end. Then they look at the table, the count of tones and the screens recorded at the
 * reads.
 */
#include <string>

#include "console/glyphs.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "dos/code_pages.h"
#include "key_names.h"
#include "program/code_page.h"
#include "program/command_line.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"

namespace {

using namespace console;
using namespace key_names;
using table::operation_table;

dos::CodePage page(int number) {
    const std::optional<dos::CodePage> loaded = dos::load_code_page(number);
    EXPECT_TRUE(loaded.has_value()) << number;
    // A page that does not load fails the test above, yet an empty one is returned so that the
    // caller's other checks still run.
    return loaded.value_or(dos::CodePage{});
}

TEST(CodePages, TheDosCodePagesOfEuropeAreKnown) {
    const std::vector<int> known = dos::known_code_pages();
    for (int number : {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865, 866, 869}) {
        EXPECT_NE(std::find(known.begin(), known.end(), number), known.end()) << number;
    }
    EXPECT_FALSE(dos::load_code_page(1252).has_value()) << "a Windows code page is no DOS one";
    EXPECT_FALSE(dos::load_code_page(999).has_value());
}

TEST(CodePages, EachByteIsTheLetterOfItsCodePageAndUpperCaseIsDoss) {
    struct Case {
        int number;
        uint8_t byte;
        char32_t character;
        uint8_t upper;  // the byte DOS upper-cases it to
    };
    // ß and the capitals Á and М must stay as they are; the others move, such as 0x82 to 0x90 in
    // 850. The dotless ı of 857 leaves the upper half altogether and becomes the plain I.
    const Case cases[] = {
        {850, 0xB5, U'Á', 0xB5}, {850, 0x82, U'é', 0x90}, {850, 0xE1, U'ß', 0xE1},
        {850, 0xC6, U'ã', 0xC7}, {866, 0xA6, U'ж', 0x86}, {866, 0x8C, U'М', 0x8C},
        {737, 0x9C, U'ε', 0x84}, {852, 0x88, U'ł', 0x9D}, {852, 0xAB, U'ź', 0x8D},
        {857, 0x8D, U'ı', 'I'},  {437, 0x82, U'é', 0x90}, {850, 'a', U'a', 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " byte " + std::to_string(c.byte));
        const dos::CodePage loaded = page(c.number);
        EXPECT_EQ(loaded.characters[c.byte], c.character);
        EXPECT_EQ(loaded.upper[c.byte], c.upper);
    }
}

TEST(CodePages, TheScreenShowsTheCodePagesGlyphsAndThePcFontBelowTheBlank) {
    const Glyphs under_850 = glyphs_of(page(850), true);
    EXPECT_EQ(under_850.unicode[0xC7], U'Ã') << "the menu frame's left joint";
    EXPECT_EQ(under_850.unicode[0xB6], U'Â') << "and its right one";
    EXPECT_EQ(under_850.line_shapes[0xC7], 0) << "a letter, no line to draw";
    EXPECT_EQ(under_850.unicode[0xCD], U'═') << "what both have stays a line";
    EXPECT_NE(under_850.line_shapes[0xCD], 0);
    EXPECT_EQ(under_850.ascii[0xB5], 'A') << "a plain stand-in of its own";
    // The same pictures are expected under two different pages, since these two positions do not
    // depend on the code page.
    for (const Glyphs& glyphs : {under_850, glyphs_of(page(866), true)}) {
        EXPECT_EQ(glyphs.unicode[1], U'☺');
        EXPECT_EQ(glyphs.unicode[0x7F], U'⌂');
    }
    EXPECT_EQ(glyphs_of(page(437), true).unicode, cp437_glyphs().unicode);

    // 857 leaves 0xD5 undefined: the PC font's glyph shows, and nothing types it.
    const Glyphs under_857 = glyphs_of(page(857), true);
    EXPECT_EQ(under_857.unicode[0xD5], cp437_glyphs().unicode[0xD5]);
    EXPECT_EQ(byte_for(under_857, cp437_glyphs().unicode[0xD5]), -1);

    EXPECT_EQ(byte_for(under_850, U'é'), 0x82);
    EXPECT_EQ(byte_for(under_850, U'Ж'), -1);
    EXPECT_EQ(byte_for(glyphs_of(page(866), true), U'Ж'), 0x86);
    // Ü has the byte 0x9A in 850; Ж has none there, so a question mark takes its place.
    EXPECT_EQ(screen_bytes(under_850, "MENÜ Ж"), "MEN\x9A ?");
}

class CodePageSession : public testing_support::EditorTest {
  protected:
    // Takes the same way as a command line that names a code page, and expects no note in return.
    static void use_code_page(int number) {
        program::CommandLine line;
        line.codepage = number;
        std::string note;
        program::choose_code_page(line, note);
        EXPECT_EQ(note, "");
    }
    static std::string description(int row) {
        return operation_table.descriptions[static_cast<std::size_t>(row)].data();
    }
};

TEST_F(CodePageSession, TheFieldsTakeTheCodePagesLettersOnlyWhenOneIsSet) {
    // 0 stands for a run that chose no code page.
    for (const int number : {0, 866}) {
        SCOPED_TRACE(number);
        testing_support::reset_run_state();
        if (number != 0) use_code_page(number);
        testing_support::set_rows(1);
        // Ctrl-Y empties the description that set_rows gave the row, so what is found there
        // afterwards can only come from the typed letters.
        use_script({'c', ENTER, TAB, KEYCODE_CTRL_Y});
        add_characters(U"Меню");
        add_keys({F10, ESC, 'y'});
        testing_support::run_scripted_session();
        if (number == 0) {
            EXPECT_EQ(description(0), "") << "without a code page the field takes blank to ~";
            // One tone for each of the four refused letters.
            EXPECT_EQ(screen.tones, 4);
        } else {
            EXPECT_EQ(description(0), "\x8C\xA5\xAD\xEE") << "the bytes 866 has for them";
            EXPECT_EQ(screen.tones, 0);
        }
    }
}

TEST_F(CodePageSession, ALetterTheCodePageLacksIsRefusedWithTheToneAndSaid) {
    use_code_page(850);
    testing_support::set_rows(1);
    // End puts the cursor behind "Operation 0", so the accepted é is appended to it.
    use_script({'c', ENTER, TAB, END});
    add_characters(U"éЖ");
    add_keys({ESC, ESC, 'y'});
    testing_support::run_scripted_session();
    // The last three reads take Esc, Esc and y, so the third screen from the end is the one shown
    // as the first Esc is read, just after Ж was refused.
    const Screen& at_escape = screens_at_reads().at(screens_at_reads().size() - 3);
    const Screen kept = screen;
    // screen_rows looks at the global screen, so the recorded one is put there for the two checks
    // and the final one is brought back before its tones are counted.
    screen = at_escape;
    EXPECT_EQ(testing_support::screen_rows(25, 25),
              "                           Ж is not in code page 850                            \n");
    EXPECT_EQ(testing_support::screen_rows(8, 8, 3, 14), "Operation 0é\n");
    screen = kept;
    EXPECT_EQ(screen.tones, 1);
}

TEST_F(CodePageSession, CommandLettersAreUpperCasedAndFoundAsTheCodePageHasThem) {
    use_code_page(850);
    testing_support::set_rows(2);
    // é becomes É as the letter; typing é in the picker then finds the row.
    use_script({'c', ENTER, KEYCODE_CTRL_Y});
    add_characters(U"é");
    add_keys({F10, 'd'});
    add_characters(U"é");
    add_keys({ENTER, ESC, 'y'});
    testing_support::run_scripted_session();
    EXPECT_EQ(operation_table.count, 1) << "the row of É was deleted";
    // Row 1 moved up, so the row that went is row 0, the one given the new letter.
    EXPECT_EQ(description(0), "Operation 1");
}

}  // namespace
