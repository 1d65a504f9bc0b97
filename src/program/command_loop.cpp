#include "program/command_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "form/fields.h"
#include "menu/command_prompt.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "menu/message_line.h"
#include "menu/operation_form.h"
#include "menu/title_and_colors.h"
#include "program/program_state.h"
#include "program/table_guard.h"
#include "program/undo.h"
#include "table/table_file.h"

namespace program {

ProgramState program_state;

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

void show_notice() {
    ProgramState& state = program_state;
    if (state.notice.empty()) return;
    menu::show_message(state.notice, state.notice_path);
    state.notice.clear();
    state.notice_path.clear();
    beep();
}

void fail_to_save(const std::string& reason, const std::string& path) {
    program_state.notice = std::string(NOT_SAVED) + reason;
    program_state.notice_path = path;
}

// Q: true when the table was saved and the run ends.
bool quit_with_save() {
    const std::string refusal = refusal_to_replace();
    if (!refusal.empty()) {
        fail_to_save(refusal, table::table_path);
        return false;
    }
    if (!may_replace_table()) return false;
    const table::SaveResult result = table::save_table();
    if (result.stopped) console::end_if_signalled();
    if (!result.saved) {
        fail_to_save(result.reason, result.path);
        return false;
    }
    if (!result.reason.empty()) program_state.closing_note = result.reason;
    return true;
}

}  // namespace

void start_editor() {
    form::reset_field_buffers();
    form::form_state.help = menu::show_help;
    menu::apply_table_colors();
    clear_screen();
}

void dispatch_command() {
    for (const Command& command : ACTIONS) {
        if (command.key == menu::command_key) command.action();
    }
}

void run_command_loop() {
    bool first_preview = true;
    for (;;) {
        menu::draw_menu();
        if (first_preview) program_state.as_loaded = table::operation_table;
        first_preview = false;
        show_notice();
        menu::menu_state.undo_available = undo_available();
        menu::prompt_command();
        if (form::abort_requested) {
            if (may_discard_changes()) return;
            continue;
        }
        if (menu::command_key == 'Q') {
            if (quit_with_save()) return;
            continue;
        }
        if (menu::command_key == 'U') {
            undo_last_command();
            continue;
        }
        const UndoStep before = command_start();
        if (menu::command_key == 'T') {
            menu::edit_title_and_colors();
            remember_command(before, before.selected_index);
            continue;
        }
        menu::pick_operation();
        if (form::abort_requested) continue;
        // Undoing an Add selects the row selected before it; the others, the row they touched.
        const int16_t touched =
            menu::command_key == 'A' ? before.selected_index : menu::selected_index;
        dispatch_command();
        remember_command(before, touched);
    }
}

void show_exit_screen() {
    menu::apply_table_colors();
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
