// Choosing a row's program from the DOS drives instead of typing it (F2 or Ctrl-O in the
// drive, path and program fields of the operation form): the drive letters, then the folders
// and programs of a folder under the names DOS shows, in a framed list in the DOS screens'
// style.
#pragma once

#include <string>

#include "dos/program_search.h"

namespace menu {

// What the browser fills in: the drive letter, the DOS path from the root (\GAMES), the program
// (DOOM.EXE) and the DOS name of its folder.
struct BrowsedProgram {
    char drive = 0;
    std::string path;
    std::string program;
    std::string folder;
};

// Runs the browser from the drive and path the fields name (when they name a folder, else at the
// drive letters), on the program the field names where the folder has it; true with the program
// chosen, false for Esc (or no drive: then why is said in reason).
bool browse_for_program(dos::Drives& drives, const BrowsedProgram& from, BrowsedProgram& chosen,
                        std::string& reason);

}  // namespace menu
