// Add, Change, Delete and Copy: the seven-field form titled "THE OPERATION" and the row it
// fills.
#pragma once

namespace menu {

void edit_operation_form();

// Copies the seven form fields into a row of the table.
void store_operation(int row);

void add_operation();
void change_operation();
void delete_operation();
void copy_operation();

}  // namespace menu
