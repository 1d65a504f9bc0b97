/*
 * Loads the global operation_table from the file at table_path and saves it back. Loading splits
 * each line at its commas into a TableLine, whose fields go into the header or the next row, until
 * a line ends the table, a read fails or the table is full. Saving builds the whole text in
 * memory, writes it to a temporary file beside the target and renames that over the target, so a
 * failure before the rename leaves the old file as it was.
 */
#include "table/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/screen.h"
#include "table/file_calls.h"
#include "table/operation_table.h"
#include "table/text.h"

namespace table {

std::string table_path;

namespace {

constexpr int END_OF_FILE = -1;
constexpr int READ_FAILED = -2;
constexpr std::size_t HEADER_FIELDS = 4;
constexpr std::size_t ROW_FIELDS = 7;
// How many characters of each field are kept as text; the number of entries also limits the
// splitting. The colors keep 0 because they are taken from the numbers.
constexpr std::array<std::size_t, HEADER_FIELDS> HEADER_KEEPS{0, 0, 0, TITLE_WIDTH};
constexpr std::array<std::size_t, ROW_FIELDS> ROW_KEEPS{
    0, 1, DESCRIPTION_WIDTH, DRIVE_WIDTH, PATH_WIDTH, PROGRAM_WIDTH, PARAMETERS_WIDTH};

// Returns the next byte without consuming it, refilling the buffer when it is used up. Bytes come
// back as 0 to 255, so a byte 0xFF cannot be mistaken for END_OF_FILE.
int peek_byte(LineReader& reader) {
    if (reader.begin == reader.end) {
        ssize_t got;
        do {
            got = ::read(reader.fd, reader.buffer.data(), reader.buffer.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            reader.error = errno;
            return READ_FAILED;
        }
        if (got == 0) return END_OF_FILE;
        reader.begin = 0;
        reader.end = static_cast<std::size_t>(got);
    }
    return static_cast<unsigned char>(reader.buffer[reader.begin]);
}

int next_byte(LineReader& reader) {
    const int byte = peek_byte(reader);
    if (byte >= 0) ++reader.begin;
    return byte;
}

void start_field(TableLine& line) {
    line.fields[line.field_count].clear();
    line.lengths[line.field_count] = 0;
    ++line.field_count;
}

void end_number(TableLine& line, DecimalReader& number) {
    // Only the first fields have a slot in numbers; the value of a later one is dropped, but the
    // reader is still reset.
    const std::size_t field = line.field_count - 1;
    if (field < line.numbers.size()) line.numbers[field] = number.result();
    number = DecimalReader{};
}

void report_read_error() {
    console::put_text("\n" + table_path + " read error");
}

template <std::size_t N>
void store_text(std::array<char, N>& cell, const std::string& text) {
    copy_bounded(cell, text);
    trim_right(cell.data());
}

// Stores only what the line reaches: one field changes nothing, two or three set the colors, and
// the title needs the fourth. The third field is skipped.
void take_header(const TableLine& line) {
    OperationTable& t = operation_table;
    if (line.field_count < 2) return;
    t.foreground = line.numbers[0];
    t.background = line.numbers[1];
    if (line.field_count < HEADER_FIELDS) return;
    store_text(t.title, line.fields[3]);
}

// Brings the colors into 0 to 15 and 0 to 7 and keeps them apart: 23 and 7 become 7 and 7, then 8
// and 7.
void reduce_colors() {
    OperationTable& t = operation_table;
    t.foreground = static_cast<int16_t>(t.foreground & 15);
    t.background = static_cast<int16_t>(t.background & 7);
    if (t.foreground == t.background) ++t.foreground;
}

// Cells that the line does not reach keep what the row held before.
void take_row(const TableLine& line, std::size_t row) {
    OperationTable& t = operation_table;
    t.keys[row] = static_cast<uint16_t>(line.first_byte);
    if (line.field_count < 2) return;
    const std::string& pause = line.fields[1];
    const bool pause_closed = line.field_count > 2;
    // An empty flag closed by a comma is stored as a comma: "F,,Data" gives ',', while "F," gives
    // 0.
    t.pause_flags[row] = static_cast<uint8_t>(!pause.empty() ? pause[0] : pause_closed ? ',' : 0);
    // From here a text field counts only when a comma closed it, so "F,P,Data" stores key and flag
    // alone. The exception is the last field, the parameters, which is stored together with the
    // program.
    if (line.field_count < 4) return;
    store_text(t.descriptions[row], line.fields[2]);
    if (line.field_count < 5) return;
    store_text(t.drives[row], line.fields[3]);
    if (line.field_count < 6) return;
    store_text(t.paths[row], line.fields[4]);
    if (line.field_count < 7) return;
    store_text(t.programs[row], line.fields[5]);
    store_text(t.parameters[row], line.fields[6]);
}

}  // namespace

void start_reading(LineReader& reader, int fd) {
    reader.fd = fd;
    reader.begin = 0;
    reader.end = 0;
    reader.error = 0;
}

// Returns the line's length plus 1, so that an empty line gives 1, while 0 means the end of the
// file and -1 a failed read.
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
            const int pair = byte == '\r' ? '\n' : '\r';
            line.line_end += static_cast<char>(byte);
            if (peek_byte(reader) == pair) line.line_end += static_cast<char>(next_byte(reader));
            break;
        }
        if (length == 0) line.first_byte = byte;
        // The rest of this line that the buffer holds, without a call per byte.
        const char* data = reader.buffer.data();
        std::size_t at = reader.begin;
        for (; at < reader.end && data[at] != '\r' && data[at] != '\n'; ++at) {
            const char c = data[at];
            // Once all fields are started, commas are ordinary text: the header "7,0,0,A,B" has
            // the title "A,B".
            if (c == ',' && line.field_count < keeps.size()) {
                end_number(line, number);
                start_field(line);
                continue;
            }
            const std::size_t field = line.field_count - 1;
            if (line.fields[field].size() < keeps[field]) line.fields[field].push_back(c);
            ++line.lengths[field];
            if (field < line.numbers.size()) number.feed(c);
        }
        const std::size_t run = at - reader.begin;
        if (line.raw.size() < line.raw_keep) {
            line.raw.append(data + reader.begin, std::min(run, line.raw_keep - line.raw.size()));
        }
        length += static_cast<int64_t>(run);
        reader.begin = at;
    }
    end_number(line, number);
    return length + 1;
}

