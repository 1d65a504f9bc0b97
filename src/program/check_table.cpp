/*
 * Loads a table with the editor's own loader and judges each line against what the loader made of
 * it. The loader calls check_line per line, which sends the header, the rows and the line that
 * ends the table to their own checks. All of them share one Check, which gathers the report text,
 * the number of findings, the letters seen so far and the count of lines left out. The report is
 * written after the load, so a table refused as unreadable prints no findings. The count of
 * findings then decides between results 0 and 1.
 */
#include "program/check_table.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "console/screen_text.h"
#include "menu/menu_display.h"
#include "program/code_page.h"
#include "program/program_state.h"
#include "program/read_failure.h"
#include "program/recovery.h"
#include "program/what_runs.h"
#include "table/table_file.h"
#include "table/text.h"

namespace program {

namespace {

using table::HEADER_FIELDS;
using table::HEADER_KEEPS;
using table::ROW_FIELDS;

constexpr std::size_t WHOLE = static_cast<std::size_t>(table::TITLE_WIDTH);
constexpr std::string_view WRITTEN_END = "\r\n";

struct TextField {
    std::size_t index;
    const char* name;
    int width;
};

// The index is the field's place in a row line, counted from 0. Fields 0 and 1, the command letter
// and the pause flag, keep one character each and have their own messages in check_row.
constexpr auto TEXT_FIELDS = std::to_array<TextField>({
    {2, "description", table::DESCRIPTION_WIDTH},
    {3, "drive", table::DRIVE_WIDTH},
    {4, "path", table::PATH_WIDTH},
    {5, "program", table::PROGRAM_WIDTH},
    {6, "parameters", table::PARAMETERS_WIDTH},
});

struct Check {
    table::TableStore& store;
    std::string path;  // the table's name, as each line names it
    // Refers to the table the loader is filling, so the checks see the values as they were stored.
    const table::OperationTable& table;
    table::LoadResult loaded{};
    int findings = 0;
    std::map<char, long> letters{};  // each command letter and the line it is first on
    long ending_line = 0;            // the line that ended the table, and how many it took along
    std::string ending{};
    long lines_not_read = 0;
    std::string report{};  // written once the whole file was read
    // Everything said here counts as a finding and so turns the result into 1; a mere note has to
    // be added to report directly, as check_program does.
    void say(long line, const std::string& message) {
        report += table::escaped(path) + ":" + std::to_string(line) + ": " + message + "\n";
        ++findings;
    }
};

std::string shown(std::string_view bytes) {
    return console::screen_glyphs_to_utf8(bytes);
}

// The writer's line against the file's own.
void compare_with_writer(Check& check, long number, const table::TableLine& line, int64_t length,
                         const std::string& written, bool header) {
    const bool otherwise = header ? table::header_written_otherwise(line, length, written)
                                  : table::row_written_otherwise(line, length, written);
    // The line end is looked at only when the text agrees, so a line gets at most one message from
    // here. A line ended by the end-of-file mark alone is accepted as well as CR LF.
    if (otherwise) {
        check.say(number, "the editor would write this line as: " + shown(written));
    } else if (line.line_end != WRITTEN_END &&
               line.line_end != std::string(1, table::END_OF_FILE_MARK)) {
        check.say(number, "the editor would end this line with CR LF");
    }
}

void check_colors(Check& check, const table::TableLine& line) {
    const table::OperationTable& t = check.table;
    const int foreground = line.numbers[0];
    const int background = line.numbers[1];
    // Masking keeps the low four bits, so 17 is reported as becoming 1. A value from 0 to 15 comes
    // through unchanged and says nothing.
    if ((foreground & 15) != foreground) {
        check.say(1, "foreground " + std::to_string(foreground) + " is not 0 to 15: it becomes " +
                         std::to_string(foreground & 15));
    }
    if ((background & 7) != background) {
        check.say(1, "background " + std::to_string(background) + " is not 0 to 7: it becomes " +
                         std::to_string(t.background));
    }
    // The masked values are compared, since those are what would clash: foreground 23 becomes 7
    // and meets background 7. The replacement is read from the loaded table, so the message names
    // the loader's own choice.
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
    // One field means no comma was found, so there are no two colors to check.
    if (line.field_count < 2) {
        check.say(1, "the header has no comma: its colors and title are not read");
    } else {
        check_colors(check, line);
        if (line.field_count < HEADER_FIELDS)
            check.say(1, "the header has no title: \"TAVELO\" stays");
    }
    if (line.field_count == HEADER_FIELDS && line.lengths[3] > WHOLE) {
        check.say(1, "the title is cut to " + std::to_string(WHOLE) + " characters (it has " +
                         std::to_string(line.lengths[3]) + ")");
    }
    // This measures the title as loaded, after any cut, so one long title can bring both this
    // message and the one above.
    const auto title = static_cast<int>(std::strlen(check.table.title.data()));
    if (title > menu::LONGEST_SHOWN_TITLE) {
        check.say(1, "the menu shows only the first " + std::to_string(menu::LONGEST_SHOWN_TITLE) +
                         " characters of the title, and a save keeps only those");
    }
    compare_with_writer(check, 1, line, length, table::header_line(check.table), true);
}

void check_row(Check& check, const table::ReadLine& read) {
    const long number = read.number;
    const table::TableLine& line = read.line;
    const std::size_t row = read.row;
    const table::OperationTable& t = check.table;
    std::map<char, long>& letters = check.letters;
    const char key = static_cast<char>(t.keys[row] & 0xFF);
    if (line.lengths[0] > 1)
        check.say(number, "only the first character of the command field is kept");
    // A blank never enters the map of letters, so several blank rows are each reported as blank
    // and not as duplicates of each other.
    if (key == ' ') {
        check.say(number, "the command letter is a blank: it cannot be typed in the picker");
    } else if (const auto [first, added] = letters.emplace(dos::upper(key, run_letters()), number);
               !added) {
        check.say(number, "command letter " + shown(std::string(1, key)) + " is also on line " +
                              std::to_string(first->second) +
                              ": this one cannot be typed in the picker");
    }
    if (line.field_count < ROW_FIELDS) {
        check.say(number, "the line has " + std::to_string(line.field_count) + " of the " +
                              std::to_string(ROW_FIELDS) + " fields: the others are empty");
    }
    // When the line stops before the pause field, the message about missing fields has already
    // covered it.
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
        // Bit n of stored stands for field n, so the description is tested with bit 2, value 4. A
        // field that was not stored cannot have been cut.
        const bool stored = (read.stored >> field.index) & 1;
        if (stored && line.lengths[field.index] > static_cast<std::size_t>(field.width)) {
            check.say(number, std::string("the ") + field.name + " is cut to " +
                                  std::to_string(field.width) + " characters (it has " +
                                  std::to_string(line.lengths[field.index]) + ")");
        }
    }
}

// Where drives were given: whether DOS will find the row's program. A program found only
// through PATH is a note, not a finding.
void check_program(Check& check, const table::ReadLine& read) {
    dos::Drives& drives = program_state.drives;
    if (drives.empty()) return;
    const dos::Verdict verdict = look_for_program(drives, check.store, check.table, read.row);
    if (verdict.kind == dos::Verdict::RUNS) return;
    // The line is built by hand because say would count it; only WILL_NOT_RUN raises the findings
    // below, while other verdicts stay notes.
    const std::string line = table::escaped(check.path) + ":" + std::to_string(read.number) + ": " +
                             table::escaped(verdict.message) + "\n";
    check.report += line;
    if (verdict.kind == dos::Verdict::WILL_NOT_RUN) ++check.findings;
}

// The line that ended the table early; the lines after it are counted as they come.
void note_end(Check& check, const table::ReadLine& read) {
    check.ending_line = read.number;
    // The ending line counts as lost itself, and check_line adds one for each NOT_READ line after
    // it. A control character followed by three more lines gives 4; an empty line followed by
    // three gives 3, because it is taken out again below.
    check.lines_not_read = 1;
    if (read.role == table::LineRole::PAST_LAST_ROW) {
        check.ending =
            "rows after the " + std::to_string(table::MAX_OPERATIONS) + "th are not read: ";
        return;
    }
    check.ending = read.length == 1
                       ? "an empty line"
                       : "a control character (code " + std::to_string(read.line.first_byte) +
                             ") at the start of the line";
    check.ending += " ends the table: ";
    // An empty line that ends the table loses nothing by itself.
    if (read.length == 1) check.lines_not_read = 0;
}

void say_end(Check& check) {
    if (check.ending.empty() || check.lines_not_read == 0) return;
    // The wording is picked by how the text begins, so the text for PAST_LAST_ROW in note_end must
    // keep starting with these words.
    const bool more = check.ending.starts_with("rows after");
    check.say(check.ending_line, check.ending + count_of_lines(check.lines_not_read) +
                                     (more ? " more" : " from here on not read"));
}

void check_line(Check& check, const table::ReadLine& read) {
    switch (read.role) {
        case table::LineRole::HEADER:
            check_header(check, read.line, read.length);
            break;
        case table::LineRole::ROW:
            check_row(check, read);
            // The loaded row is written anew and held against the line in the file, so a row
            // already reported as cut or incomplete can get this message too.
            compare_with_writer(check, read.number, read.line, read.length,
                                table::row_line(check.table, read.row), false);
            check_program(check, read);
            break;
        case table::LineRole::ENDS_TABLE:
        case table::LineRole::PAST_LAST_ROW:
            note_end(check, read);
            break;
        case table::LineRole::NOT_READ:
            ++check.lines_not_read;
            break;
    }
}

}  // namespace

