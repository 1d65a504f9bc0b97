// Everything the form engine keeps for the run, in one place with one reset: the field slots
// that every form of the editor shares, the engine's variables, and the flag that a form (or
// the picker) raises when the user abandons it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace form {

constexpr int MAX_FORM_FIELDS = 46;
constexpr int FIELD_BUFFER_SIZE = 81;
constexpr int RANGE_LIST_SIZE = 54;

// Pairs of characters, low then high: the blank to 0xFE.
constexpr std::string_view DEFAULT_RANGES = " \xFE";

using FieldBuffer = std::array<char, FIELD_BUFFER_SIZE>;
using RangeList = std::array<char, RANGE_LIST_SIZE>;
using WorkBuffer = std::array<char, FIELD_BUFFER_SIZE>;

template <typename T>
using PerField = std::array<T, MAX_FORM_FIELDS>;

// Where a form gets its work buffer; a test can make it fail.
std::unique_ptr<WorkBuffer> allocate_work_buffer();

// Every buffer a single blank, as at start-up.
constexpr PerField<FieldBuffer> blank_field_buffers() {
    PerField<FieldBuffer> buffers{};
    for (FieldBuffer& buffer : buffers) buffer[0] = ' ';
    return buffers;
}

struct FormState {
    PerField<int16_t> field_rows{};
    PerField<int16_t> field_columns{};
    PerField<FieldBuffer> field_buffers = blank_field_buffers();
    PerField<RangeList> field_ranges{};
    // Set by Esc in a form or in the picker, and by a form that cannot get its work buffer.
    int16_t abort_requested = 0;

    int16_t current_field = 0;
    int16_t cursor_offset = 0;
    int16_t insert_mode = 0;
    int16_t field_count = 0;
    int16_t last_key = 0;
    std::unique_ptr<WorkBuffer> (*work_buffer_allocator)() = allocate_work_buffer;
    // F1: shows the help of the place the form stands in, waits for a key and puts back the
    // screen it covered; the form then carries on. Nothing happens without one.
    void (*help)() = nullptr;
    // What a click means to the form's caller, as a key (the command prompt's words), or 0:
    // then a click on a field's character puts the cursor there. Cleared as each form ends.
    int16_t (*click_meaning)(int row, int column) = nullptr;
    // A character that asks for the help like F1 in this form (the prompt's ?), or 0. Cleared
    // as each form ends.
    int16_t help_character = 0;
    // A key (not a character) that ends the form at once for its caller, as the prompt's
    // function-key commands do: true for such a key, which ending_key then holds. Cleared as
    // each form ends.
    bool (*key_ends_form)(int16_t key) = nullptr;
    int16_t ending_key = 0;
    // A key the caller acts on in the current field (a screen of its own that fills fields):
    // true when it took the key; the form then draws its fields anew. Cleared as each form
    // ends.
    bool (*takes_key)(int16_t key, int field) = nullptr;
    // Called once after the next key is read, before the form acts on it (a message that
    // stands until the next key is taken away).
    void (*after_key)() = nullptr;
    // A character typed that the code page does not have (a key of code 0): what the caller
    // says of it beside the tone. Nothing is said without one.
    void (*refused_character)(char32_t character) = nullptr;

    // The engine's own, between the steps of one form.
    std::array<char, 2> echo_text{};
    std::array<char, 2> left_marker{'[', '\0'};
    std::array<char, 2> right_marker{']', '\0'};
    PerField<int16_t> field_widths{};
    WorkBuffer* work_buffer = nullptr;
    bool form_done = false;
};

extern FormState form_state;

inline PerField<int16_t>& field_rows = form_state.field_rows;
inline PerField<int16_t>& field_columns = form_state.field_columns;
inline PerField<FieldBuffer>& field_buffers = form_state.field_buffers;
inline PerField<RangeList>& field_ranges = form_state.field_ranges;
inline int16_t& abort_requested = form_state.abort_requested;
inline int16_t& current_field = form_state.current_field;
inline int16_t& cursor_offset = form_state.cursor_offset;
inline int16_t& insert_mode = form_state.insert_mode;
inline int16_t& field_count = form_state.field_count;
inline int16_t& last_key = form_state.last_key;
inline auto& work_buffer_allocator = form_state.work_buffer_allocator;

}  // namespace form
