/*
 * Keeps the run's one table state: the first request for a store makes a file store of the default
 * name, and a later choice releases the old store before replacing it.
 */
#include "table/table_state.h"

#include "table/file_store.h"

namespace table {

namespace {

constexpr std::string_view DEFAULT_TABLE = "tavelo.tbl";

}  // namespace

TableState table_state;

TableStore& table_store() {
    if (!table_state.store) use_table_file(std::string(DEFAULT_TABLE));
    return *table_state.store;
}

const std::string& table_name() {
    return table_store().name();
}

void use_store(std::unique_ptr<TableStore> store) {
    if (table_state.store) table_state.store->release();
    table_state.store = std::move(store);
}

void use_table_file(std::string path) {
    use_store(make_file_store(std::move(path), table_state.file_calls));
}

void reset_table_state() {
    if (table_state.store) table_state.store->release();
    // Assigned in place, so the header's references into table_state stay valid.
    table_state = {};
}

void restore_built_in_table() {
    operation_table = built_in_table();
}

}  // namespace table
