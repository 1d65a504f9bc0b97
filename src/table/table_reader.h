// Reading the table file: comma-separated lines of code page 437 text (any of four line ends),
// a header line (foreground, background, background again, title) and one line per operation.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "table/operation_table.h"

namespace table {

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
constexpr std::size_t HEADER_FIELDS = 4;
constexpr std::size_t ROW_FIELDS = 7;

// How many bytes of each field the reader keeps: the title, and each cell at its width.
constexpr std::array<std::size_t, HEADER_FIELDS> HEADER_KEEPS{0, 0, 0, TITLE_WIDTH};
constexpr std::array<std::size_t, ROW_FIELDS> ROW_KEEPS{
    1, 1, DESCRIPTION_WIDTH, DRIVE_WIDTH, PATH_WIDTH, PROGRAM_WIDTH, PARAMETERS_WIDTH};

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

// A file as the editor saw it, to tell at a save whether another program changed it since.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
};

FileIdentity identity_of(const struct stat& info);

enum class FileKind { MISSING, REGULAR, DIRECTORY, OTHER };

// What load_table found, for its caller to tell the user; the reader itself shows nothing.
struct LoadResult {
    FileKind kind = FileKind::MISSING;
    bool opened = false;
    int open_error = 0;    // errno of a failed open or look at the file (ENOENT: no file yet)
    int read_error = 0;    // errno of the first failed read; 0 when the file was read whole
    int failed_reads = 0;  // each failed read (a failed header read, then at most one more)
    FileIdentity identity;
    bool colors_stored = false;  // the header gave the two colors
    bool title_stored = false;
    // For each row read, bit i set when field i of the line was stored into the row.
    std::array<uint8_t, MAX_OPERATIONS> stored_fields{};

    // True when the table in memory is all the file holds: nothing stops a save replacing it.
    bool read_whole() const {
        return kind != FileKind::OTHER && open_error == 0 && read_error == 0;
    }
};

// Reads the file at table_path into the table. Opens only regular files (without blocking, so
// a FIFO or a device never hangs the run) and reads nothing from anything else.
LoadResult load_table();

}  // namespace table
