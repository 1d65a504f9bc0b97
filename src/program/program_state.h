// Everything the program flow keeps for the run, in one place with one reset.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/glyphs.h"
#include "dos/code_pages.h"
#include "dos/program_search.h"
#include "table/table_reader.h"

namespace program {

// A word for the next preview, on the row below the prompt until the next key.
struct Notice {
    std::string text;
    std::string path = {};  // the path inside the text, shortened first when it is long
    bool quiet = true;      // no failure: no tone
    std::string hint = {};  // what the user can do about it, on a line of its own
};

struct ProgramState {
    // What the reader found at start-up, for the checks before Q replaces the file.
    table::LoadResult loaded;
    // Shown one after the other under the next previews: why the table could not be read,
    // what a save left, why the last Q could not save.
    std::deque<Notice> notices;
    // Printed on standard error after the closing screen: what a save could not make sure of.
    std::string closing_note;
    // The table as the first preview showed it, to tell whether there is anything to lose.
    table::OperationTable as_loaded = table::built_in_table();
    // The copy of an earlier session the table came from at start, or empty.
    std::string used_session;
    // Entries that differ from a table path that does not exist in letter case only, when
    // there are several: none was opened.
    std::vector<std::string> alike_tables;
    // The DOS drives the rows' programs are looked for on, and what was read of them; none
    // when the user gave none.
    dos::Drives drives;
    // Lines of the file that a save would drop or change though the user never saw them.
    int hidden_lines = 0;
    // The rest of the table file, to be read once the first frame is shown.
    std::shared_ptr<void> pending_load;
    // The code page set for the run (--codepage, a keyb line, AUTOEXEC.BAT) and the screen's
    // glyphs in it; none: code page 437 as the console has it.
    std::optional<dos::CodePage> code_page;
    std::optional<console::Glyphs> glyphs;
    // The drives F2 browses: these and the table's own image; made at the first F2.
    std::optional<dos::Drives> browse_drives;
};

extern ProgramState program_state;

// Adds a notice for the next preview.
void add_notice(Notice notice);

}  // namespace program
