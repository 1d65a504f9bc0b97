// The command prompt below the preview, and the picker that points at one operation.
#pragma once

#include <cstdint>

#include "menu/menu_state.h"

namespace menu {

void prompt_command();
void pick_operation();

}  // namespace menu
