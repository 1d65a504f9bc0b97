// Trying a row of the table in DOSBox: from the editor (X, F9) and from scripts (--try).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "program/command_line.h"
#include "table/operation_table.h"

namespace program {

struct TryChoice {
    double time_limit = 30;
    bool headless = false;
    std::function<bool()> stop;
};

struct TryLine {
    bool ran = false;  // found, started and ended within its time
    std::string text;  // "F: ZDB.EXE ended with errorlevel 0 after 0.6 s", or why not
};

// The row run as the menu shell runs it, with parameters as the line it runs with (a ? row's
// answer already in them).
TryLine try_row(const table::OperationTable& t, int row, const std::string& parameters,
                const TryChoice& choice);

// X and F9 in the editor: a ? row's question on the prompt row first; the message row says what
// runs, and then how it ended.
void try_row_in_editor(const table::OperationTable& t, int row);

// --try: each row named, one line each on standard output; 0 when every one ran.
int try_rows(const CommandLine& line);

}  // namespace program
