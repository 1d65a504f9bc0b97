// W: the path typed on the prompt row, of any length, and nothing in it that was not typed.
#include <string>
#include <vector>

#include "console/keys.h"
#include "key_names.h"
#include "menu/menu_display.h"
#include "menu/menu_state.h"
#include "menu/write_elsewhere.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"

namespace {

using namespace key_names;
using testing_support::row_text_at;

// Filled by note_write, a plain function with no object to record into, so each run must clear it
// first.
std::vector<std::string> written;

bool note_write(const std::string& path) {
    written.push_back(path);
    return true;
}

class WriteElsewhereTest : public testing_support::EditorTest {
  protected:
    // Runs one complete prompt. The table name, hook and key script must be in place before
    // run_editing, whose result write_elsewhere then works on. Finding no keys left proves that
    // the prompt did not end before the script did.
    void write(const std::string& table, std::initializer_list<console::KeyCode> keys) {
        written.clear();
        table::use_table_file(table);
        menu::menu_state.hooks = menu::Hooks{nullptr, note_write};
        menu::draw_menu();
        console::use_script(keys);
        menu::Editing editing = menu::run_editing();
        menu::write_elsewhere(editing);
        EXPECT_EQ(console::keys_left(), 0u);
    }
};

// The path has 15 + 70 + 9 = 94 characters and the field 65 columns, 12 to 76. The last nine
// characters therefore sit in columns 68 to 76, with the cursor at 77.
TEST_F(WriteElsewhereTest, APathLongerThanTheFieldShowsItsEndAndIsWrittenWhole) {
    const std::string longer = "/srv/dos/menus/" + std::string(70, 'f') + "/menu.tbl";
    write(longer, {ENTER});
    EXPECT_EQ(written, std::vector<std::string>{longer});
    EXPECT_EQ(row_text_at(0, 18, 2, 9), "Write to");
    EXPECT_EQ(row_text_at(0, 18, 12 + 65 - 9, 76), "/menu.tbl") << "its end in view";
    EXPECT_EQ(console::screens_at_reads()[0].cursor_column, 77) << "the cursor after it";
}

// The prompt starts out holding the table's own path, with the cursor at its end, so each expected
// path is an edit of "menu.tbl". Codes 25 and 11 are Ctrl-Y and Ctrl-K; two steps right from HOME,
// Ctrl-K leaves "me".
TEST_F(WriteElsewhereTest, BackspaceNeverWrapsAndNoBlankIsAdded) {
    const struct {
        const char* what;
        std::vector<console::KeyCode> keys;
        const char* path;
        int tones;
    } cases[] = {
        {"at the end: the last character", {BACKSPACE, 'x', ENTER}, "menu.tbx", 0},
        {"at the start: the tone, nothing else", {HOME, BACKSPACE, ENTER}, "menu.tbl", 1},
        {"typed in the middle, inserting", {HOME, INS, 'a', '/', ENTER}, "a/menu.tbl", 0},
        {"Ctrl-Y, then a new one", {25, 'n', '.', 't', ENTER}, "n.t", 0},
        {"Ctrl-K at the cursor", {HOME, RIGHT, RIGHT, 11, ENTER}, "me", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is set up once for the whole test, so without this reset the tones of one
        // case would count towards the next.
        testing_support::reset_run_state();
        written.clear();
        table::use_table_file("menu.tbl");
        menu::menu_state.hooks = menu::Hooks{nullptr, note_write};
        menu::draw_menu();
        console::use_script({});
        for (console::KeyCode key : c.keys) console::add_keys({key});
        menu::Editing editing = menu::run_editing();
        menu::write_elsewhere(editing);
        EXPECT_EQ(written, std::vector<std::string>{c.path});
        EXPECT_EQ(console::screen.tones, c.tones);
    }
}

TEST_F(WriteElsewhereTest, EscOrAnEmptyPathWritesNothing) {
    write("menu.tbl", {ESC});
    EXPECT_TRUE(written.empty());
    // Ctrl-Y empties the field before ENTER accepts it. The helper clears the record on entry, so
    // this result does not depend on the ESC run.
    write("menu.tbl", {25, ENTER});
    EXPECT_TRUE(written.empty());
}

}  // namespace