int check_table(table::TableStore& store, std::FILE* out) {
    // Begins as the built-in table, so parts the header does not give have a value to fall back
    // on. Check holds a reference to it, so it must live as long as check does.
    table::OperationTable checked = table::built_in_table();
    Check check{store, store.name(), checked};
    // check_row reads the row's letter out of checked, so a row has to be in the table by the time
    // its line is handed over.
    check.loaded = table::load_table(
        store, checked, [&check](const table::ReadLine& read) { check_line(check, read); });
    if (refused_as_unreadable(store.name(), check.loaded)) return 2;
    // Has to wait for the end of the load, when the count of lines not read is complete.
    say_end(check);
    // A kept copy counts as a finding, so even a table with no other message then gives 1.
    for (const KeptCopy& copy : kept_copies(store)) {
        const std::string said =
            copy.left_alone.empty()
                ? " holds changes that were not saved: tavelo-edit offers them at start"
                : " is left alone at start: " + copy.left_alone;
        check.report +=
            table::escaped(store.name()) + ": " + table::escaped(copy.path) + said + "\n";
        ++check.findings;
    }
    std::fputs(check.report.c_str(), out);
    // These remarks go to stderr and leave the findings alone, so they change neither the report
    // in out nor the result.
    if (program_state.code_page && program_state.code_page->number != 437) {
        std::fprintf(stderr, "tavelo-edit: the table was read in code page %d\n",
                     program_state.code_page->number);
    }
    if (program_state.drives.map.relative_mounts) {
        std::fputs(
            "tavelo-edit: relative mount folders were taken from the current folder, as DOSBox "
            "takes them when it is started here\n",
            stderr);
    }
    if (program_state.drives.empty() && checked.count > 0) {
        std::fputs(
            "tavelo-edit: the programs the rows name were not looked for: "
            "--drive or --dosbox says where they are\n",
            stderr);
    }
    return check.findings > 0 ? 1 : 0;
}

}  // namespace program
