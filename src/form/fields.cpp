#include "form/fields.h"

#include "table/text.h"

namespace form {

std::array<int16_t, MAX_FORM_FIELDS> field_rows{};
std::array<int16_t, MAX_FORM_FIELDS> field_columns{};
std::array<FieldBuffer, MAX_FORM_FIELDS> field_buffers{};
std::array<RangeList, MAX_FORM_FIELDS> field_ranges{};
int16_t abort_requested = 0;

void fill_field(int slot, int row, int column, std::string_view text, std::string_view ranges) {
    const auto at = static_cast<std::size_t>(slot);
    field_rows[at] = static_cast<int16_t>(row);
    field_columns[at] = static_cast<int16_t>(column);
    table::copy_bounded(field_buffers[at], text);
    table::copy_bounded(field_ranges[at], ranges);
}

void reset_field_buffers() {
    for (FieldBuffer& buffer : field_buffers) table::copy_bounded(buffer, " ");
}

}  // namespace form
