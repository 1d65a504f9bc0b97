// Everything the program flow keeps for the run, in one place with one reset.
#pragma once

#include <string>
#include <vector>

#include "program/drives.h"
#include "table/table_reader.h"

namespace program {

struct ProgramState {
    // What the reader found at start-up, for the checks before Q replaces the file.
    table::LoadResult loaded;
    // Shown once under the next preview, with the tone: why the table could not be read, or
    // why the last Q could not save.
    std::string notice;
    std::string notice_path;    // the path inside the notice, shortened first when it is long
    bool notice_quiet = false;  // a notice that is no failure goes without the tone
    std::string notice_hint;    // what the user can do about it, on a line of its own
    // Printed on standard error after the closing screen: what a save could not make sure of.
    std::string closing_note;
    // The table as the first preview showed it, to tell whether there is anything to lose.
    table::OperationTable as_loaded = table::built_in_table();
    // The copy of an earlier session the table came from at start, or empty.
    std::string used_session;
    // Entries that differ from a table path that does not exist in letter case only, when
    // there are several: none was opened.
    std::vector<std::string> alike_tables;
    // The DOS drives the rows' programs are looked for on; none when the user gave none.
    DriveMap drives;
    // Lines of the file that a save would drop or change though the user never saw them.
    int hidden_lines = 0;
};

extern ProgramState program_state;

}  // namespace program
