/*
 * Asks for a path, offering the table's name, and passes it to the write_table hook; without a
 * path or hook nothing happens.
 */
#include "menu/write_elsewhere.h"

#include <string_view>

#include "menu/path_prompt.h"
#include "table/table_state.h"

namespace menu {

namespace {

constexpr std::string_view LABEL = "Write to";

}  // namespace

void write_elsewhere(Editing& editing) {
    const std::optional<std::string> path = ask_path(LABEL, table::table_name());
    if (!path || path->empty() || editing.hooks.write_table == nullptr) return;
    editing.hooks.write_table(*path);
}

}  // namespace menu
