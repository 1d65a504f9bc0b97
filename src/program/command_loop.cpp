#include "program/command_loop.h"

#include <string>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "form/fields.h"
#include "menu/command_prompt.h"
#include "menu/commands.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "menu/message_line.h"
#include "menu/undo.h"
#include "program/program_state.h"
#include "program/recovery.h"
#include "program/saving.h"
#include "program/table_guard.h"
#include "program/what_runs.h"
#include "table/table_file.h"

namespace program {

ProgramState program_state;

namespace {

using namespace console;

constexpr std::string_view NAME_LINE = "tavelo-edit " TAVELO_VERSION;
constexpr std::string_view RIGHTS_LINE = "Copyright the tavelo-edit authors";
constexpr std::string_view LICENCE_LINE = "Released under the MIT License";
constexpr std::string_view PURPOSE_LINE = "The operation table editor of the Tavelo menu shell";
void show_notice() {
    ProgramState& state = program_state;
    if (state.notice.empty()) return;
    menu::show_until_next_key(state.notice, state.notice_path, state.notice_hint);
    state.notice.clear();
    state.notice_path.clear();
    state.notice_hint.clear();
    if (!state.notice_quiet) beep();
    state.notice_quiet = false;
}

// What the menu shell will make of a row just stored: a program that will not be found (where
// drives were given), a letter it cannot be chosen by. On the row below the prompt until the
// next key, without the tone: the row is stored all the same.
void warn_about_row(int row) {
    std::string warning;
    if (!program_state.drives.drives.empty()) {
        const Verdict verdict = look_for_program(program_state.drives, table::operation_table,
                                                 static_cast<std::size_t>(row), table::table_path);
        if (verdict.kind == Verdict::WILL_NOT_RUN) warning = verdict.message;
    }
    const std::string letter = menu::letter_warning(row);
    if (!letter.empty()) warning += (warning.empty() ? "" : "; ") + letter;
    if (warning.empty() || !program_state.notice.empty()) return;
    program_state.notice = warning;
    program_state.notice_quiet = true;
}

// The command, with the picker first where it needs a row, kept as a step of undo where it
// changes the table.
void run_command(const menu::Command& command) {
    const menu::UndoStep before = menu::command_start();
    if (!command.heading.empty() && !menu::pick_operation()) return;
    // The row an undo selects: the one picked, or the one selected before the command.
    const int16_t touched =
        command.undo_selects_before ? before.selected_index : menu::selected_index;
    command.action();
    if (command.remembered) menu::remember_command(before, touched);
    const bool stored = !table::first_difference(before.table, table::operation_table).empty();
    if (command.stores_row && stored) warn_about_row(menu::selected_index);
}

}  // namespace

void start_editor() {
    form::reset_field_buffers();
    form::form_state.help = menu::show_help;
    menu::menu_state.save_table = save_and_end;
    menu::menu_state.write_table = write_table_to;
    menu::apply_table_colors();
    clear_screen();
}

void run_command_loop() {
    bool first_preview = true;
    for (;;) {
        form::abort_requested = 0;
        menu::draw_menu();
        if (first_preview) {
            first_preview = false;
            program_state.as_loaded = table::operation_table;
            offer_kept_session();
            if (!program_state.used_session.empty()) continue;  // the copy's preview
        }
        show_notice();
        menu::prompt_command();
        if (run_ending() != 0) return;
        if (form::abort_requested) {
            if (may_discard_changes()) return;
            continue;
        }
        if (const menu::Command* command = menu::command_for(menu::command_key)) {
            run_command(*command);
        }
        if (menu::menu_state.run_over || run_ending() != 0) return;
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
