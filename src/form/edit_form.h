// The field-entry form engine: bracketed fields on the screen, each with its allowed
// characters, edited in overwrite or insert mode, finished with F10 (Ctrl-A, or Enter in a
// one-field form) and abandoned with Esc.
#pragma once

#include <cstdint>

#include "form/fields.h"

namespace form {

// Runs a form over slots 0 to fields - 1; returns the field that was current at the end.
// abort_requested tells whether it was abandoned.
int16_t edit_form(int fields);

}  // namespace form
