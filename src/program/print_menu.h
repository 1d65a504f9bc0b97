// --print: the menu preview of a table on standard output, as the editor draws it.
#pragma once

#include "table/table_store.h"

namespace program {

// How --print shows the preview: as text, or as a picture of the 80x25 screen.
enum class PrintAs { TEXT, PNG, SVG };

struct PrintChoice {
    PrintAs as = PrintAs::TEXT;
    int scale = 1;  // for a picture: each pixel scale x scale
};

// Text: styled when standard output is a terminal, plain UTF-8 text otherwise. A picture:
// never to a terminal. Returns the exit status: 0, 1 when a picture cannot be made, or 2 when
// the file cannot be read (no partial picture written).
int print_menu(table::TableStore& store, const PrintChoice& choice = {});

}  // namespace program
