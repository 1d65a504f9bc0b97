// The code page of the machine the table is for: --codepage, else a keyb line of the DOSBox
// configuration, else the boot drive's AUTOEXEC.BAT; set once, before the table is opened.
#pragma once

#include <string>

#include "dos/names.h"
#include "program/command_line.h"

namespace program {

// Sets the code page for the screen, the fields, letter case, the program search and mtools;
// nothing where none was named. A code page named by a file that iconv does not know is said
// in note and left alone; false when the one --codepage names cannot be used, with why.
bool choose_code_page(const CommandLine& line, std::string& note);

// The upper case of the run's letters: the code page's, or A to Z only.
const dos::CaseTable& run_letters();

}  // namespace program
