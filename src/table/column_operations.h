// Opening and closing one cell in one column of the table. A row is inserted or deleted by
// applying these to all seven columns over their whole length, rows not in use included.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

namespace table {

namespace detail {

// Opening moves cells index..n-2 one place down (the last one is lost); closing moves
// index+1..n-1 one place up and leaves the last cell as it was.
template <typename T>
void open_cell(std::span<T> column, int index, const T& opened) {
    const auto at = static_cast<std::size_t>(index);
    for (std::size_t j = column.size() - 1; j > at; --j) column[j] = column[j - 1];
    column[at] = opened;
}

template <typename T>
void close_cell(std::span<T> column, int index) {
    for (auto j = static_cast<std::size_t>(index); j + 1 < column.size(); ++j) {
        column[j] = column[j + 1];
    }
}

}  // namespace detail

void insert_byte_cell(std::span<uint8_t> column, int index);
void insert_word_cell(std::span<uint16_t> column, int index);
void delete_byte_cell(std::span<uint8_t> column, int index);
void delete_word_cell(std::span<uint16_t> column, int index);

template <std::size_t SIZE>
void insert_text_cell(std::span<std::array<char, SIZE>> column, int index) {
    detail::open_cell(column, index, std::array<char, SIZE>{});
}

template <std::size_t SIZE>
void delete_text_cell(std::span<std::array<char, SIZE>> column, int index) {
    detail::close_cell(column, index);
}

// Any column of the table, for code that goes over the column list.
template <typename Column>
void insert_cell(Column& column, int index) {
    using Cell = typename Column::value_type;
    const std::span<Cell> cells(column);
    if constexpr (std::is_same_v<Cell, uint8_t>) {
        insert_byte_cell(cells, index);
    } else if constexpr (std::is_same_v<Cell, uint16_t>) {
        insert_word_cell(cells, index);
    } else {
        insert_text_cell(cells, index);
    }
}

template <typename Column>
void delete_cell(Column& column, int index) {
    using Cell = typename Column::value_type;
    const std::span<Cell> cells(column);
    if constexpr (std::is_same_v<Cell, uint8_t>) {
        delete_byte_cell(cells, index);
    } else if constexpr (std::is_same_v<Cell, uint16_t>) {
        delete_word_cell(cells, index);
    } else {
        delete_text_cell(cells, index);
    }
}

// The cell at from taken out and put back at to, the cells between closing up behind it.
template <typename Column>
void move_cell(Column& column, int from, int to) {
    const auto at = [&column](int index) {
        return column.begin() + static_cast<std::ptrdiff_t>(index);
    };
    if (from < to) std::rotate(at(from), at(from + 1), at(to + 1));
    if (to < from) std::rotate(at(to), at(from), at(from + 1));
}

}  // namespace table
