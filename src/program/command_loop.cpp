#include "program/command_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "form/fields.h"
#include "menu/command_prompt.h"
#include "menu/menu_display.h"
#include "menu/operation_form.h"
#include "menu/title_and_colors.h"
#include "table/operation_table.h"
#include "table/table_file.h"

namespace program {

namespace {

using namespace console;

constexpr std::string_view NAME_LINE = "tavelo-edit " TAVELO_VERSION;
constexpr std::string_view RIGHTS_LINE = "Copyright the tavelo-edit authors";
constexpr std::string_view LICENCE_LINE = "Released under the MIT License";
constexpr std::string_view PURPOSE_LINE = "The operation table editor of the Tavelo menu shell";
constexpr std::string_view NOT_SAVED = "Not saved: ";

struct Command {
    char key;
    void (*action)();
};

constexpr std::array<Command, 3> ACTIONS{{
    {'A', menu::add_operation},
    {'C', menu::change_operation},
    {'D', menu::delete_operation},
}};

// Why the last Q could not save, shown once under the next preview.
std::string save_failure;

void show_save_failure() {
    if (save_failure.empty()) return;
    const int prompt = menu::prompt_row();
    print_row = static_cast<int16_t>(prompt < SCREEN_ROWS ? prompt + 1 : SCREEN_ROWS - 1);
    std::string line = std::string(NOT_SAVED) + save_failure;
    if (line.size() > SCREEN_COLUMNS - 1) line.resize(SCREEN_COLUMNS - 1);
    clear_row(print_row);
    print_centered(line);
    save_failure.clear();
    beep();
}

}  // namespace

void start_editor() {
    form::reset_field_buffers();
    apply_table_colors();
    clear_screen();
}

void dispatch_command() {
    for (const Command& command : ACTIONS) {
        if (command.key == menu::command_key) command.action();
    }
}

void run_command_loop() {
    for (;;) {
        menu::draw_menu();
        show_save_failure();
        menu::prompt_command();
        if (form::abort_requested) return;
        if (menu::command_key == 'Q') {
            const table::SaveResult result = table::save_table();
            if (result.saved) return;
            save_failure = result.reason;
            continue;
        }
        if (menu::command_key == 'T') {
            menu::edit_title_and_colors();
            continue;
        }
        menu::pick_operation();
        if (form::abort_requested) continue;
        dispatch_command();
    }
}

void show_exit_screen() {
    const table::OperationTable& t = table::operation_table;
    set_colors(t.foreground, t.background);
    clear_screen();
    print_row = 13;
    print_centered_line(NAME_LINE);
    print_centered_line(RIGHTS_LINE);
    print_centered(LICENCE_LINE);
    draw_frame(12, 22, 16, 57, FRAME_DOUBLE);
    print_row = 17;
    print_centered(PURPOSE_LINE);
    move_to(25, 1);
}

}  // namespace program
