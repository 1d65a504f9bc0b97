#include "menu/message_line.h"

#include "console/frames.h"
#include "console/screen.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/menu_display.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

constexpr std::string_view ELLIPSIS = "...";
constexpr std::size_t KEPT_AT_EACH_END = 4;
constexpr std::string_view YES_OR_NO = "YYyyNNnn";

std::string middle_shortened(std::string_view text, std::size_t surplus) {
    const std::size_t removed = surplus + ELLIPSIS.size();
    if (text.size() < removed + 2 * KEPT_AT_EACH_END) return std::string(text);
    const std::size_t head = (text.size() - removed) / 2;
    const std::size_t tail = text.size() - removed - head;
    return std::string(text.substr(0, head)) + std::string(ELLIPSIS) +
           std::string(text.substr(text.size() - tail));
}

// The folder shortened in its middle and the file's own name kept whole, where the folder is
// long enough for that; otherwise the whole path in its middle.
std::string shortened_path(std::string_view path, std::size_t surplus) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
        const std::string_view folder = path.substr(0, slash);
        const std::string short_folder = middle_shortened(folder, surplus);
        if (short_folder.size() < folder.size()) {
            return short_folder + std::string(path.substr(slash));
        }
    }
    return middle_shortened(path, surplus);
}

void split_into(std::vector<std::string>& lines, std::string text, std::size_t width) {
    while (text.size() > width) {
        std::size_t cut = text.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) cut = width;
        lines.push_back(text.substr(0, cut));
        text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(text);
}

int message_row() {
    const int prompt = prompt_row();
    return prompt < SCREEN_ROWS ? prompt + 1 : SCREEN_ROWS - 1;
}

}  // namespace

std::vector<std::string> fitted_lines(std::string_view message, std::string_view raw_path,
                                      std::size_t width) {
    // Control characters in a name are shown as escapes, never as glyphs of their own.
    std::string text = table::escaped(message);
    const std::string escaped_path = table::escaped(raw_path);
    std::string_view path = escaped_path;
    // The path itself, or its directory when the message names that.
    std::size_t at = path.empty() ? std::string::npos : text.find(path);
    if (at == std::string::npos && path.rfind('/') != std::string_view::npos) {
        path = path.substr(0, path.rfind('/'));
        at = path.empty() ? std::string::npos : text.find(path);
    }
    if (text.size() > width && at != std::string::npos) {
        text.replace(at, path.size(), shortened_path(path, text.size() - width));
    }
    std::vector<std::string> lines;
    split_into(lines, text, width);
    return lines;
}

namespace {

// The rows a message stands on.
int message_rows(std::string_view message, std::string_view path, std::string_view hint) {
    const int lines = static_cast<int>(fitted_lines(message, path).size()) + (hint.empty() ? 0 : 1);
    return std::min(lines, SCREEN_ROWS - message_row() + 1);
}

void put_back_covered_rows() {
    MenuState& state = menu_state;
    for (std::size_t i = 0; i < state.covered_rows.size(); ++i) {
        screen.cells[static_cast<std::size_t>(state.covered_first_row) - 1 + i] =
            state.covered_rows[i];
    }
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

bool ask_yes_no(std::string_view question, std::string_view path) {
    const int row = prompt_row();
    // Room behind the question for a blank and the bracketed answer, short of column 80.
    const std::vector<std::string> lines = fitted_lines(question, path, MESSAGE_WIDTH - 6);
    clear_row(row);
    print_row = static_cast<int16_t>(row);
    print_centered(lines.front());
    const int answer_column = print_column + static_cast<int>(lines.front().size()) + 2;
    for (std::size_t i = 1; i < lines.size() && row + static_cast<int>(i) <= SCREEN_ROWS; ++i) {
        clear_row(row + static_cast<int>(i));
        print_row = static_cast<int16_t>(row + static_cast<int>(i));
        print_centered(lines[i]);
    }
    form::fill_field(0, row, answer_column, " ", YES_OR_NO);
    menu_state.place = Place::QUESTION;
    form::edit_form(1);
    const bool yes =
        form::abort_requested == 0 && table::to_upper(form::field_buffers[0][0]) == 'Y';
    form::abort_requested = 0;
    clear_row(row);
    return yes;
}

}  // namespace menu
