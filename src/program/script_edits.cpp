/*
 * Checks a run's edits in one pass and applies them to a table in a second. check_edits turns the
 * text of each edit into bytes of the screen's code page, numbers and row names, and gathers the
 * problems; apply_edits then changes the table in the order given, each edit seeing what those
 * before it did, and stops at the first that cannot be done. Whether a row exists or a place is
 * past the end is left to the second pass, since earlier edits add, delete and move rows. The text
 * checks read console_state.glyphs, which must be set beforehand.
 */
#include "program/script_edits.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/glyphs.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/form_state.h"
#include "menu/title_and_colors.h"
#include "program/table_json.h"
#include "table/text.h"

namespace program {

namespace {

using menu::OPERATION_FIELDS;
using menu::OperationValues;

// The largest JSON file --import reads: a table is a few kilobytes.
constexpr std::size_t MAX_IMPORT_BYTES = 1 << 20;

std::string quoted(std::string_view text) {
    return "'" + table::escaped(text) + "'";
}

std::string shown_edit(const ScriptEdit& edit) {
    std::string shown = edit.typed + " " + quoted(edit.value);
    if (!edit.second.empty()) shown += " " + quoted(edit.second);
    return shown;
}

// Why a field does not take the byte of character (its UTF-8 text).
std::string refusal(std::string_view name, std::string_view character, int byte) {
    const console::Glyphs& glyphs = *console::console_state.glyphs;
    // The order picks the reason told: a comma and a control character are known by their byte,
    // and a byte from 0x80 up is put down to the missing --codepage only when no glyphs were
    // given. What is left gets the plain answer.
    if (byte == ',') return "the " + std::string(name) + " cannot hold a comma";
    if (byte < 0x20 || byte == 0x7F)
        return "the " + std::string(name) + " takes no control character (" +
               table::escaped(character) + ")";
    if (byte >= 0x80 && !glyphs.given)
        return "the " + std::string(name) + " takes " + std::string(character) +
               " only with --codepage (without one the blank to ~)";
    return "the " + std::string(name) + " does not take " + std::string(character);
}

// The bytes of text in the screen's code page, each taken by ranges; false with why.
bool bytes_for(std::string_view text, std::string_view name, std::string_view ranges, int width,
               std::string& bytes, std::string& problem) {
    const console::Glyphs& glyphs = *console::console_state.glyphs;
    bytes.clear();
    // Goes by whole UTF-8 characters, not bytes: each decoded character moves at on by its own
    // length and adds one byte to the result.
    for (std::size_t at = 0; at < text.size();) {
        const console::HostCharacter character = console::host_character(text, at);
        const std::string_view typed = text.substr(at, character.length);
        at += character.length;
        if (character.code == 0) {
            problem = "the " + std::string(name) + " holds " + table::escaped(typed) +
                      ", which is no UTF-8 character";
            return false;
        }
        // ASCII codes are their own bytes; the glyphs are asked only from 0x80 up, and a negative
        // answer means that the code page lacks the character.
        const int byte = character.code < 0x80 ? static_cast<int>(character.code)
                                               : console::byte_for(glyphs, character.code);
        if (byte < 0) {
            problem =
                std::string(typed) + " is not in code page " + std::to_string(glyphs.code_page);
            return false;
        }
        if (!menu::in_ranges(ranges, static_cast<uint8_t>(byte))) {
            problem = refusal(name, typed, byte);
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    // The width counts characters on the screen: three accented letters may be six bytes of UTF-8
    // but are three here. Tested after the loop, so that the message can give the full length and
    // a character that is not taken is told first.
    if (bytes.size() > static_cast<std::size_t>(width)) {
        problem = "the " + std::string(name) + " is " + std::to_string(bytes.size()) +
                  " characters; it takes " + std::to_string(width);
        return false;
    }
    return true;
}

// A whole number of text, or false.
bool whole_number(std::string_view text, int& number) {
    // Four digits at most keep atoi far from overflow: 9999 is the largest result. Signs and
    // blanks are refused as well, and number is left alone on failure.
    if (text.empty() || text.size() > 4) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    number = std::atoi(std::string(text).c_str());
    return true;
}

bool row_name(std::string_view text, RowName& row, std::string& problem) {
    row.shown = std::string(text);
    // A leading # always means a number, so a row cannot be named by # as its letter. #03 reads as
    // 3; #0 and #x are refused.
    if (text.starts_with("#")) {
        if (whole_number(text.substr(1), row.number) && row.number >= 1 &&
            row.number <= table::MAX_OPERATIONS)
            return true;
        problem = "a row number is #1 to #" + std::to_string(table::MAX_OPERATIONS);
        return false;
    }
    std::string bytes;
    if (!bytes_for(text, "command letter", OPERATION_FIELDS[menu::KEY].ranges, 1, bytes, problem) ||
        bytes.empty() || bytes == " ") {
        // Empty text passes bytes_for without a problem, so the reason has to be given here, as
        // for a blank.
        if (problem.empty() || bytes == " ") problem = "a row is its command letter or #N";
        return false;
    }
    // Kept unsigned, so that a letter from 0x80 up does not turn negative.
    row.letter = static_cast<uint8_t>(bytes[0]);
    return true;
}

// --at N: a place from 1.
bool place_of(std::string_view text, int& place, std::string& problem) {
    if (whole_number(text, place) && place >= 1 && place <= table::MAX_OPERATIONS) return true;
    problem = "the place " + quoted(text) + " is not 1 to " + std::to_string(table::MAX_OPERATIONS);
    return false;
}

// value must come in empty: other text leaves it untouched, and that is how a wrong answer is told
// from N, which is stored as a blank.
bool pause_answer(std::string_view text, std::string& value) {
    if (text == "Y" || text == "y") value = "Y";
    if (text == "N" || text == "n") value = " ";
    return !value.empty();
}

bool check_set(const ScriptEdit& edit, CheckedEdit& checked, std::string& problem) {
    if (!row_name(edit.value, checked.row, problem)) return false;
    // Only the first = divides the text, so a value may hold more of them: parameters=A=B is split
    // into parameters and A=B.
    const std::size_t equals = edit.second.find('=');
    const std::string name = edit.second.substr(0, equals);
    for (std::size_t slot = 0; slot < OPERATION_FIELDS.size(); ++slot) {
        // Without an = the whole text stands in name, and even a correct field name is passed over
        // here to reach the message below the loop.
        if (OPERATION_FIELDS[slot].name != name || equals == std::string::npos) continue;
        checked.slot = static_cast<int>(slot);
        const std::string value = edit.second.substr(equals + 1);
        if (slot == menu::PAUSE) {
            if (pause_answer(value, checked.values[slot])) return true;
            problem = "pause is Y or N";
            return false;
        }
        // Refused here because bytes_for has no objection to an empty text, and a row is found by
        // its letter.
        if (slot == menu::KEY && (value.empty() || value == " ")) {
            problem = "the command letter cannot be blank";
            return false;
        }
        return field_bytes(value, OPERATION_FIELDS[slot], checked.values[slot], problem);
    }
    problem =
        "a field is description, drive, path, program, parameters, key or pause, as "
        "FIELD=VALUE";
    return false;
}

bool check_colors(const ScriptEdit& edit, CheckedEdit& checked, std::string& problem) {
    const std::size_t comma = edit.value.find(',');
    const std::string_view text = edit.value;
    // The text is split at the first comma only: 7,1,2 leaves 1,2 as the second number, which
    // whole_number refuses.
    if (comma == std::string::npos || !whole_number(text.substr(0, comma), checked.foreground) ||
        !whole_number(text.substr(comma + 1), checked.background)) {
        problem = "the colors are FOREGROUND,BACKGROUND";
        return false;
    }
    problem = colors_problem(checked.foreground, checked.background);
    return problem.empty();
}

bool read_import(const std::string& file, std::string& text, std::string& problem) {
    std::FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        problem = "cannot read it: " + std::string(std::strerror(errno));
        return false;
    }
    char buffer[65536];
    std::size_t got;
    // Stops soon after the limit is passed, so that an endless input cannot fill the memory: text
    // never grows beyond the limit by more than one buffer. Sixteen full buffers make exactly 1
    // MiB, which is still taken.
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0 && text.size() <= MAX_IMPORT_BYTES)
        text.append(buffer, got);
    // Asked before fclose, after which the stream can no longer be used. Standard input was not
    // opened here and stays open.
    const bool failed = std::ferror(in) != 0;
    if (in != stdin) std::fclose(in);
    if (failed) problem = "cannot read it";
    if (text.size() > MAX_IMPORT_BYTES) problem = "it is larger than a table's JSON";
    return problem.empty();
}

bool check_import(const ScriptEdit& edit, CheckedEdit& checked,
                  std::vector<std::string>& problems) {
    std::string text, problem;
    if (!read_import(edit.value, text, problem)) {
        problems.push_back(shown_edit(edit) + ": " + problem);
        return false;
    }
    // The JSON is read into a table of its own that starts as the built-in one, so a faulty import
    // never touches the table being edited.
    auto table = std::make_shared<table::OperationTable>(table::built_in_table());
    std::vector<std::string> faults;
    if (!table_from_json(text, *table, faults)) {
        // One import can have several faults, and each becomes a problem of its own under the same
        // edit.
        for (const std::string& fault : faults) problems.push_back(shown_edit(edit) + ": " + fault);
        return false;
    }
    checked.imported = std::move(table);
    return true;
}

bool check_one(const ScriptEdit& edit, CheckedEdit& checked, std::vector<std::string>& problems) {
    std::string problem;
    bool fine = true;
    switch (edit.kind) {
        case ScriptEdit::ADD:
        case ScriptEdit::ENSURE:
            fine = row_values(edit.value, checked.values, checked.pause_field, problem);
            // apply_one takes the first byte of this value to look for the row, so it must not be
            // empty.
            if (fine && edit.kind == ScriptEdit::ENSURE &&
                (checked.values[menu::KEY].empty() || checked.values[menu::KEY] == " ")) {
                problem = "the row needs its command letter";
                fine = false;
            }
            // Each further check runs only while all is fine, so problem keeps the first reason.
            if (fine && !edit.at.empty()) fine = place_of(edit.at, checked.place, problem);
            if (fine && !edit.after.empty()) {
                checked.after.emplace();
                fine = row_name(edit.after, *checked.after, problem);
            }
            break;
        case ScriptEdit::DELETE:
            fine = row_name(edit.value, checked.row, problem);
            break;
        // The place is held against the most rows a table can have here; apply_one holds it
        // against the rows there are by then.
        case ScriptEdit::MOVE:
            fine = row_name(edit.value, checked.row, problem) &&
                   place_of(edit.second, checked.place, problem);
            break;
        case ScriptEdit::SET:
            fine = check_set(edit, checked, problem);
            break;
        case ScriptEdit::TITLE:
            fine = title_bytes(edit.value, checked.title, problem);
            break;
        case ScriptEdit::COLORS:
            fine = check_colors(edit, checked, problem);
            break;
        case ScriptEdit::IMPORT:
            // Returns at once, since check_import has already added its problems, with the edit's
            // name before each.
            return check_import(edit, checked, problems);
    }
    if (!fine) problems.push_back(checked.shown + ": " + problem);
    return fine;
}

// ---- applying ----

// The row the name names in t, or -1.
int row_of(const table::OperationTable& t, const RowName& name, const dos::CaseTable& letters) {
    // Numbers count from 1 and rows from 0: #3 is row 2. A number of 0 means that the row is named
    // by its letter.
    if (name.number != 0) return name.number <= t.count ? name.number - 1 : -1;
    const char wanted = dos::upper(static_cast<char>(name.letter), letters);
    for (int row = 0; row < t.count; ++row) {
        // Only the low byte of the stored key is compared, with both sides in upper case by the
        // given case table. Where two rows have the same letter, the first is taken.
        const auto key = static_cast<char>(t.keys[static_cast<std::size_t>(row)] & 0xFF);
        if (dos::upper(key, letters) == wanted) return row;
    }
    return -1;
}

std::string no_row(const RowName& name) {
    if (name.number != 0) return "the table has no row " + name.shown;
    // The letter is a byte of the screen's code page and has to become UTF-8 before it goes into a
    // message.
    return "no operation has the command letter " +
           console::screen_glyphs_to_utf8(std::string(1, static_cast<char>(name.letter)));
}

// The row's values stored as the form stores them, and its pause field as the row gives it.
void store_row(table::OperationTable& t, int row, const CheckedEdit& edit,
               const dos::CaseTable& letters) {
    menu::store_values(t, row, edit.values, letters);
    const auto at = static_cast<std::size_t>(row);
    // The pause value is only Y or a blank, which cannot tell an empty field from a blank one. The
    // flag is therefore set from pause_field, and only after store_values, which would otherwise
    // have the last word.
    if (edit.pause_field.empty()) t.pause_flags[at] = '\0';
    if (edit.pause_field == " ") t.pause_flags[at] = ' ';
}

bool add_row(table::OperationTable& t, const CheckedEdit& edit, const dos::CaseTable& letters,
             std::string& problem) {
    if (t.count >= table::MAX_OPERATIONS) {
        problem =
            "the table holds " + std::to_string(table::MAX_OPERATIONS) + " operations already";
        return false;
    }
    int at = t.count;
    if (edit.place != 0) {
        // One past the last row is allowed and appends: with 5 rows, --at 6 gives row 5 counted
        // from 0, and --at 7 is refused. When both a place and a row to follow are given, the
        // place wins.
        if (edit.place > t.count + 1) {
            problem = "the table has " + std::to_string(t.count) + " rows: --at " +
                      std::to_string(edit.place) + " is past its end";
            return false;
        }
        at = edit.place - 1;
    } else if (edit.after) {
        const int after = row_of(t, *edit.after, letters);
        if (after < 0) {
            problem = no_row(*edit.after);
            return false;
        }
        at = after + 1;
    }
    // The row must be opened before it is filled. Every refusal comes before this point, so a
    // refused row leaves t as it was.
    menu::open_row(t, at);
    store_row(t, at, edit, letters);
    return true;
}

bool apply_one(table::OperationTable& t, const CheckedEdit& edit, const dos::CaseTable& letters,
               std::string& problem) {
    if (edit.kind == ScriptEdit::ADD) return add_row(t, edit, letters, problem);
    if (edit.kind == ScriptEdit::ENSURE) {
        RowName key;
        key.letter = static_cast<uint8_t>(edit.values[menu::KEY][0]);
        const int row = row_of(t, key, letters);
        if (row < 0) return add_row(t, edit, letters, problem);
        // A row that exists is rewritten where it stands; --at and --after matter only when the
        // row has to be added.
        store_row(t, row, edit, letters);
        return true;
    }
    if (edit.kind == ScriptEdit::TITLE) {
        table::copy_bounded(t.title, edit.title);
        return true;
    }
    if (edit.kind == ScriptEdit::COLORS) {
        t.foreground = static_cast<int16_t>(edit.foreground);
        t.background = static_cast<int16_t>(edit.background);
        return true;
    }
    if (edit.kind == ScriptEdit::IMPORT) {
        // Replaces the whole table, with whatever the edits before it did; those after it work on
        // the imported one.
        t = *edit.imported;
        return true;
    }
    // The kinds left, DELETE, MOVE and SET, all need a row that is already there.
    const int row = row_of(t, edit.row, letters);
    if (row < 0) {
        problem = no_row(edit.row);
        return false;
    }
    if (edit.kind == ScriptEdit::DELETE) {
        menu::close_row(t, row);
    } else if (edit.kind == ScriptEdit::MOVE) {
        // Unlike a new row, a moved one cannot go one past the end, as the count stays the same:
        // with 5 rows, --to 5 is the last place.
        if (edit.place > t.count) {
            problem = "the table has " + std::to_string(t.count) + " rows: --to " +
                      std::to_string(edit.place) + " is past its end";
            return false;
        }
        menu::move_row(t, row, edit.place - 1);
    } else {
        // The row is stored as a whole, so its present values are fetched first and only the named
        // slot is changed.
        OperationValues values = menu::values_of_row(t, row);
        values[static_cast<std::size_t>(edit.slot)] =
            edit.values[static_cast<std::size_t>(edit.slot)];
        menu::store_values(t, row, values, letters);
    }
    return true;
}

}  // namespace

int row_by_name(const table::OperationTable& t, std::string_view name,
                const dos::CaseTable& letters) {
    RowName row;
    std::string problem;
    // The result is -1 both for a name that is not valid and for one that no row has; the reason
    // is dropped.
    return row_name(name, row, problem) ? row_of(t, row, letters) : -1;
}

bool field_bytes(std::string_view text, const menu::OperationField& field, std::string& bytes,
                 std::string& problem) {
    // What a field takes depends on whether glyphs were given. The string must outlive the call
    // below, which only looks at it through a view.
    const std::string ranges = menu::field_ranges(field, console::console_state.glyphs->given);
    return bytes_for(text, field.name, ranges, field.width, bytes, problem);
}

bool title_bytes(std::string_view text, std::string& bytes, std::string& problem) {
    return bytes_for(text, "title", form::DEFAULT_RANGES, menu::TITLE_FIELD_WIDTH, bytes, problem);
}

// Empty when the pair can be used. The test for negative numbers serves other callers:
// whole_number lets no sign through from --colors.
std::string colors_problem(int foreground, int background) {
    if (foreground < 0 || foreground > menu::LAST_FOREGROUND)
        return "the foreground is 0 to " + std::to_string(menu::LAST_FOREGROUND);
    if (background < 0 || background > menu::LAST_BACKGROUND)
        return "the background is 0 to " + std::to_string(menu::LAST_BACKGROUND);
    if (foreground == background) return "the foreground and the background are the same";
    return {};
}

bool row_values(std::string_view row, OperationValues& values, std::string& pause_field,
                std::string& problem) {
    // The file's order of fields, the last taking the rest of the row, commas included.
    constexpr auto FILE_ORDER =
        std::to_array<int>({menu::KEY, menu::PAUSE, menu::DESCRIPTION, menu::DRIVE, menu::PATH,
                            menu::PROGRAM, menu::PARAMETERS});
    std::array<std::string_view, FILE_ORDER.size()> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A row with too few commas is no error here: E,,Edit gives a letter, an empty pause and a
        // description, and leaves the other four fields empty.
        const std::size_t comma = i + 1 < fields.size() ? row.find(',') : std::string_view::npos;
        fields[i] = row.substr(0, comma);
        row = comma == std::string_view::npos ? std::string_view() : row.substr(comma + 1);
    }
    values = menu::new_operation_values();
    pause_field = std::string(fields[1]);
    if (pause_field != "P" && pause_field != "p" && pause_field != " " && !pause_field.empty()) {
        problem = "the pause field is P, a blank or empty";
        return false;
    }
    // The form's values know Y or a blank where the file has P, a blank or nothing; pause_field
    // keeps the file's own form for store_row.
    values[menu::PAUSE] = pause_field == "P" || pause_field == "p" ? "Y" : " ";
    for (std::size_t i = 0; i < FILE_ORDER.size(); ++i) {
        const auto slot = static_cast<std::size_t>(FILE_ORDER[i]);
        // Already set above; its file letter P would be wrong as a form value.
        if (slot == menu::PAUSE) continue;
        if (!field_bytes(fields[i], OPERATION_FIELDS[slot], values[slot], problem)) return false;
    }
    return true;
}

