// The command prompt below the preview, and the picker that points at one operation.
#pragma once

#include <cstdint>

#include "menu/menu_state.h"

namespace menu {

void prompt_command();
// The picker under the command's heading; true when a row was chosen (selected_index names
// it), false after Esc (abort_requested is set).
bool pick_operation();

}  // namespace menu
