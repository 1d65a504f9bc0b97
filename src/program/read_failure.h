// The words for a table that could not be read, shared by the start, Q's questions, --check
// and --print.
#pragma once

#include <string>

#include "table/table_reader.h"

namespace program {

// "1 line", "3 lines".
std::string count_of_lines(long n);

// Why the file was not read whole, or empty when it was (or did not exist).
std::string read_failure(const table::LoadResult& loaded);

// Why nothing could be read from the file: read_failure, or a directory; with missing, also
// a file that does not exist (and where one is after all). Empty when the table was read.
std::string nothing_read(const table::LoadResult& loaded, bool missing_counts);

// --check and --print: the one line on standard error for a table they cannot read.
void say_cannot_read(const std::string& name, const std::string& why);

// --check and --print: when nothing could be read, that line and true.
bool refused_as_unreadable(const std::string& name, const table::LoadResult& loaded);

}  // namespace program
