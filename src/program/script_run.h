// Editing without a terminal: the command line's edits applied to each table named, each one
// read and saved under its lock through the checks Q makes, a refusal in place of each of Q's
// questions (--yes answers them); and --export.
#pragma once

#include "program/command_line.h"
#include "table/table_store.h"

namespace program {

// The exit status: 0 when every table was saved or unchanged, 1 when one was refused or
// failed, 2 for an edit whose value no form would take.
int run_script(const CommandLine& line);

// --export: the table as JSON on standard output; 2 when it cannot be read.
int export_table(table::TableStore& store);

}  // namespace program
