// The field slots that every form of the editor shares, and the flag that a form (or the
// picker) raises when the user abandons it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace form {

constexpr int MAX_FORM_FIELDS = 46;
constexpr int FIELD_BUFFER_SIZE = 81;
constexpr int RANGE_LIST_SIZE = 54;

// Pairs of characters, low then high: the blank to 0xFE.
constexpr std::string_view DEFAULT_RANGES = " \xFE";

using FieldBuffer = std::array<char, FIELD_BUFFER_SIZE>;
using RangeList = std::array<char, RANGE_LIST_SIZE>;

extern std::array<int16_t, MAX_FORM_FIELDS> field_rows;
extern std::array<int16_t, MAX_FORM_FIELDS> field_columns;
extern std::array<FieldBuffer, MAX_FORM_FIELDS> field_buffers;
extern std::array<RangeList, MAX_FORM_FIELDS> field_ranges;

// Set by Esc in a form or in the picker, and by a form that cannot get its work buffer.
extern int16_t abort_requested;

// Fills one slot: its position, its text (cut to the buffer) and its allowed ranges.
void fill_field(int slot, int row, int column, std::string_view text, std::string_view ranges);

// Every buffer a single blank, as at start-up.
void reset_field_buffers();

}  // namespace form
