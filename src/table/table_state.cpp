/*
 * Holds the subsystem's one state object and puts it back to its starting values.
 */
#include "table/table_state.h"

#include "table/table_store.h"

namespace table {

TableState table_state;

void reset_table_state() {
    // Done first, while the state still names the store in use and any replaced file.
    table_store().release();
    table_state = {};
}

void restore_built_in_table() {
    operation_table = built_in_table();
}

}  // namespace table
