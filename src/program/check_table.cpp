#include "program/check_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "console/screen_text.h"
#include "menu/menu_display.h"
#include "program/table_guard.h"
#include "table/table_file.h"
#include "table/text.h"

namespace program {

namespace {

using table::HEADER_FIELDS;
using table::HEADER_KEEPS;
using table::ROW_FIELDS;
using table::ROW_KEEPS;

constexpr std::size_t RAW_KEEP = 1 << 16;
constexpr std::size_t WHOLE = static_cast<std::size_t>(table::TITLE_WIDTH);
constexpr std::string_view WRITTEN_END = "\r\n";

struct TextField {
    std::size_t index;
    const char* name;
    int width;
};

constexpr std::array<TextField, 5> TEXT_FIELDS{{
    {2, "description", table::DESCRIPTION_WIDTH},
    {3, "drive", table::DRIVE_WIDTH},
    {4, "path", table::PATH_WIDTH},
    {5, "program", table::PROGRAM_WIDTH},
    {6, "parameters", table::PARAMETERS_WIDTH},
}};

struct Check {
    std::string path;
    std::FILE* out;
    table::LoadResult loaded;
    int findings = 0;
    void say(long line, const std::string& message) {
        std::fprintf(out, "%s:%ld: %s\n", path.c_str(), line, message.c_str());
        ++findings;
    }
};

std::string lines(long n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

std::string shown(std::string_view cp437) {
    return console::cp437_to_utf8(cp437);
}

// The writer's line against the file's own.
void compare_with_writer(Check& check, long number, const table::TableLine& line, int64_t length,
                         const std::string& written) {
    const bool whole = static_cast<std::size_t>(length - 1) <= RAW_KEEP;
    if (!whole || line.raw != written) {
        check.say(number, "the editor would write this line as: " + shown(written));
    } else if (line.line_end != WRITTEN_END) {
        check.say(number, "the editor would end this line with CR LF");
    }
}

void check_colors(Check& check, const table::TableLine& line) {
    const table::OperationTable& t = table::operation_table;
    const int foreground = line.numbers[0];
    const int background = line.numbers[1];
    if ((foreground & 15) != foreground) {
        check.say(1, "foreground " + std::to_string(foreground) + " is not 0 to 15: it becomes " +
                         std::to_string(foreground & 15));
    }
    if ((background & 7) != background) {
        check.say(1, "background " + std::to_string(background) + " is not 0 to 7: it becomes " +
                         std::to_string(t.background));
    }
    if ((foreground & 15) == (background & 7)) {
        check.say(1, "foreground and background are both " + std::to_string(background & 7) +
                         ": the foreground becomes " + std::to_string(t.foreground));
    }
}

void check_header(Check& check, const table::TableLine& line, int64_t length) {
    if (length == 0) {
        check.say(1, "the file is empty: the editor shows the built-in title and no operations");
        return;
    }
    if (line.field_count < 2) {
        check.say(1, "the header has no comma: its colors and title are not read");
    } else {
        check_colors(check, line);
        if (line.field_count < HEADER_FIELDS)
            check.say(1, "the header has no title: \"TAVELO\" stays");
    }
    if (line.field_count == HEADER_FIELDS && line.lengths[3] > WHOLE) {
        check.say(1, "the title is cut to 80 characters (it has " +
                         std::to_string(line.lengths[3]) + ")");
    }
    const auto title = static_cast<int>(std::strlen(table::operation_table.title.data()));
    if (title > menu::LONGEST_SHOWN_TITLE) {
        check.say(1, "the menu shows only the first " + std::to_string(menu::LONGEST_SHOWN_TITLE) +
                         " characters of the title, and a save keeps only those");
    }
    compare_with_writer(check, 1, line, length, table::header_line());
}

void check_row(Check& check, long number, const table::TableLine& line, std::size_t row,
               std::map<char, long>& letters) {
    const table::OperationTable& t = table::operation_table;
    const char key = static_cast<char>(t.keys[row] & 0xFF);
    if (line.lengths[0] > 1)
        check.say(number, "only the first character of the command field is kept");
    if (key == ' ') {
        check.say(number, "the command letter is a blank: it cannot be typed in the picker");
    } else if (const auto [first, added] = letters.emplace(table::to_upper(key), number); !added) {
        check.say(number, "command letter " + shown(std::string(1, key)) + " is also on line " +
                              std::to_string(first->second) +
                              ": this one cannot be typed in the picker");
    }
    if (line.field_count < ROW_FIELDS) {
        check.say(number, "the line has " + std::to_string(line.field_count) +
                              " of the 7 fields: the others keep what that row held before");
    }
    if (line.field_count > 1) {
        if (line.lengths[1] > 1)
            check.say(number, "only the first character of the pause field is kept");
        const char pause = line.fields[1].empty() ? '\0' : line.fields[1][0];
        if (pause == '\0') {
            check.say(number, "the pause field is empty");
        } else if (pause != 'P' && pause != ' ') {
            check.say(number,
                      "pause flag " + shown(std::string(1, pause)) + " is neither P nor a blank");
        }
    }
    for (const TextField& field : TEXT_FIELDS) {
        const bool stored = (check.loaded.stored_fields[row] >> field.index) & 1;
        if (stored && line.lengths[field.index] > static_cast<std::size_t>(field.width)) {
            check.say(number, std::string("the ") + field.name + " is cut to " +
                                  std::to_string(field.width) + " characters (it has " +
                                  std::to_string(line.lengths[field.index]) + ")");
        }
    }
}

// Lines from the reader's position to the end of the file.
long lines_left(table::LineReader& reader, table::TableLine& line) {
    long lines = 0;
    while (table::read_table_line(reader, ROW_KEEPS, line) > 0) ++lines;
    return lines;
}

bool check_rows(Check& check, table::LineReader& reader) {
    table::TableLine line;
    line.raw_keep = RAW_KEEP;
    std::map<char, long> letters;
    long number = 1;
    for (std::size_t row = 0;; ++row) {
        const int64_t length = table::read_table_line(reader, ROW_KEEPS, line);
        ++number;
        if (length < 0) return false;
        if (length == 0) return true;
        if (line.first_byte < 32) {
            const std::string what = length == 1 ? "an empty line"
                                                 : "a control character (code " +
                                                       std::to_string(line.first_byte) +
                                                       ") at the start of the line";
            const long lost = lines_left(reader, line) + (length > 1 ? 1 : 0);
            if (lost > 0)
                check.say(number,
                          what + " ends the table: " + lines(lost) + " from here on not read");
            return true;
        }
        if (row == static_cast<std::size_t>(table::MAX_OPERATIONS)) {
            const long more = lines_left(reader, line) + 1;
            check.say(number, "rows after the 20th are not read: " + lines(more) + " more");
            return true;
        }
        check_row(check, number, line, row, letters);
        compare_with_writer(check, number, line, length, table::row_line(row));
    }
}

int cannot_read(const std::string& path, const std::string& why) {
    say_cannot_read(path, why);
    return 2;
}

}  // namespace

int check_table(const std::string& path, std::FILE* out) {
    table::restore_built_in_table();
    table::table_path = path;
    Check check{path, out, table::load_table()};
    if (refused_as_unreadable(path, check.loaded)) return 2;

    // The same file again, line by line, beside what the reader made of it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return cannot_read(path, std::strerror(errno));
    static table::LineReader reader;
    table::start_reading(reader, fd);
    table::TableLine header;
    header.raw_keep = RAW_KEEP;
    const int64_t length = table::read_table_line(reader, HEADER_KEEPS, header);
    const bool read =
        length >= 0 && (check_header(check, header, length), check_rows(check, reader));
    ::close(fd);
    if (!read) return cannot_read(path, std::strerror(reader.error));
    return check.findings > 0 ? 1 : 0;
}

}  // namespace program
