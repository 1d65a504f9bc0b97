#include "menu/write_elsewhere.h"

#include <string>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/edit_form.h"
#include "form/fields.h"
#include "menu/menu_display.h"
#include "menu/menu_state.h"
#include "table/table_state.h"
#include "table/text.h"

namespace menu {

namespace {

using namespace console;

constexpr std::string_view LABEL = "Write to";
constexpr int LABEL_COLUMN = 2;
constexpr int FIELD_COLUMN = 12;
constexpr int FIELD_WIDTH = 66;  // to column 77, short of the row's end

// The table's path as the field shows it: only a path the field can hold whole and show as it
// is; otherwise the field starts empty.
std::string shown_path() {
    const std::string& path = table::table_name();
    if (path.size() > static_cast<std::size_t>(FIELD_WIDTH)) return {};
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return {};
    }
    return path;
}

}  // namespace

void write_elsewhere(Editing& editing) {
    const int row = prompt_row();
    clear_row(row);
    move_to(row, LABEL_COLUMN);
    put_text(LABEL);
    std::string shown = shown_path();
    shown.resize(static_cast<std::size_t>(FIELD_WIDTH), ' ');
    form::fill_field(0, row, FIELD_COLUMN, shown, form::DEFAULT_RANGES);
    menu_state.place = Place::QUESTION;
    form::edit_form(1);
    if (form::abort_requested) return;
    std::array<char, form::FIELD_BUFFER_SIZE> typed{};
    table::copy_bounded(typed, form::field_buffers[0].data());
    table::trim_right(typed.data());
    const std::string path = cp437_to_utf8(typed.data());
    if (path.empty() || editing.hooks.write_table == nullptr) return;
    editing.hooks.write_table(path);
}

}  // namespace menu
