#include "menu/message_line.h"

#include <functional>

#include "console/frames.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/edits.h"
#include "menu/menu_display.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

constexpr std::string_view ELLIPSIS = "...";
constexpr std::size_t KEPT_AT_EACH_END = 4;

// Takes out surplus characters net, the dots counted in. For 50 characters and a surplus of 10, 13
// go, 18 stay in front and 19 behind, and with the dots that makes 40. A text that would keep
// fewer than 8 characters comes back unchanged.
std::string middle_shortened(std::string_view text, std::size_t surplus) {
    const std::size_t removed = surplus + ELLIPSIS.size();
    if (text.size() < removed + 2 * KEPT_AT_EACH_END) return std::string(text);
    const std::size_t head = (text.size() - removed) / 2;
    const std::size_t tail = text.size() - removed - head;
    return std::string(text.substr(0, head)) + std::string(ELLIPSIS) +
           std::string(text.substr(text.size() - tail));
}

// Where the name that must stay whole begins: the table's own name, or for a table inside a
// disk image (IMAGE:\PATH) the image's own name with the path inside it.
std::size_t own_name_start(std::string_view path) {
    const std::size_t inside = path.find(":\\");
    const std::string_view host = path.substr(0, inside);
    const std::size_t slash = host.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The folders shortened, in their middle or else as a whole to "..."; the names that matter
// are cut only when they alone are wider than a line: otherwise what still does not fit goes on
// the next line.
std::string shortened_path(std::string_view path, std::size_t surplus, std::size_t width) {
    const std::size_t own = own_name_start(path);
    const std::string_view folder = path.substr(0, own > 0 ? own - 1 : 0);
    const std::string_view name = path.substr(folder.size());  // from its slash on
    if (name.size() + ELLIPSIS.size() > width) return middle_shortened(path, surplus);
    if (folder.empty()) return std::string(path);
    const std::string short_folder = middle_shortened(folder, surplus);
    if (short_folder.size() < folder.size()) return short_folder + std::string(name);
    if (folder.size() > ELLIPSIS.size()) return std::string(ELLIPSIS) + std::string(name);
    return std::string(path);
}

void split_into(std::vector<std::string>& lines, std::string text, std::size_t width) {
    while (text.size() > width) {
        // The search includes index width, so a word that ends exactly at the width stays on this
        // line. Without a usable blank the text is cut hard at width, which must be above zero for
        // the loop to advance.
        std::size_t cut = text.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) cut = width;
        lines.push_back(text.substr(0, cut));
        text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(text);
}

int message_row() {
    // The screens of their own (the operation form, the title and colors) keep the last row
    // free for it.
    const Place place = menu_state.place;
    if (place == Place::OPERATION_FORM || place == Place::TITLE || place == Place::COLORS)
        return SCREEN_ROWS;
    const int prompt = prompt_row();
    return prompt < SCREEN_ROWS ? prompt + 1 : SCREEN_ROWS - 1;
}

}  // namespace

std::vector<std::string> fitted_lines(std::string_view message, std::string_view raw_path,
                                      std::size_t width) {
    // Control characters in a name are shown as escapes, never as glyphs of their own.
    // Shown in the screen's own letters: one byte a column from here on.
    const Glyphs& glyphs = *console_state.glyphs;
    std::string text = screen_bytes(glyphs, table::escaped(message));
    const std::string escaped_path = screen_bytes(glyphs, table::escaped(raw_path));
    std::string_view path = escaped_path;
    // The path itself, or its directory when the message names that: a folder's own name is
    // no name that must stay whole.
    std::size_t at = path.empty() ? std::string::npos : text.find(path);
    bool names_kept = true;
    if (at == std::string::npos && path.rfind('/') != std::string_view::npos) {
        path = path.substr(0, path.rfind('/'));
        at = path.empty() ? std::string::npos : text.find(path);
        names_kept = false;
    }
    if (text.size() > width && at != std::string::npos) {
        const std::size_t surplus = text.size() - width;
        text.replace(
            at, path.size(),
            names_kept ? shortened_path(path, surplus, width) : middle_shortened(path, surplus));
    }
    std::vector<std::string> lines;
    split_into(lines, text, width);
    return lines;
}

namespace {

// The rows a message stands on.
int message_rows(std::string_view message, std::string_view path, std::string_view hint) {
    // Counts the same lines show_message draws, with the same stop at the last row, so the rows
    // saved are the rows overwritten.
    const int lines = static_cast<int>(fitted_lines(message, path).size()) + (hint.empty() ? 0 : 1);
    return std::min(lines, SCREEN_ROWS - message_row() + 1);
}

void put_back_covered_rows() {
    MenuState& state = menu_state;
    for (std::size_t i = 0; i < state.covered_rows.size(); ++i) {
        screen.cells[static_cast<std::size_t>(state.covered_first_row) - 1 + i] =
            state.covered_rows[i];
    }
    // An empty list is the sign that no message is covering anything.
    state.covered_rows.clear();
}

void after_the_message() {
    put_back_covered_rows();
    void (*then)() = menu_state.after_message;
    menu_state.after_message = nullptr;
    if (then != nullptr) then();
}

}  // namespace

