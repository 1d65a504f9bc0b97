/*
 * Applies the shared open and close templates to byte and word columns, where an opened cell gets
 * the value of a space, unlike a text cell, which is filled with zero characters.
 */
#include "table/column_operations.h"

namespace table {

constexpr uint8_t OPENED_BYTE = ' ';
constexpr uint16_t OPENED_WORD = ' ';

void insert_byte_cell(std::span<uint8_t> column, int index) {
    detail::open_cell(column, index, OPENED_BYTE);
}
void insert_word_cell(std::span<uint16_t> column, int index) {
    detail::open_cell(column, index, OPENED_WORD);
}
void delete_byte_cell(std::span<uint8_t> column, int index) {
    detail::close_cell(column, index);
}
void delete_word_cell(std::span<uint16_t> column, int index) {
    detail::close_cell(column, index);
}

}  // namespace table
