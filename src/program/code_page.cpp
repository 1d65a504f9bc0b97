/*
 * Finds the number of the code page, loads it and hands it to the parts that need it.
 * named_code_page takes the first source that names one, and choose_code_page stores the loaded
 * page in program_state before linking the console, menu, drives and form to it. Without a number,
 * or with an unknown one from a file, those links stay as they were.
 */
#include "program/code_page.h"

#include <clocale>

#include "console/screen.h"
#include "form/form_state.h"
#include "menu/menu_state.h"
#include "menu/message_line.h"
#include "program/program_state.h"

namespace program {

namespace {

// The number and where it came from, 0 for none.
int named_code_page(const CommandLine& line, std::string& source) {
    if (line.codepage != 0) {
        source = "--codepage";
        return line.codepage;
    }
    dos::Drives& drives = program_state.drives;
    if (drives.map.codepage != 0) {
        source = drives.map.config;
        return drives.map.codepage;
    }
    if (drives.empty()) return 0;
    source = "AUTOEXEC.BAT of drive C:";
    const int number = dos::boot_codepage(drives);
    // What was listed to find it was seen without the code page.
    if (number != 0) drives.folders.clear();
    return number;
}

}  // namespace

bool choose_code_page(const CommandLine& line, std::string& note) {
    std::string source;
    const int number = named_code_page(line, source);
    if (number == 0) return true;
    // The user's locale, as the terminal takes it anyway: its letter tables are then loaded once.
    std::setlocale(LC_ALL, "");
    std::optional<dos::CodePage> page = dos::load_code_page(number);
    // Only a number typed by the user stops the run; one read from a file falls through to the
    // note below.
    if (!page && line.codepage != 0) {
        note = "code page " + std::to_string(number) +
               " is not known to this system's iconv: the known ones are " +
               dos::known_code_pages_text();
        return false;
    }
    if (!page) {
        note = source + " sets code page " + std::to_string(number) +
               ", which is not one the editor knows: the table is shown in code page 437";
        return true;
    }
    // The page must be in its final place before the addresses are taken: the console, menu and
    // drives keep pointers into program_state, so replacing the page or the glyphs later would
    // affect them all.
    ProgramState& state = program_state;
    state.code_page = std::move(page);
    state.glyphs = console::glyphs_of(*state.code_page, true);
    console::console_state.glyphs = &*state.glyphs;
    menu::menu_state.letters = &state.code_page->upper;
    state.drives.letters = &state.code_page->upper;
    state.drives.codepage = number;
    state.drives.mtools.codepage = number;
    form::form_state.refused_character = menu::say_not_in_code_page;
    return true;
}

const dos::CaseTable& run_letters() {
    return program_state.code_page ? program_state.code_page->upper : dos::ascii_case();
}

}  // namespace program