void show_message(std::string_view message, std::string_view path, std::string_view hint) {
    int row = message_row();
    std::vector<std::string> lines = fitted_lines(message, path);
    if (!hint.empty()) lines.emplace_back(hint);
    for (const std::string& line : lines) {
        if (row > SCREEN_ROWS) break;
        clear_row(row);
        print_row = static_cast<int16_t>(row++);
        print_centered(line);
    }
}

void show_until_next_key(std::string_view message, std::string_view path, std::string_view hint,
                         void (*then)()) {
    MenuState& state = menu_state;
    if (!state.covered_rows.empty()) put_back_covered_rows();
    state.covered_first_row = message_row();
    for (int i = 0; i < message_rows(message, path, hint); ++i) {
        state.covered_rows.push_back(
            screen.cells[static_cast<std::size_t>(state.covered_first_row - 1 + i)]);
    }
    show_message(message, path, hint);
    menu_state.after_message = then;
    form::form_state.after_key = after_the_message;
}

void say_not_in_code_page(char32_t character) {
    show_until_next_key(utf8_of(character) + " is not in code page " +
                            std::to_string(console_state.glyphs->code_page),
                        "");
    // The screen's letters cannot show it: its cell shows the character itself.
    const int row = message_row();
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        if (!is_blank(cell_at(row, column))) {
            show_foreign(row, column, character);
            break;
        }
    }
}

bool ask_yes_no(std::string_view question, std::string_view path) {
    return ask_yes_no_or_view(question, path, nullptr);
}

bool ask_text(std::string_view question, std::string& answer) {
    const OperationField& field = OPERATION_FIELDS[PARAMETERS];
    std::string shown = screen_bytes(*console_state.glyphs, table::escaped(question));
    const std::size_t widest = static_cast<std::size_t>(SCREEN_COLUMNS - field.width - 5);
    if (shown.size() > widest) shown.resize(widest);
    const int row = prompt_row();
    const Screen kept = screen;
    clear_row(row);
    move_to(row, 2);
    put_text(shown);
    std::string blank(static_cast<std::size_t>(field.width), ' ');
    form::fill_field(0, row, static_cast<int>(shown.size()) + 4, blank,
                     field_ranges(field, console_state.glyphs->given));
    menu_state.place = Place::QUESTION;
    form::edit_form(1);
    const bool given = form::abort_requested == 0;
    form::abort_requested = 0;
    answer = form::field_buffers[0].data();
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    screen.cells = kept.cells;
    return given;
}

bool ask_yes_no_or_view(std::string_view question, std::string_view path,
                        const std::function<void()>& view) {
    // Room behind the question's last line for a blank and the bracketed answer, short of
    // column 80; lines that would fall below the screen start it higher, over what is put back
    // once it is answered.
    const std::vector<std::string> lines = fitted_lines(question, path, MESSAGE_WIDTH - 6);
    const int count = static_cast<int>(lines.size());
    const int first = std::min(prompt_row(), SCREEN_ROWS - count + 1);
    const Screen kept = screen;
    for (int i = 0; i < count; ++i) {
        clear_row(first + i);
        print_row = static_cast<int16_t>(first + i);
        print_centered(lines[static_cast<std::size_t>(i)]);
    }
    const int last = first + count - 1;
    const int answer_column = print_column + static_cast<int>(lines.back().size()) + 2;
    const std::string answers = view ? std::string(YES_OR_NO) + "VVvv" : std::string(YES_OR_NO);
    // A terminal too small for the screen shows the question in its notice, and takes the
    // answers there.
    const std::string words_before = screen.too_small_words;
    const std::string keys_before = screen.too_small_keys;
    for (;;) {
        form::fill_field(0, last, answer_column, " ", answers);
        menu_state.place = Place::QUESTION;
        screen.too_small_words = table::escaped(question);
        screen.too_small_keys = view ? "YyNnVv\x1b" : "YyNn\x1b";
        const Screen asking = screen;
        form::edit_form(1);
        if (form::abort_requested != 0 || table::to_upper(form::field_buffers[0][0]) != 'V') break;
        view();  // a screen of its own; then the question again, as it stood
        screen = asking;
    }
    screen.too_small_words = words_before;
    screen.too_small_keys = keys_before;
    const bool yes =
        form::abort_requested == 0 && table::to_upper(form::field_buffers[0][0]) == 'Y';
    form::abort_requested = 0;
    for (int row = first; row <= last; ++row) {
        const auto at = static_cast<std::size_t>(row - 1);
        screen.cells[at] = kept.cells[at];
    }
    clear_row(prompt_row());
    return yes;
}

}  // namespace menu
