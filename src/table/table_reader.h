// Reading the table file: comma-separated lines of code page 437 text (any of four line ends),
// a header line (foreground, background, background again, title) and one line per operation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "table/operation_table.h"
#include "table/table_store.h"

namespace table {

// Reads lines of any length from an opened table through a fixed buffer.
struct LineReader {
    LineReader() {}  // the buffer is left as it is: filled before it is read
    TableBytes* bytes = nullptr;
    std::array<char, 65536> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    int error = 0;                     // errno of a failed read
    EndMark end_mark = EndMark::NONE;  // where the file had the DOS end-of-file mark
};

// Byte 26: as the file's last byte, the mark DOS editors end a file with.
constexpr char END_OF_FILE_MARK = 0x1A;

// Starts reading an opened table; the buffer itself is not cleared.
void start_reading(LineReader& reader, TableBytes& bytes);

constexpr std::size_t MAX_LINE_FIELDS = 7;
constexpr std::size_t HEADER_FIELDS = 4;
constexpr std::size_t ROW_FIELDS = 7;

// How many bytes of each field the reader keeps: the title, and each cell at its width.
constexpr auto HEADER_KEEPS = std::to_array<std::size_t>({0, 0, 0, TITLE_WIDTH});
constexpr auto ROW_KEEPS = std::to_array<std::size_t>(
    {1, 1, DESCRIPTION_WIDTH, DRIVE_WIDTH, PATH_WIDTH, PROGRAM_WIDTH, PARAMETERS_WIDTH});
static_assert(HEADER_KEEPS.size() == HEADER_FIELDS && ROW_KEEPS.size() == ROW_FIELDS);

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

// What a line was to the reader, for a caller that looks at every line of the file.
enum class LineRole {
    HEADER,
    ROW,
    ENDS_TABLE,     // an empty line, or one that starts with a control character
    PAST_LAST_ROW,  // the line after the 20th row
    NOT_READ,       // a line after either of those two
};

struct ReadLine {
    const TableLine& line;
    int64_t length;  // as read_table_line gives it
    LineRole role;
    std::size_t row;  // for ROW: the row it was stored into
    long number;      // 1 for the header
    uint8_t stored;   // for ROW: bit i set when field i was stored into the row
};

// Called for every line of the file in turn, a row once it is stored; with a visitor the reader
// reads on to the end of the file and keeps up to RAW_KEEP bytes of each line in raw.
using LineVisitor = std::function<void(const ReadLine&)>;
constexpr std::size_t RAW_KEEP = 1 << 16;

// Whether a line of length (as read_table_line gives it) is other than written, line ends
// aside: a line longer than raw keeps counts as other. Blanks at the end of a field that the
// reader removes anyway (from its first_trimmed field on) make no difference: the line reads
// as the same.
bool written_otherwise(const TableLine& line, int64_t length, std::string_view written,
                       std::size_t fields, std::size_t first_trimmed);

// The same for a header line (its title trimmed) and a row line (its description, drive,
// path, program and parameters trimmed).
inline bool header_written_otherwise(const TableLine& line, int64_t length,
                                     std::string_view written) {
    return written_otherwise(line, length, written, HEADER_FIELDS, HEADER_FIELDS - 1);
}
inline bool row_written_otherwise(const TableLine& line, int64_t length, std::string_view written) {
    return written_otherwise(line, length, written, ROW_FIELDS, 2);
}

// What load_table found, for its caller to tell the user; the reader itself shows nothing.
struct LoadResult {
    FileKind kind = FileKind::MISSING;
    int open_error = 0;  // errno of a failed open or look at the file (ENOENT: no file yet)
    std::string open_error_text;  // why in words, from a store without errno
    std::string hint;             // for a missing table: where one is after all
    int read_error = 0;           // errno of the first failed read; 0 when the file was read whole
    int failed_reads = 0;         // each failed read (a failed header read, then at most one more)
    TableIdentity identity;
    bool colors_stored = false;  // the header gave the two colors
    bool title_stored = false;
    // For each row read, bit i set when field i of the line was stored into the row.
    std::array<uint8_t, MAX_OPERATIONS> stored_fields{};
    // Where the file had the DOS end-of-file mark, for a save to write it back there.
    EndMark end_mark = EndMark::NONE;

    // True when the table in memory is all the file holds: nothing stops a save replacing it.
    bool read_whole() const {
        return kind != FileKind::OTHER && open_error == 0 && read_error == 0 &&
               open_error_text.empty();
    }
};

// The table's bytes as the store has them now, whole; none when it has no table.
std::string table_bytes_now(TableStore& store);

// Reads the store's table into table. Reads only a regular file (a FIFO or a device never
// hangs the run) and nothing from anything else.
// rest_text: the lines after the table reach the visitor with their text (in raw), not only
// counted.
LoadResult load_table(TableStore& store, OperationTable& table, const LineVisitor& visit = {},
                      bool rest_text = false);

// A load in two steps: the header and the rows at once, for the first frame; the lines the
// table does not take (counted through the visitor, for what a save would change) when
// finish is called, or as it ends. Without a visitor there is no second step.
class TableLoad {
  public:
    TableLoad(TableStore& store, OperationTable& table, LineVisitor visit, bool rest_text = false);
    ~TableLoad();
    TableLoad(const TableLoad&) = delete;
    TableLoad& operator=(const TableLoad&) = delete;
    const LoadResult& result() const { return result_; }
    bool finished() const { return !opened_.bytes; }
    void finish();

  private:
    OpenedTable opened_;
    std::unique_ptr<LineReader> reader_;
    std::unique_ptr<TableLine> line_;
    LineVisitor visit_;
    LoadResult result_;
    long number_ = 0;
    bool ended_early_ = false;
    bool rest_text_ = false;
};

// Reads one line as read_table_line does, without taking it apart: its length plus one, 0 at
// the end, -1 when the read fails.
int64_t skip_table_line(LineReader& reader);

}  // namespace table
