// Add, Change, Delete and Copy: the seven-field form titled "THE OPERATION" and the row it
// fills.
#pragma once

#include "menu/editing.h"

namespace menu {

// The form over the seven field slots, filled by the caller.
void edit_operation_form();

void add_operation(Editing& editing);
void change_operation(Editing& editing);
void delete_operation(Editing& editing);
void copy_operation(Editing& editing);

}  // namespace menu