void load_table() {
    const int fd = ::open(table_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    static LineReader reader;
    start_reading(reader, fd);
    TableLine line;
    OperationTable& t = operation_table;

    const int64_t header = read_table_line(reader, HEADER_KEEPS, line);
    if (header < 0) report_read_error();
    if (header > 0) take_header(line);
    // Runs even when no header was stored, so colors the table already held are reduced as well.
    reduce_colors();

    t.count = 0;
    while (t.count < MAX_OPERATIONS) {
        const int64_t got = read_table_line(reader, ROW_KEEPS, line);
        if (got < 0) report_read_error();
        // An empty line leaves first_byte at -1, so it ends the table just as a line that begins
        // with a control character does.
        if (got <= 0 || line.first_byte < 32) break;
        take_row(line, static_cast<std::size_t>(t.count));
        ++t.count;
    }
    ::close(fd);
}

}  // namespace table

namespace table {

namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

}  // namespace

// The second background fills the third field, which take_header skips, and puts the title fourth,
// where it is looked for.
std::string header_line() {
    const OperationTable& t = operation_table;
    return std::to_string(t.foreground) + "," + std::to_string(t.background) + "," +
           std::to_string(t.background) + "," + t.title.data();
}

// Writes the seven fields in the order take_row reads them, without the line end. The built-in
// database row gives "F,P,Database,,\ZDB,ZDB.EXE,", with drive and parameters empty.
std::string row_line(std::size_t row) {
    std::string text;
    const OperationTable& t = operation_table;
    const auto key = static_cast<char>(t.keys[row] & 0xFF);
    const auto pause = static_cast<char>(t.pause_flags[row]);
    // A comma key doubles as the separator behind it, so that it reads back as the key.
    if (key != '\0') text += key;
    if (key != ',') text += ',';
    // A comma or zero pause flag goes out as an empty field: the row's fields do not shift.
    if (pause != '\0' && pause != ',') text += pause;
    for (const char* cell : {t.descriptions[row].data(), t.drives[row].data(), t.paths[row].data(),
                             t.programs[row].data(), t.parameters[row].data()}) {
        text += ',';
        text += cell;
    }
    return text;
}

