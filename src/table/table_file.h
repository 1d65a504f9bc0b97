// The table file: comma-separated lines of code page 437 text, CR LF line ends, a header line
// (foreground, background, background again, title) and one line per operation.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace table {

// The path of the table file for the whole run, kept whole.
extern std::string table_path;

// Reads lines of any length from an open file through a fixed buffer.
struct LineReader {
    int fd = -1;
    std::array<char, 65536> buffer{};
    std::size_t begin = 0;
    std::size_t end = 0;
    int error = 0;  // errno of a failed read
};

// Starts reading an open file; the buffer itself is not cleared.
void start_reading(LineReader& reader, int fd);

constexpr std::size_t MAX_LINE_FIELDS = 7;

// One line split at its commas into at most a given number of fields, the last taking the rest
// of the line, commas included. Each field keeps only its first bytes, so a line of any length
// costs no more memory than the fields it fills.
struct TableLine {
    int first_byte = -1;  // the line's first byte, -1 for an empty line
    std::size_t field_count = 0;
    std::array<std::string, MAX_LINE_FIELDS> fields;
    std::array<int16_t, MAX_LINE_FIELDS> numbers{};      // each field read as a decimal number
    std::array<std::size_t, MAX_LINE_FIELDS> lengths{};  // each field's whole length
    std::string line_end;                                // as found: CR LF, LF, CR, LF CR or none
    std::size_t raw_keep = 0;  // how much of the whole line to keep in raw (0: none)
    std::string raw;
};

// Reads one whole line and leaves the reader at the start of the next one. keeps[i] is how many
// bytes field i keeps. Returns the line's length plus one, 0 at the end of the file, -1 when
// the read fails. Line ends: CR LF, LF CR, CR, LF.
int64_t read_table_line(LineReader& reader, std::span<const std::size_t> keeps, TableLine& line);

void load_table();

struct SaveResult {
    bool saved = false;
    std::string reason;  // why not, in one line
};

// Writes the table to a temporary file beside the target and renames it over the target, so
// the old table stays whole whatever fails.
SaveResult save_table();

// The bytes save_table writes, and its lines without their line ends.
std::string table_file_text();
std::string header_line();
std::string row_line(std::size_t row);

}  // namespace table
