/*
 * Turns the bytes of an opened table into the rows of an OperationTable. Bytes come through one
 * buffer that peek_byte refills; read_table_line splits them into the fields of a reused
 * TableLine, and take_header and take_row store those fields. TableLoad drives this in two steps
 * that share the reader, the line count and the LoadResult: its constructor reads header and rows,
 * and finish passes the remaining lines to the visitor, closes the bytes and settles where the
 * end-of-file mark belongs. skip_table_line follows the same line rules as read_table_line and
 * must stay in step with it.
 */
#include "table/table_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "table/text.h"

namespace table {

namespace {

// Both are negative, so that a test for >= 0 tells a real byte (0 to 255) from either.
constexpr int END_OF_FILE = -1;
constexpr int READ_FAILED = -2;

// Looks at the next byte without taking it. A refill overwrites the whole buffer, so a pointer or
// index into it from before the call no longer holds. At the end of the file or after a failure
// begin still equals end, and the next call reads again.
int peek_byte(LineReader& reader) {
    if (reader.begin == reader.end) {
        ssize_t got;
        do {
            got = reader.bytes->read(reader.buffer.data(), reader.buffer.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            reader.error = errno;
            return READ_FAILED;
        }
        if (got == 0) return END_OF_FILE;
        reader.begin = 0;
        reader.end = static_cast<std::size_t>(got);
    }
    // Through unsigned char, or bytes from 128 up would come out negative and be mistaken for the
    // two codes above.
    return static_cast<unsigned char>(reader.buffer[reader.begin]);
}

int next_byte(LineReader& reader) {
    const int byte = peek_byte(reader);
    if (byte >= 0) ++reader.begin;
    return byte;
}

// field_count must be below MAX_LINE_FIELDS here; add_to_field keeps to that by opening a field
// only while keeps has an entry for it.
void start_field(TableLine& line) {
    line.fields[line.field_count].clear();
    line.lengths[line.field_count] = 0;
    ++line.field_count;
}

// Stores what the digits of the field now ending came to, then starts the reader afresh so that
// the next field does not continue this number.
void end_number(TableLine& line, DecimalReader& number) {
    const std::size_t field = line.field_count - 1;
    if (field < line.numbers.size()) line.numbers[field] = number.result();
    number = DecimalReader{};
}

// With INSIDE the mark is still in the buffer for the caller to take; with INSIDE_TAKEN the buffer
// has been refilled behind it, and the caller has to add the byte itself.
enum class Mark { LAST_BYTE, INSIDE, INSIDE_TAKEN };

// At a byte 26: whether the file ends right behind it. Where the mark was the buffer's last
// byte, finding out reads on, and the mark is taken from the buffer (INSIDE_TAKEN).
Mark end_mark_at(LineReader& reader) {
    if (reader.begin + 1 < reader.end) return Mark::INSIDE;
    ++reader.begin;
    const int after = peek_byte(reader);
    if (after == END_OF_FILE) return Mark::LAST_BYTE;
    return after == READ_FAILED ? Mark::LAST_BYTE : Mark::INSIDE_TAKEN;
}

void add_to_field(TableLine& line, std::span<const std::size_t> keeps, DecimalReader& number,
                  char c) {
    // Once the last field is open a comma is an ordinary byte: with seven keeps, the seventh comma
    // of a row and those after it belong to the parameters.
    if (c == ',' && line.field_count < keeps.size()) {
        end_number(line, number);
        start_field(line);
        return;
    }
    const std::size_t field = line.field_count - 1;
    if (line.fields[field].size() < keeps[field]) line.fields[field].push_back(c);
    ++line.lengths[field];
    // The number is fed even the bytes that are not kept. The header keeps 0 bytes of its first
    // three fields and still gets its colors this way.
    if (field < line.numbers.size()) number.feed(c);
}

// The keeps have already cut text to the cell's width, N - 1 bytes, which leaves one for the
// terminator.
template <std::size_t N>
void store_text(std::array<char, N>& cell, const std::string& text) {
    copy_bounded(cell, text);
    trim_right(cell.data());
}

// Stores as much as the line has: "7,1" gives the two colors and leaves the title as it was,
// "7,1,1,Tools" gives the title too. The third field is counted but its value is not used.
void take_header(OperationTable& t, const TableLine& line, LoadResult& result) {
    if (line.field_count < 2) return;
    t.foreground = line.numbers[0];
    t.background = line.numbers[1];
    result.colors_stored = true;
    if (line.field_count < HEADER_FIELDS) return;
    store_text(t.title, line.fields[3]);
    result.title_stored = true;
}

// Brings the foreground to 0..15 and the background to 0..7, and keeps them different so that text
// stays visible. 17 on 1 becomes 1 on 1, then 2 on 1. The step up cannot leave the range: equal
// colors are at most 7, which gives 8.
void reduce_colors(OperationTable& t) {
    t.foreground = static_cast<int16_t>(t.foreground & 15);
    t.background = static_cast<int16_t>(t.background & 7);
    if (t.foreground == t.background) ++t.foreground;
}

// In the order of a line's fields, since the value is both the field's index and its bit in
// stored_fields.
enum RowField : uint8_t { KEY, PAUSE, DESCRIPTION, DRIVE, PATH, PROGRAM, PARAMETERS };

constexpr uint8_t bit(RowField field) {
    return static_cast<uint8_t>(1u << field);
}

// The row's cells before a line fills them: a line that ends early leaves the rest empty,
// never what another table held there.
void empty_row(OperationTable& t, std::size_t row) {
    for_each_column([row](std::string_view, auto& column) { column[row] = {}; }, t);
}

// Returns the fields stored.
uint8_t take_row(OperationTable& t, const TableLine& line, std::size_t row) {
    empty_row(t, row);
    // The key is the line's first byte, not its first field: a line that starts with a comma gets
    // the comma as its key.
    t.keys[row] = static_cast<uint16_t>(line.first_byte);
    uint8_t stored = bit(KEY);
    if (line.field_count < 2) return stored;
    const std::string& pause = line.fields[1];
    const bool pause_closed = line.field_count > 2;
    // An empty pause field with a comma behind it is stored as that comma: "A,,Edit" gives ',',
    // while "A," gives 0.
    t.pause_flags[row] = static_cast<uint8_t>(!pause.empty() ? pause[0] : pause_closed ? ',' : 0);
    stored |= bit(PAUSE);
    // From here a text field counts only when a comma closes it, so one more field is asked for
    // than is stored. "A,N,Edit" stores key and pause flag alone; "A,N,Edit," stores the
    // description as well. The parameters are closed by the line's end, so program and parameters
    // come together.
    if (line.field_count < 4) return stored;
    store_text(t.descriptions[row], line.fields[2]);
    stored |= bit(DESCRIPTION);
    if (line.field_count < 5) return stored;
    store_text(t.drives[row], line.fields[3]);
    stored |= bit(DRIVE);
    if (line.field_count < 6) return stored;
    store_text(t.paths[row], line.fields[4]);
    stored |= bit(PATH);
    if (line.field_count < 7) return stored;
    store_text(t.programs[row], line.fields[5]);
    store_text(t.parameters[row], line.fields[6]);
    return static_cast<uint8_t>(stored | bit(PROGRAM) | bit(PARAMETERS));
}

// Keeps the errno of the first failure, as a later one may differ; the count still grows.
void note_read_failure(LoadResult& result, const LineReader& reader) {
    if (result.read_error == 0) result.read_error = reader.error;
    ++result.failed_reads;
}

// The lines after the one that ended the table, for a visitor: counted, not taken apart; with
// their text only where it is wanted.
void visit_the_rest(LineReader& reader, long number, LoadResult& result, const LineVisitor& visit,
                    bool with_text) {
    TableLine unread;
    unread.raw_keep = with_text ? RAW_KEEP : 0;
    // A single field that keeps nothing: commas do not split the line, and its text is gathered in
    // raw alone.
    constexpr std::array<std::size_t, 1> WHOLE_LINE{0};
    for (;;) {
        // Without text the line handed to the visitor stays blank, with first_byte -1; only its
        // length and number tell something.
        const int64_t got =
            with_text ? read_table_line(reader, WHOLE_LINE, unread) : skip_table_line(reader);
        if (got < 0) note_read_failure(result, reader);
        if (got <= 0) return;
        visit(ReadLine{unread, got, LineRole::NOT_READ, 0, ++number, 0});
    }
}

// Reads the header and the rows; true when a line ended the table before the file's end (the
// lines from there on are not written back), with number the last line's number.
bool read_rows(OperationTable& t, LineReader& reader, TableLine& line, LoadResult& result,
               const LineVisitor& visit, long& number) {
    if (visit) line.raw_keep = RAW_KEEP;
    const int64_t header = read_table_line(reader, HEADER_KEEPS, line);
    if (header < 0) note_read_failure(result, reader);
    if (header > 0) take_header(t, line, result);
    // Done even when the header gave no colors, so the ones already in the table are brought into
    // range too. It comes before the visitor, which may look at the table.
    reduce_colors(t);
    if (visit && header >= 0) visit(ReadLine{line, header, LineRole::HEADER, 0, 1, 0});

    t.count = 0;
    number = 1;
    for (;;) {
        const int64_t got = read_table_line(reader, ROW_KEEPS, line);
        if (got < 0) note_read_failure(result, reader);
        if (got <= 0) return false;
        ++number;
        // An empty line has first_byte -1 and so ends the table as a control character does.
        const bool ends = line.first_byte < 32;
        // The count is tested before the row is stored, which keeps the index within 0..19; the
        // 21st line that could be a row ends the reading.
        if (ends || t.count == MAX_OPERATIONS) {
            const LineRole role = ends ? LineRole::ENDS_TABLE : LineRole::PAST_LAST_ROW;
            if (visit) visit(ReadLine{line, got, role, 0, number, 0});
            return true;
        }
        const auto row = static_cast<std::size_t>(t.count);
        result.stored_fields[row] = take_row(t, line, row);
        ++t.count;
        if (visit)
            visit(ReadLine{line, got, LineRole::ROW, row, number, result.stored_fields[row]});
    }
}

}  // namespace

// Needed before any other use of a reader: begin equal to end makes the first peek_byte fill the
// buffer.
void start_reading(LineReader& reader, TableBytes& bytes) {
    reader.bytes = &bytes;
    reader.begin = 0;
    reader.end = 0;
    reader.error = 0;
    reader.end_mark = EndMark::NONE;
}

// The result is one more than the length so that an empty line (1) differs from the end of the
// file (0); "AB" with CR LF gives 3. Everything in line is reset except raw_keep, which the caller
// sets beforehand.
int64_t read_table_line(LineReader& reader, std::span<const std::size_t> keeps, TableLine& line) {
    line.first_byte = -1;
    line.field_count = 0;
    line.numbers.fill(0);
    line.line_end.clear();
    line.raw.clear();
    start_field(line);
    DecimalReader number;
    int64_t length = 0;
    for (;;) {
        const int byte = peek_byte(reader);
        if (byte == READ_FAILED) return -1;
        if (byte == END_OF_FILE) {
            if (length == 0) return 0;
            break;
        }
        if (byte == '\r' || byte == '\n') {
            ++reader.begin;
            // Only the opposite byte joins the first as one line end: LF LF is two lines, LF CR LF
            // is one end by LF CR and another by LF.
            const int pair = byte == '\r' ? '\n' : '\r';
            line.line_end += static_cast<char>(byte);
            if (peek_byte(reader) == pair) line.line_end += static_cast<char>(next_byte(reader));
            break;
        }
        // The DOS end-of-file mark, when it is the file's last byte, is no part of any line.
        const Mark mark = byte == END_OF_FILE_MARK ? end_mark_at(reader) : Mark::INSIDE;
        if (mark == Mark::LAST_BYTE) {
            reader.end_mark =
                length == 0 ? EndMark::AFTER_LAST_LINE : EndMark::IN_PLACE_OF_LINE_END;
            // Behind a complete line the mark makes no further line. In "AB" followed by the mark
            // it ends the line instead, and the result is 3.
            if (length == 0) return 0;
            line.line_end = std::string(1, END_OF_FILE_MARK);
            break;
        }
        if (length == 0) line.first_byte = byte;
        // begin already points behind the mark in the refilled buffer, so the run below would miss
        // it.
        if (mark == Mark::INSIDE_TAKEN) {
            add_to_field(line, keeps, number, END_OF_FILE_MARK);
            if (line.raw.size() < line.raw_keep) line.raw += END_OF_FILE_MARK;
            ++length;
            continue;
        }
        // The rest of this line that the buffer holds, without a call per byte; a mark stops
        // the run, to be looked at above, unless the line starts with it.
        const char* data = reader.buffer.data();
        // A mark at the start of the run was judged INSIDE above and is let through; otherwise the
        // run would be empty and the loop would not move on.
        std::size_t at = reader.begin;
        for (; at < reader.end && data[at] != '\r' && data[at] != '\n' &&
               (data[at] != END_OF_FILE_MARK || at == reader.begin);
             ++at) {
            add_to_field(line, keeps, number, data[at]);
        }
        const std::size_t run = at - reader.begin;
        if (line.raw.size() < line.raw_keep) {
            line.raw.append(data + reader.begin, std::min(run, line.raw_keep - line.raw.size()));
        }
        length += static_cast<int64_t>(run);
        reader.begin = at;
    }
    // Commas close the earlier fields; the last one is closed here.
    end_number(line, number);
    return length + 1;
}

namespace {

// The line with the blanks at the end of each field from first_trimmed on taken away, the
// last field running to the end of the line.
std::string without_trimmed_blanks(std::string_view text, std::size_t fields,
                                   std::size_t first_trimmed) {
    // With 7 fields and trimming from field 2, "A,N,Edit  ,C:" becomes "A,N,Edit,C:", while blanks
    // in the key and pause fields stay and count as a difference.
    std::string out;
    std::size_t field = 0;
    std::size_t start = 0;
    while (true) {
        const bool last = field + 1 >= fields;
        const std::size_t comma = last ? std::string_view::npos : text.find(',', start);
        std::string_view part = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (field >= first_trimmed) {
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        }
        out += part;
        if (comma == std::string_view::npos) return out;
        out += ',';
        start = comma + 1;
        ++field;
    }
}

}  // namespace

namespace {

// Where the run of plain bytes from begin ends: the first line end or end-of-file mark.
std::size_t run_end(const char* data, std::size_t begin, std::size_t end) {
    // Each search covers just the part before the nearest stop found so far, so the result is the
    // earliest of the three.
    std::size_t first = end;
    for (const char stop : {'\r', '\n', END_OF_FILE_MARK}) {
        const void* found = std::memchr(data + begin, stop, first - begin);
        if (found != nullptr)
            first = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    }
    return first;
}

}  // namespace

int64_t skip_table_line(LineReader& reader) {
    int64_t length = 0;
    for (;;) {
        const int byte = peek_byte(reader);
        if (byte == READ_FAILED) return -1;
        if (byte == END_OF_FILE) return length == 0 ? 0 : length + 1;
        if (byte == '\r' || byte == '\n') {
            ++reader.begin;
            const int pair = byte == '\r' ? '\n' : '\r';
            if (peek_byte(reader) == pair) ++reader.begin;
            return length + 1;
        }
        if (byte == END_OF_FILE_MARK) {
            const Mark mark = end_mark_at(reader);
            if (mark == Mark::LAST_BYTE) {
                reader.end_mark =
                    length == 0 ? EndMark::AFTER_LAST_LINE : EndMark::IN_PLACE_OF_LINE_END;
                return length == 0 ? 0 : length + 1;
            }
            // With INSIDE_TAKEN the mark is gone from the buffer, and a step here would lose the
            // byte behind it.
            if (mark == Mark::INSIDE) ++reader.begin;
            ++length;
            continue;
        }
        const std::size_t at = run_end(reader.buffer.data(), reader.begin, reader.end);
        length += static_cast<int64_t>(at - reader.begin);
        reader.begin = at;
    }
}

bool written_otherwise(const TableLine& line, int64_t length, std::string_view written,
                       std::size_t fields, std::size_t first_trimmed) {
    // A length of 0, as the visitor gets for the header of an empty file, turns into a huge number
    // here and so counts as written otherwise.
    const bool whole = static_cast<std::size_t>(length - 1) <= line.raw_keep;
    if (!whole) return true;
    if (line.raw == written) return false;
    return without_trimmed_blanks(line.raw, fields, first_trimmed) !=
           without_trimmed_blanks(written, fields, first_trimmed);
}

// store and table are used during construction alone, but the visitor is kept: what it refers to
// must live until finish has run, at the latest in the destructor.
TableLoad::TableLoad(TableStore& store, OperationTable& table, LineVisitor visit, bool rest_text)
    : visit_(std::move(visit)), rest_text_(rest_text) {
    opened_ = store.open();
    result_.kind = opened_.kind;
    result_.open_error = opened_.error;
    result_.open_error_text = opened_.error_text;
    result_.hint = opened_.hint;
    result_.identity = opened_.identity;
    if (!opened_.bytes) return;
    // The buffer is large: on the heap, not on the stack.
    reader_ = std::make_unique<LineReader>();
    line_ = std::make_unique<TableLine>();
    start_reading(*reader_, *opened_.bytes);
    ended_early_ = read_rows(table, *reader_, *line_, result_, visit_, number_);
    // With a visitor and lines left over, the bytes stay open for finish; in the other cases the
    // load is complete here.
    if (!ended_early_ || !visit_) finish();
}

TableLoad::~TableLoad() {
    finish();
}

void TableLoad::finish() {
    // The bytes are released at the end of the first call, so a second one, such as the
    // destructor's, does nothing.
    if (!opened_.bytes) return;
    if (ended_early_ && visit_) visit_the_rest(*reader_, number_, result_, visit_, rest_text_);
    result_.end_mark = reader_->end_mark;
    // The mark stood in place of the line end of a line that is not written back: behind the
    // last line written it keeps that line's own end, so that no row reads differently.
    if (ended_early_ && result_.end_mark == EndMark::IN_PLACE_OF_LINE_END)
        result_.end_mark = EndMark::AFTER_LAST_LINE;
    const int closed = opened_.bytes->close();
    // A failed close counts as a failed read unless an earlier error is already noted, so
    // read_whole turns false.
    if (closed != 0 && result_.read_error == 0) {
        result_.read_error = closed;
        ++result_.failed_reads;
    }
    opened_.bytes.reset();
}

std::string table_bytes_now(TableStore& store) {
    OpenedTable opened = store.open();
    std::string bytes;
    if (!opened.bytes) return bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = opened.bytes->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    opened.bytes->close();
    return bytes;
}

LoadResult load_table(TableStore& store, OperationTable& table, const LineVisitor& visit,
                      bool rest_text) {
    TableLoad load(store, table, visit, rest_text);
    // Finished before the result is copied, as the rest of the lines and the close can still
    // change it.
    load.finish();
    return load.result();
}

}  // namespace table