namespace {

// Follows symbolic links to the file they finally name, so that the link itself survives.
bool resolve_target(const std::string& path, std::string& target, std::string& reason) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // A path that lstat cannot look at counts as resolved: a file that does not exist yet is a
        // valid target, and target_mode reports other errors.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::array<char, 4096> link{};
        const ssize_t size = ::readlink(target.c_str(), link.data(), link.size() - 1);
        if (size < 0) {
            reason = "cannot follow the link " + target + ": " + errno_text(errno);
            return false;
        }
        std::string next(link.data(), static_cast<std::size_t>(size));
        const std::size_t slash = target.rfind('/');
        // A relative link starts from its own directory: /a/menu pointing to b becomes /a/b.
        if (next[0] != '/' && slash != std::string::npos) next = target.substr(0, slash + 1) + next;
        target = next;
    }
    reason = "cannot follow the link " + path + ": " + errno_text(ELOOP);
    return false;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Finds the permissions for the replacement: those of the existing file, or for a new one what the
// umask leaves.
bool target_mode(const std::string& target, mode_t& mode, std::string& reason) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            reason = target + " is a directory";
            return false;
        }
        mode = info.st_mode & 07777;
        return true;
    }
    if (errno != ENOENT) {
        reason = "cannot look at " + target + ": " + errno_text(errno);
        return false;
    }
    // The umask can only be read by setting it, so it is put back at once. With a mask of 022 a
    // new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
    return true;
}

// The temporary lies in the target's directory because rename cannot cross file systems. O_EXCL
// makes a taken name fail with EEXIST, and only then is the next number tried; any other error
// returns -1 with errno left for the caller.
int create_temporary(const std::string& target, std::string& temporary) {
    const std::string directory = directory_of(target);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = directory + "/." + name + "." + std::to_string(::getpid()) + "." +
                    std::to_string(attempt) + ".tmp";
        fd = file_calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = file_calls.write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write of 0 bytes sets no errno, and the caller needs one to report.
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A rename is only sure to survive a crash once the directory holding the name is flushed. The
// errno of the fsync is saved across the close.
bool sync_directory(const std::string& directory) {
    const int fd = file_calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool synced = file_calls.fsync(fd) == 0;
    const int error = errno;
    file_calls.close(fd);
    errno = error;
    return synced;
}

// Writes the whole text into the open temporary file and closes it; on failure says why.
bool fill_temporary(int fd, const std::string& target, mode_t mode, std::string& reason) {
    const char* failed = nullptr;
    if (!write_all(fd, table_file_text())) {
        failed = "cannot write ";
    } else if (file_calls.fsync(fd) != 0) {
        failed = "cannot flush to disk ";
    } else if (file_calls.fchmod(fd, mode) != 0) {
        failed = "cannot keep the permissions of ";
    }
    const int error = errno;
    if (failed != nullptr) {
        file_calls.close(fd);
        reason = failed + target + ": " + errno_text(error);
        return false;
    }
    // Close can report a write error that came late, so it must succeed before the rename.
    if (file_calls.close(fd) != 0) {
        reason = "cannot write " + target + ": " + errno_text(errno);
        return false;
    }
    return true;
}

}  // namespace

std::string table_file_text() {
    const OperationTable& t = operation_table;
    std::string text = header_line() + "\r\n";
    for (std::size_t row = 0; row < static_cast<std::size_t>(t.count); ++row) {
        text += row_line(row) + "\r\n";
    }
    return text;
}

SaveResult save_table() {
    SaveResult result;
    std::string target;
    mode_t mode = 0;
    if (!resolve_target(table_path, target, result.reason)) return result;
    if (!target_mode(target, mode, result.reason)) return result;

    std::string temporary;
    const int fd = create_temporary(target, temporary);
    if (fd < 0) {
        result.reason =
            "cannot create a file in " + directory_of(target) + ": " + errno_text(errno);
        return result;
    }
    if (!fill_temporary(fd, target, mode, result.reason)) {
        file_calls.unlink(temporary.c_str());
        return result;
    }
    // Up to here the target is untouched. The rename swaps in the finished file at once, so a
    // reader sees either the old table or the new one whole.
    if (file_calls.rename(temporary.c_str(), target.c_str()) != 0) {
        result.reason = "cannot replace " + target + ": " + errno_text(errno);
        file_calls.unlink(temporary.c_str());
        return result;
    }
    // The new file is already in place here, yet saved stays false, as a crash could still undo
    // the rename.
    if (!sync_directory(directory_of(target))) {
        result.reason =
            "wrote " + target + " but cannot flush its directory to disk: " + errno_text(errno);
        return result;
    }
    result.saved = true;
    return result;
}

}  // namespace table
