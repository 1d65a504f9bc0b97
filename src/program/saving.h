// Q and W: the table written with every check before it, to its own file or to another.
#pragma once

#include <string>

namespace program {

// Q: true when the table was saved and the run ends; otherwise why not is noted for the next
// preview and every change stays in memory.
bool save_and_end();

// W: the table written to path with the same checks (and a question before another existing
// file is replaced); from then on the run works on path. True when written.
bool write_table_to(const std::string& path);

}  // namespace program
