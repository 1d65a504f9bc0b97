// W at the command prompt: the table written to a path typed on the prompt row.
#pragma once

#include "menu/editing.h"

namespace menu {

// A one-field form on the prompt row holding the table's path; Enter writes the table there
// through the program's save, Esc (or an empty field) writes nothing.
void write_elsewhere(Editing& editing);

}  // namespace menu
