// V at Q's questions and at the discard question: the table's lines as they are on disk and as
// the save will write them, the lines that differ marked as a unified diff marks them, in the
// DOS screens' colors; scrolled with the arrows and PgUp/PgDn, any other key goes back.
#pragma once

#include <string_view>

namespace menu {

void show_difference(std::string_view on_disk, std::string_view to_write);

}  // namespace menu