std::vector<CheckedEdit> check_edits(const std::vector<ScriptEdit>& edits,
                                     std::vector<std::string>& problems) {
    std::vector<CheckedEdit> checked;
    // Goes on after an edit that fails, so that one run tells all the problems. The failed ones
    // are missing from the result, so it stands for the whole list only when problems stayed
    // empty.
    for (const ScriptEdit& edit : edits) {
        CheckedEdit one;
        one.kind = edit.kind;
        one.shown = shown_edit(edit);
        if (check_one(edit, one, problems)) checked.push_back(std::move(one));
    }
    return checked;
}

int apply_edits(table::OperationTable& t, const std::vector<CheckedEdit>& edits,
                const dos::CaseTable& letters, std::string& problem) {
    int changes = 0;
    for (const CheckedEdit& edit : edits) {
        // The copy shows whether the edit made a difference: setting a field to what it already
        // holds is not counted, while a change and a later one that undoes it count as 2.
        const table::OperationTable before = t;
        if (!apply_one(t, edit, letters, problem)) {
            problem = edit.shown + ": " + problem;
            // The edits before the failed one stay in t, so a caller that wants all or nothing
            // must pass a copy.
            return -1;
        }
        if (!table::first_difference(before, t).empty()) ++changes;
    }
    return changes;
}

}  // namespace program
