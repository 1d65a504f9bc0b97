/*
 * Writes a table as a JSON document and reads such a document back into a table. On the way out
 * text_of turns the table's bytes into UTF-8; on the way in each text is turned back into bytes
 * and checked before it reaches a cell. Reading goes from the document to its operations to their
 * fields, and faults are gathered in one shared list, so that a single run can report several.
 * Both directions use the glyphs of the console state, which must be set before either is called.
 */
#include "program/table_json.h"

#include <nlohmann/json.hpp>

#include "console/screen.h"
#include "console/screen_text.h"
#include "menu/edits.h"
#include "program/script_edits.h"
#include "table/text.h"

namespace program {

namespace {

// The members in the order of the file, as a reader expects them.
using json = nlohmann::ordered_json;
using menu::OPERATION_FIELDS;

constexpr std::string_view OPERATIONS = "operations";
constexpr std::string_view PAUSE_FIELD = "pause_field";

// Bytes of the table as UTF-8: each character through the code page, control bytes as
// themselves (JSON writes them as escapes).
std::string text_of(std::string_view bytes) {
    const console::Glyphs& glyphs = *console::console_state.glyphs;
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F ? std::string(1, c)
                                           : console::utf8_of(glyphs.unicode[byte]);
    }
    return out;
}

// The pause flag as the row holds it, where P or a blank does not say it.
bool plain_pause(uint8_t flag) {
    return flag == 'P' || flag == ' ';
}

// The pause slot is left out of the loop because it goes out as a boolean, not as text. A flag
// other than P or blank is also written as pause_field: X gives "X", while a zero byte and a comma
// both give the empty string, which read_pause turns into a zero byte.
json operation_json(const table::OperationTable& t, std::size_t row) {
    const menu::OperationValues values = menu::values_of_row(t, static_cast<int>(row));
    json operation = json::object();
    for (std::size_t slot = 0; slot < OPERATION_FIELDS.size(); ++slot) {
        if (slot == menu::PAUSE) continue;
        operation[std::string(OPERATION_FIELDS[slot].name)] = text_of(values[slot]);
    }
    const uint8_t flag = t.pause_flags[row];
    operation["pause"] = values[menu::PAUSE] == "Y";
    if (!plain_pause(flag)) {
        const bool empty = flag == '\0' || flag == ',';
        operation[std::string(PAUSE_FIELD)] =
            empty ? std::string() : text_of(std::string(1, static_cast<char>(flag)));
    }
    return operation;
}

// ---- reading ----

struct Reading {
    // The caller's own list, held by reference: it must outlive the Reading.
    std::vector<std::string>& problems;
    void fault(const std::string& where, const std::string& what) {
        problems.push_back(where + ": " + what);
    }
};

// A member that is absent is no fault: the result is true and value stays as the caller set it.
// Callers that must tell absent from empty have to look for the member themselves, as read_pause
// does.
bool string_member(Reading& reading, const json& object, const std::string& where,
                   const std::string& name, std::string& value) {
    const auto found = object.find(name);
    if (found == object.end()) return true;
    if (!found->is_string()) {
        reading.fault(where, name + " is not a string");
        return false;
    }
    value = found->get<std::string>();
    return true;
}

// Unlike string_member, an absent member is a fault here, and so is 7.0, which the library holds
// as a floating-point number. The range is that of int16_t, to which read_table narrows the value:
// 40000 is refused here instead of turning into -25536.
bool number_member(Reading& reading, const json& object, const std::string& name, int& value) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) {
        reading.fault(name, "a whole number is needed");
        return false;
    }
    const auto number = found->get<long long>();
    if (number < -32768 || number > 32767) {
        reading.fault(name, "out of range");
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// Members a table or an operation does not have are faults: a name mistyped is never lost.
void only_members(Reading& reading, const json& object, const std::string& where,
                  std::initializer_list<std::string_view> names) {
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (std::string_view allowed : names) known |= name == allowed;
        if (!known) reading.fault(where, "no member is called " + name);
    }
}

// pause sets the flag to P or blank first, then pause_field, when present, overrides it. So pause
// false with pause_field "X" ends as X.
void read_pause(Reading& reading, const json& operation, const std::string& where,
                table::OperationTable& t, std::size_t row) {
    bool pauses = false;
    if (const auto found = operation.find("pause"); found != operation.end()) {
        if (!found->is_boolean()) {
            reading.fault(where, "pause is true or false");
            return;
        }
        pauses = found->get<bool>();
    }
    t.pause_flags[row] = pauses ? 'P' : ' ';
    // The contains test is needed because string_member also returns true for an absent member;
    // without it the empty field would overwrite P or blank with a zero byte.
    std::string field;
    if (!operation.contains(PAUSE_FIELD) ||
        !string_member(reading, operation, where, std::string(PAUSE_FIELD), field))
        return;
    const std::string bytes = console::screen_bytes(*console::console_state.glyphs, field);
    // The size is taken after the conversion to the code page, so a character of several UTF-8
    // bytes can still count as one.
    if (bytes.size() > 1 || bytes == ",") {
        reading.fault(where, "pause_field is one character or none, not a comma");
        return;
    }
    t.pause_flags[row] = bytes.empty() ? '\0' : static_cast<uint8_t>(bytes[0]);
}

