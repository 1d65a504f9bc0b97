/*
 * Lets the user walk the DOS drives on screen and take a program. One Browsing value carries the
 * state: its drive and path say where the browser stands, and open_place rebuilds the entry list
 * from them and resets the selection. The loop in browse_for_program turns a key into a move, a
 * letter jump, a step up or an Enter, and the drawing functions repaint from that same state.
 * Drive 0 stands for the list of drive letters, which is also where an unreadable folder leads.
 */
#include "menu/browse.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "console/frames.h"
#include "console/glyphs.h"
#include "console/keys.h"
#include "console/screen.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "menu/menu_state.h"
#include "table/table_state.h"

namespace menu {

namespace {

using namespace console;

constexpr int FRAME_TOP = 3;
constexpr int FRAME_BOTTOM = 22;
constexpr int FRAME_LEFT = 20;
constexpr int FRAME_RIGHT = 61;
constexpr int PLACE_ROW = FRAME_TOP + 1;
constexpr int FIRST_ROW = FRAME_TOP + 3;
// The list fills the rows between the rule and the bottom border: 22 - 6 gives 16 rows, 6 to 21.
constexpr int LIST_ROWS = FRAME_BOTTOM - FIRST_ROW;
constexpr int TEXT_COLUMN = FRAME_LEFT + 2;
// 61 - 20 - 3 gives 38 characters, columns 22 to 59, which leaves one blank column inside each
// border.
constexpr int TEXT_WIDTH = FRAME_RIGHT - FRAME_LEFT - 3;
constexpr std::string_view HEADING = "CHOOSE A PROGRAM";
constexpr std::string_view FOLDER_MARK = "<DIR>";
constexpr std::string_view UP = "..";
constexpr int PROMPT_ROW = 24;
constexpr std::string_view KEYS_TEXT =
    "Enter opens or takes it  Backspace goes up  letters jump  Esc changes nothing";
// The rule under the place, joined to the single frame.
constexpr FrameStyle SINGLE_RULE{0xC3, 0xC4, 0xB4, 0xB3, 0xB4, 0xC4, 0xC3, 0xB3};
// Compared byte for byte with the DOS names, so these must stay in upper case.
constexpr auto PROGRAM_EXTENSIONS = std::to_array<std::string_view>({".COM", ".EXE", ".BAT"});

struct Entry {
    std::string name;  // as DOS shows it; for a drive its letter and colon
    enum Kind { DRIVE, UP_ENTRY, FOLDER, PROGRAM } kind;
    std::string note;  // beside a drive: what it is on the host
};

// Where the browser stands: at the drive letters (drive 0), or in a folder of a drive.
struct Browsing {
    explicit Browsing(dos::Drives& all) : drives(all) {}
    dos::Drives& drives;
    char drive = 0;
    // Folder names from the root down; empty at a drive's root and at the drive letters.
    std::vector<std::string> parts;
    std::vector<Entry> entries;
    int current = 0;
    int first = 0;  // the first entry in view
    // The letters of the jump in progress; moving by arrow or opening a place starts it afresh.
    std::string typed;
};

bool is_program(std::string_view name) {
    for (std::string_view extension : PROGRAM_EXTENSIONS) {
        // The name must be longer than the extension, so an entry called just ".COM" is no
        // program.
        if (name.size() > extension.size() && name.ends_with(extension)) return true;
    }
    return false;
}

void list_drives(Browsing& at) {
    at.entries.clear();
    for (const auto& [letter, drive] : at.drives.map.drives) {
        const std::string kind = drive.kind == dos::Drive::FOLDER      ? ""
                                 : drive.kind == dos::Drive::ISO_IMAGE ? " (CD-ROM)"
                                                                       : " (image)";
        at.entries.push_back({std::string(1, letter) + ":", Entry::DRIVE,
                              screen_bytes(*console_state.glyphs, drive.path + kind)});
    }
}

// The folders first, then the programs, each sorted; false when the folder cannot be read.
bool list_folder(Browsing& at) {
    const dos::Folder* folder = dos::folder_on(at.drives, at.drive, at.parts);
    // Leaves before the entries are touched; open_place then falls back to the drive letters.
    if (folder == nullptr) return false;
    std::vector<Entry> folders, programs;
    for (std::size_t i = 0; i < folder->entries.size(); ++i) {
        const std::string& name = folder->entries[i].dos;
        // folders runs parallel to entries: the same index tells whether that entry is a folder.
        if (folder->folders[i]) {
            folders.push_back({name, Entry::FOLDER, {}});
        } else if (is_program(name)) {
            programs.push_back({name, Entry::PROGRAM, {}});
        }
    }
    auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(programs.begin(), programs.end(), by_name);
    // The way up stands first even in a root, where it leads to the drive letters, so a folder's
    // list is never empty.
    at.entries = {{std::string(UP), Entry::UP_ENTRY, {}}};
    at.entries.insert(at.entries.end(), folders.begin(), folders.end());
    at.entries.insert(at.entries.end(), programs.begin(), programs.end());
    return true;
}

// Joins the parts with a backslash before each: GAMES and DOOM give \GAMES\DOOM, and no parts give
// the root, a lone backslash.
std::string dos_path(const Browsing& at) {
    std::string path;
    for (const std::string& part : at.parts) path += "\\" + part;
    return path.empty() ? "\\" : path;
}

// Must follow each change of drive or parts, because current and first index into the list it
// replaces. It draws nothing; the caller repaints the place and the list.
void open_place(Browsing& at) {
    at.current = 0;
    at.first = 0;
    at.typed.clear();
    if (at.drive == 0 || !list_folder(at)) {
        at.drive = 0;
        at.parts.clear();
        list_drives(at);
    }
}

// ---- drawing ----

void draw_entry(const Browsing& at, int index) {
    const int row = FIRST_ROW + index - at.first;
    const table::OperationTable& t = table::operation_table;
    std::string text;
    if (index < static_cast<int>(at.entries.size())) {
        const Entry& entry = at.entries[static_cast<std::size_t>(index)];
        text = entry.name;
        // Pads the name so that the mark starts at offset 14: GAMES has 5 characters and gets 9
        // spaces. The cap at 13 keeps at least one space and stops the unsigned subtraction from
        // wrapping on a longer name.
        if (entry.kind == Entry::FOLDER)
            text += std::string(14 - std::min<std::size_t>(13, text.size()), ' ') +
                    std::string(FOLDER_MARK);
        if (entry.kind == Entry::DRIVE) text += "  " + entry.note;
    }
    text.resize(static_cast<std::size_t>(TEXT_WIDTH), ' ');
    const bool chosen = index == at.current;
    // The chosen row swaps the table's colors. A background has three bits here, so 14 on 1 is
    // normally 0x1E and becomes 0x61 when chosen: the foreground loses its bright bit as it turns
    // into the background.
    screen.attribute = chosen
                           ? static_cast<uint8_t>((t.foreground & 7) << 4 | (t.background & 0x0F))
                           : static_cast<uint8_t>((t.background & 7) << 4 | (t.foreground & 0x0F));
    move_to(row, TEXT_COLUMN);
    put_text(text);
    apply_table_colors();
}

void draw_list(const Browsing& at) {
    for (int i = 0; i < LIST_ROWS; ++i) draw_entry(at, at.first + i);
}

void draw_place(const Browsing& at) {
    std::string place =
        at.drive == 0 ? std::string("Drives") : std::string(1, at.drive) + ":" + dos_path(at);
    // A long place keeps its end, where the current folder is: of 50 characters the last 35 stay,
    // and with the three dots they fill the 38 columns.
    if (place.size() > static_cast<std::size_t>(TEXT_WIDTH))
        place = "..." + place.substr(place.size() - static_cast<std::size_t>(TEXT_WIDTH) + 3);
    place.resize(static_cast<std::size_t>(TEXT_WIDTH), ' ');
    move_to(PLACE_ROW, TEXT_COLUMN);
    put_text(place);
}

void draw_screen(const Browsing& at) {
    apply_table_colors();
    clear_screen();
    print_row = 1;
    print_centered(HEADING);
    draw_frame(FRAME_TOP, FRAME_LEFT, FRAME_BOTTOM, FRAME_RIGHT, FRAME_SINGLE);
    draw_frame(FRAME_TOP + 2, FRAME_LEFT, FRAME_TOP + 2, FRAME_RIGHT, SINGLE_RULE);
    print_row = PROMPT_ROW;
    print_centered(KEYS_TEXT);
    draw_place(at);
    draw_list(at);
    set_cursor_shape(CURSOR_HIDDEN);
}

// ---- moving ----

void go_to(Browsing& at, int index) {
    const int count = static_cast<int>(at.entries.size());
    index = std::clamp(index, 0, std::max(count - 1, 0));
    const int old = at.current;
    at.current = index;
    if (index < at.first || index >= at.first + LIST_ROWS) {
        // Puts the target about mid-window without running past either end. With 40 entries, going
        // to 16 from the top sets first to 8, and going to 39 sets it to 24, not 31.
        at.first = std::clamp(index - LIST_ROWS / 2, 0, std::max(count - LIST_ROWS, 0));
        draw_list(at);
        return;
    }
    draw_entry(at, old);
    draw_entry(at, index);
}

// The first entry that starts with what was typed, with this character added (or it alone).
void jump(Browsing& at, char typed) {
    const char upper = dos::upper(typed, *menu_state.letters);
    // The longer prefix is tried first: after DO, an X looks for DOX and then for X alone. A match
    // becomes the new typed text, so the next letter extends it.
    for (const std::string& prefix : {at.typed + upper, std::string(1, upper)}) {
        for (std::size_t i = 0; i < at.entries.size(); ++i) {
            if (at.entries[i].name.starts_with(prefix)) {
                at.typed = prefix;
                go_to(at, static_cast<int>(i));
                return;
            }
        }
    }
    at.typed.clear();
    beep();
}

void go_up(Browsing& at) {
    if (at.drive == 0) {
        beep();
        return;
    }
    // From a root the way up leads to the drive letters; deeper down it drops the last folder.
    if (at.parts.empty()) {
        at.drive = 0;
    } else {
        at.parts.pop_back();
    }
    open_place(at);
    draw_place(at);
    draw_list(at);
}

// Enter: true when a program was taken.
bool enter(Browsing& at, BrowsedProgram& chosen) {
    if (at.entries.empty()) return false;
    const Entry& entry = at.entries[static_cast<std::size_t>(at.current)];
    switch (entry.kind) {
        case Entry::UP_ENTRY:
            go_up(at);
            return false;
        case Entry::DRIVE:
            // entry refers into at.entries, which open_place rebuilds below, so what is needed
            // from it is copied out before that.
            at.drive = entry.name[0];
            at.parts.clear();
            break;
        case Entry::FOLDER:
            at.parts.push_back(entry.name);
            break;
        case Entry::PROGRAM:
            chosen = {at.drive, dos_path(at), entry.name, at.parts.empty() ? "" : at.parts.back()};
            return true;
    }
    open_place(at);
    draw_place(at);
    draw_list(at);
    return false;
}

struct Step {
    KeyCode key;
    int by;  // entries to move; a page is LIST_ROWS, the ends are far
};
// Far beyond the length of a list, yet small enough that adding it to current cannot overflow;
// go_to clamps the sum to the first or last entry.
constexpr int FAR = 1 << 20;
constexpr auto STEPS = std::to_array<Step>({
    {KEYCODE_UP, -1},
    {KEYCODE_DOWN, 1},
    {KEYCODE_PAGE_UP, -LIST_ROWS},
    {KEYCODE_PAGE_DOWN, LIST_ROWS},
    {KEYCODE_HOME, -FAR},
    {KEYCODE_END, FAR},
    {KEYCODE_WHEEL_UP, -1},
    {KEYCODE_WHEEL_DOWN, 1},
});

}  // namespace

bool browse_for_program(dos::Drives& drives, const BrowsedProgram& from, BrowsedProgram& chosen,
                        std::string& reason) {
    if (drives.empty()) {
        reason = "No DOS drives to choose from: --drive X=PATH or --dosbox CONF gives them";
        return false;
    }
    Browsing at(drives);
    at.drive = drives.map.drives.contains(from.drive) ? from.drive : 0;
    at.parts = dos::parts_of(from.path);
    // May reset drive to 0 when the path cannot be listed, which is why the search below tests the
    // drive again.
    open_place(at);
    const std::string program = dos::upper_case(from.program, *menu_state.letters);
    for (std::size_t i = 0; at.drive != 0 && i < at.entries.size(); ++i) {
        if (at.entries[i].name == program) {
            at.current = static_cast<int>(i);
            at.first = std::max(at.current - LIST_ROWS / 2, 0);
        }
    }
    // The place in menu_state is put back after the loop, so each way out of it must be a break
    // and not a return.
    const Place place = menu_state.place;
    menu_state.place = Place::BROWSE;
    draw_screen(at);
    bool taken = false;
    for (;;) {
        const KeyCode key = read_key();
        if (key == KEYCODE_ESCAPE || key == KEYCODE_END_RUN) break;
        if (key == KEYCODE_F1) {
            show_help();
            continue;
        }
        // taken changes only on Enter, so leaving by Esc returns false and chosen stays as the
        // caller passed it.
        if (key == KEYCODE_ENTER && (taken = enter(at, chosen))) break;
        if (key == KEYCODE_ENTER) continue;
        if (key == KEYCODE_BACKSPACE) {
            go_up(at);
            continue;
        }
        const auto step =
            std::find_if(STEPS.begin(), STEPS.end(), [key](const Step& s) { return s.key == key; });
        if (step != STEPS.end()) {
            at.typed.clear();
            go_to(at, at.current + std::clamp(step->by, -FAR, FAR));
            continue;
        }
        // Printable ASCII without the space; other keys that no branch above took end in the beep.
        if (key > ' ' && key < 0x7F) {
            jump(at, static_cast<char>(key));
            continue;
        }
        beep();
    }
    menu_state.place = place;
    return taken;
}

}  // namespace menu
