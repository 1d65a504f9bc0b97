// Draws the editor's main screens, from the screen model, as the pictures of the README: each
// a scripted session on one fixed table, the screen taken as it stood at one read of a key.
// The same bytes on every run and machine. Usage: screen_shots FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_picture.h"
#include "key_names.h"
#include "memory_store.h"
#include "scripted_backend.h"
#include "support.h"
#include "table/table_state.h"

namespace {

using namespace key_names;

constexpr std::string_view TABLE =
    "14,1,1,Classroom 3\r\n"
    "W,P,Word processing,C,\\WP,WP.EXE,\r\n"
    "S,P,Spreadsheet,C,\\CALC,CALC.EXE,\r\n"
    "D, ,Database,C,\\DB,DBASE.EXE,\r\n"
    "G,P,Games,C,\\GAMES,MENU.BAT,\r\n"
    "N, ,Norton Commander,C,\\NC,NC.EXE,\r\n"
    "C, ,DOS prompt,,,COMMAND.COM,\r\n";

struct Shot {
    const char* name;
    std::vector<int16_t> keys;  // the whole session
    std::size_t read;           // the screen as it stood when this key was read
    bool read_only = false;     // the table is: Q asks about it
};

const std::vector<Shot> SHOTS = {
    {"first", {ESC}, 0},
    {"picker", {'c', DOWN, DOWN, ESC, ESC}, 3},
    {"add", {'a', ENTER, 'a', 'M', TAB, 'M', 'a', 'i', 'l', ESC, ESC}, 9},
    {"colors", {'t', ENTER, ESC, ESC}, 2},
    {"question", {'d', ENTER, 'q', 'n', ESC, 'y'}, 3, true},
    {"help", {console::KEYCODE_F1, ESC, ESC}, 1},
};

bool draw(const Shot& shot, const std::string& folder) {
    testing_support::reset_run_state();
    testing_support::MemoryTable held;
    held.name = "CLASS3.TBL";
    held.bytes = std::string(TABLE);
    held.read_only = shot.read_only;
    table::use_store(testing_support::make_memory_store(held));
    console::use_script({});
    for (const int16_t key : shot.keys) console::add_keys({key});
    testing_support::run_scripted_session();
    const std::vector<console::Screen>& screens = console::screens_at_reads();
    if (shot.read >= screens.size() || console::keys_left() != 0) {
        std::fprintf(stderr, "screen_shots: the session of %s did not go as written\n", shot.name);
        return false;
    }
    console::VgaFonts fonts;
    console::PictureGlyphs glyphs{*console::console_state.glyphs, fonts, {}};
    const std::string path = folder + "/" + shot.name + ".png";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::string reason;
    const bool written =
        out != nullptr &&
        console::write_png(console::screen_picture(screens[shot.read], glyphs), 1, out, reason);
    if (out != nullptr && std::fclose(out) != 0) reason = "cannot write " + path;
    if (!written || !reason.empty() || !glyphs.missing.empty()) {
        std::fprintf(stderr, "screen_shots: %s: %s\n", path.c_str(),
                     reason.empty() ? "a glyph is missing" : reason.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: screen_shots FOLDER\n", stderr);
        return 2;
    }
    bool fine = true;
    for (const Shot& shot : SHOTS) fine &= draw(shot, argv[1]);
    return fine ? 0 : 1;
}
