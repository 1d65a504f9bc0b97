/*
 * Defines the one form_state object and fills its slots through the references in form_state.h;
 * callers keep slot from 0 to MAX_FORM_FIELDS - 1.
 */
#include "form/fields.h"

#include "table/text.h"

namespace form {

FormState form_state;

void fill_field(int slot, int row, int column, std::string_view text, std::string_view ranges) {
    const auto at = static_cast<std::size_t>(slot);
    field_rows[at] = static_cast<int16_t>(row);
    field_columns[at] = static_cast<int16_t>(column);
    table::copy_bounded(field_buffers[at], text);
    table::copy_bounded(field_ranges[at], ranges);
}

void reset_field_buffers() {
    field_buffers = blank_field_buffers();
}

}  // namespace form
