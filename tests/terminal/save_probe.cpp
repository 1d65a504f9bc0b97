// Test-only program: one save of a table, for the tests that stop it at each system call.
//   save_probe FILE   reads FILE, deletes its first operation and saves it
#include <cstdio>

#include "table/table_file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    table::use_table_file(argv[1]);
    const table::LoadResult loaded =
        table::load_table(table::table_store(), table::operation_table);
    if (!loaded.read_whole() || table::operation_table.count < 1) return 2;
    table::OperationTable& t = table::operation_table;
    for (int row = 0; row + 1 < t.count; ++row) {
        const auto at = static_cast<std::size_t>(row);
        t.keys[at] = t.keys[at + 1];
        t.pause_flags[at] = t.pause_flags[at + 1];
        t.descriptions[at] = t.descriptions[at + 1];
        t.drives[at] = t.drives[at + 1];
        t.paths[at] = t.paths[at + 1];
        t.programs[at] = t.programs[at + 1];
        t.parameters[at] = t.parameters[at + 1];
    }
    --t.count;
    const table::SaveResult saved = table::save_table(table::table_store(), t);
    if (!saved.saved) std::fprintf(stderr, "save_probe: %s\n", saved.reason.c_str());
    return saved.saved ? 0 : 1;
}
