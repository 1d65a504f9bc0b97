// The field-entry form engine: bracketed fields on the screen, each with its allowed
// characters, edited in overwrite or insert mode, finished with F10 (Ctrl-A, or Enter in a
// one-field form) and abandoned with Esc.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "form/fields.h"

namespace form {

extern int16_t current_field;
extern int16_t cursor_offset;
extern int16_t insert_mode;
extern int16_t field_count;
extern int16_t last_key;

using WorkBuffer = std::array<char, FIELD_BUFFER_SIZE>;

// Where a form gets its work buffer; a test can make it fail.
std::unique_ptr<WorkBuffer> allocate_work_buffer();
extern std::unique_ptr<WorkBuffer> (*work_buffer_allocator)();

// Runs a form over slots 0 to fields - 1; returns the field that was current at the end.
// abort_requested tells whether it was abandoned.
int16_t edit_form(int fields);

// The engine as a run starts: overwrite mode, field 0, plain brackets.
void reset_form_engine();

}  // namespace form
