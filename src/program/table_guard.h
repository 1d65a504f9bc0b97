// What keeps a table from being lost: the word at start-up when the file could not be read,
// and the questions Q asks before it replaces a file it should not replace blindly.
#pragma once

#include <string>

#include "table/table_reader.h"

namespace program {

// "1 line", "3 lines".
std::string count_of_lines(long n);

// Why the file was not read whole, or empty when it was (or did not exist).
std::string read_failure(const table::LoadResult& loaded);

// Why nothing could be read from the file: read_failure, or a directory; with missing, also
// a file that does not exist. Empty when the table was read.
std::string nothing_read(const table::LoadResult& loaded, bool missing_counts);

// --check and --print: the one line on standard error for a table they cannot read.
void say_cannot_read(const std::string& path, const std::string& why);

// --check and --print: when nothing could be read, that line and true.
bool refused_as_unreadable(const std::string& path, const table::LoadResult& loaded);

// Reads the table file; a file not read whole, or one with lines a save would drop or change,
// leaves a notice for the first preview.
void load_table_file();

// The reason Q must not replace the file at all, or empty.
std::string refusal_to_replace();

// Esc at the command prompt: true when nothing differs from the table as loaded, or the user
// answers Y to "Discard the changes? (Y/N)".
bool may_discard_changes();

// Asks before replacing a file that was not read whole, that changed since it was read, that
// is read-only, or that holds lines the save would drop or change unseen: each question in
// turn; true when the save may go ahead.
bool may_replace_table();

// W to a file other than the table's: asks before replacing one that exists (and again when
// it is read-only); true when the save may go ahead.
bool may_replace_other(const std::string& path);

}  // namespace program
