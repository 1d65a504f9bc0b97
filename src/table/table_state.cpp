#include "table/table_state.h"

namespace table {

TableState table_state;

void reset_table_state() {
    table_state = {};
}

void restore_built_in_table() {
    operation_table = built_in_table();
}

}  // namespace table
