// --print: the menu preview of a table on standard output, as the editor draws it.
#pragma once

#include "table/table_store.h"

namespace program {

// Styled when standard output is a terminal, plain UTF-8 text otherwise. Returns the exit
// status: 0, or 2 when the file cannot be read.
int print_menu(table::TableStore& store);

}  // namespace program