void read_operation(Reading& reading, const json& operation, table::OperationTable& t,
                    std::size_t row) {
    // The row in the messages counts from 0: operations[0] is the first operation.
    const std::string where = std::string(OPERATIONS) + "[" + std::to_string(row) + "]";
    if (!operation.is_object()) {
        reading.fault(where, "an operation is an object");
        return;
    }
    // These names must match those in OPERATION_FIELDS, by which the loop below looks the members
    // up and operation_json writes them.
    only_members(
        reading, operation, where,
        {"key", "description", "drive", "path", "program", "parameters", "pause", PAUSE_FIELD});
    // A faulty field is skipped and the next one is still checked; its cell keeps what the fresh
    // table held.
    for (std::size_t slot = 0; slot < OPERATION_FIELDS.size(); ++slot) {
        if (slot == menu::PAUSE) continue;
        const menu::OperationField& field = OPERATION_FIELDS[slot];
        std::string text, bytes, problem;
        if (!string_member(reading, operation, where, std::string(field.name), text)) continue;
        if (!field_bytes(text, field, bytes, problem)) {
            reading.fault(where, problem);
            continue;
        }
        if (slot == menu::KEY) {
            // An absent key gets here as empty text, so it is a fault too. The blank only fills
            // the row.
            if (bytes.empty()) reading.fault(where, "the key is one character");
            t.keys[row] = bytes.empty() ? ' ' : static_cast<uint8_t>(bytes[0]);
            continue;
        }
        // The last branch takes every slot not named before it, so a new text field needs a branch
        // of its own or it would land in the parameters.
        char* cell = slot == menu::DESCRIPTION ? t.descriptions[row].data()
                     : slot == menu::DRIVE     ? t.drives[row].data()
                     : slot == menu::PATH      ? t.paths[row].data()
                     : slot == menu::PROGRAM   ? t.programs[row].data()
                                               : t.parameters[row].data();
        table::copy_bounded(cell, bytes, static_cast<std::size_t>(field.width));
    }
    read_pause(reading, operation, where, t, row);
}

void read_table(Reading& reading, const json& document, table::OperationTable& t) {
    if (!document.is_object()) {
        reading.fault("the JSON", "a table is an object");
        return;
    }
    // not_kept and exists are allowed but not read, so that what table_json writes can be read
    // back.
    only_members(reading, document, "the table",
                 {"title", "foreground", "background", OPERATIONS, "not_kept", "exists"});
    // From here on the caller's table is overwritten, even if a fault follows; its contents count
    // only when table_from_json returns true.
    t = table::OperationTable{};
    std::string title, bytes, problem;
    if (string_member(reading, document, "title", "title", title) &&
        !title_bytes(title, bytes, problem))
        reading.fault("title", problem);
    table::copy_bounded(t.title, bytes);
    int foreground = 0, background = 0;
    // The pair is checked only when both numbers could be read; a faulty foreground also leaves
    // background unread, at 0.
    if (number_member(reading, document, "foreground", foreground) &&
        number_member(reading, document, "background", background)) {
        if (const std::string wrong = colors_problem(foreground, background); !wrong.empty())
            reading.fault("colors", wrong);
    }
    t.foreground = static_cast<int16_t>(foreground);
    t.background = static_cast<int16_t>(background);
    const auto operations = document.find(OPERATIONS);
    if (operations == document.end() || !operations->is_array()) {
        reading.fault(std::string(OPERATIONS), "a list of operations is needed");
        return;
    }
    // Checked before count is narrowed and before any row is filled, since the row indexes the
    // table's arrays directly.
    if (operations->size() > static_cast<std::size_t>(table::MAX_OPERATIONS)) {
        reading.fault(std::string(OPERATIONS), std::to_string(operations->size()) +
                                                   " operations; a table holds " +
                                                   std::to_string(table::MAX_OPERATIONS));
        return;
    }
    t.count = static_cast<int16_t>(operations->size());
    for (std::size_t row = 0; row < operations->size(); ++row)
        read_operation(reading, (*operations)[row], t, row);
}

}  // namespace

std::string table_json(const table::OperationTable& t, const std::vector<NotKept>& not_kept,
                       bool exists) {
    json document = json::object();
    // The title is read up to its first zero byte.
    document["title"] = text_of(t.title.data());
    document["foreground"] = t.foreground;
    document["background"] = t.background;
    json operations = json::array();
    for (std::size_t row = 0; row < static_cast<std::size_t>(t.count); ++row)
        operations.push_back(operation_json(t, row));
    document[std::string(OPERATIONS)] = std::move(operations);
    json lines = json::array();
    // Each inner pair starts with a string, so the library builds one object with three members
    // from them, not an array of arrays.
    for (const NotKept& line : not_kept)
        lines.push_back({{"line", line.line}, {"text", text_of(line.bytes)}, {"why", line.why}});
    document["not_kept"] = std::move(lines);
    if (!exists) document["exists"] = false;
    // Bytes that are no UTF-8 cannot come from text_of; replaced all the same, never thrown.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool table_from_json(std::string_view text, table::OperationTable& t,
                     std::vector<std::string>& problems) {
    Reading reading{problems};
    // The list may already hold problems from the caller; success means that none was added.
    const std::size_t before = problems.size();
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        std::string what = error.what();
        // The library's message opens with an identifier in brackets, such as
        // [json.exception.parse_error.101]. Only the text after the first "] " is kept, or the
        // whole message when that is not found.
        const std::size_t colon = what.find("] ");
        problems.push_back("not JSON: " +
                           (colon == std::string::npos ? what : what.substr(colon + 2)));
        return false;
    }
    read_table(reading, document, t);
    return problems.size() == before;
}

}  // namespace program
