// The field slots that every form of the editor shares.
#pragma once

#include <string_view>

#include "form/form_state.h"

namespace form {

// Fills one slot: its position, its text (cut to the buffer) and its allowed ranges.
void fill_field(int slot, int row, int column, std::string_view text, std::string_view ranges);

// Every buffer a single blank, as at start-up.
void reset_field_buffers();

}  // namespace form
