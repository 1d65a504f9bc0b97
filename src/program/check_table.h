// --check: what the editor would change or lose in a table file without saying so.
#pragma once

#include <cstdio>
#include <string>

#include "table/table_store.h"

namespace program {

// Prints one "FILE:LINE: message" line per finding. Returns 0 without findings, 1 with some,
// 2 when the file cannot be read.
int check_table(table::TableStore& store, std::FILE* out);

}  // namespace program
