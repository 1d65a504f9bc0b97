// The command prompt below the preview, and the picker that points at one operation.
#pragma once

#include <cstdint>

namespace menu {

// The upper-case letter last accepted at the command prompt: A, C, D, T or Q.
extern int16_t command_key;

// The operation under the picker's highlight; kept from one command to the next.
extern int16_t selected_index;

void prompt_command();
void pick_operation();

}  // namespace menu
