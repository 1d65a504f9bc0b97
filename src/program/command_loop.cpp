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
#include "program/replace_questions.h"
#include "program/saving.h"
#include "program/start_notices.h"
#include "program/try_row.h"
#include "program/what_runs.h"
#include "table/table_file.h"

namespace program {

namespace {

using namespace console;

constexpr std::string_view NAME_LINE = "tavelo-edit " TAVELO_VERSION;
constexpr std::string_view RIGHTS_LINE = "Copyright the tavelo-edit authors";
constexpr std::string_view LICENCE_LINE = "Released under the MIT License";
constexpr std::string_view PURPOSE_LINE = "The operation table editor of the Tavelo menu shell";
// The first notice waiting, under this preview until the next key; then the next one.
void show_notice() {
    std::deque<Notice>& notices = program_state.notices;
    if (notices.empty()) return;
    const Notice notice = std::move(notices.front());
    notices.pop_front();
    menu::show_until_next_key(notice.text, notice.path, notice.hint,
                              notices.empty() ? nullptr : show_notice);
    if (!notice.quiet) beep();
}

// What the menu shell will make of a row just stored: a program that will not be found (where
// drives were given), a letter it cannot be chosen by. On the row below the prompt until the
// next key, without the tone: the row is stored all the same.
void warn_about_row(const table::OperationTable& t, int row) {
    std::string warning;
    if (!program_state.drives.empty()) {
        const dos::Verdict verdict = look_for_program(program_state.drives, table::table_store(), t,
                                                      static_cast<std::size_t>(row));
        if (verdict.kind == dos::Verdict::WILL_NOT_RUN) warning = verdict.message;
    }
    const std::string letter = menu::letter_warning(t, row, *menu::menu_state.letters);
    if (!letter.empty()) warning += (warning.empty() ? "" : "; ") + letter;
    if (!warning.empty()) add_notice({warning, ""});
}

// The command, with the picker first where it needs a row, kept as a step of undo where it
// changes the table.
void run_command(const menu::Command& command, menu::Editing& editing) {
    const menu::UndoStep before = menu::command_start(editing);
    if (!command.heading.empty() && !menu::pick_operation(editing)) return;
    // The row an undo selects: the one picked, or the one selected before the command.
    const int16_t touched =
        command.undo_selects_before ? before.selected_index : editing.selected_index;
    command.action(editing);
    if (command.remembered) menu::remember_command(editing, before, touched);
    const bool stored = !table::first_difference(before.table, editing.table).empty();
    if (command.stores_row && stored) warn_about_row(editing.table, editing.selected_index);
}

}  // namespace

void start_editor() {
    form::reset_field_buffers();
    form::form_state.help = menu::show_help;
    menu::menu_state.hooks =
        menu::Hooks{save_and_end, write_table_to, drives_to_browse, try_row_in_editor};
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
            // The first frame at once, prompt and all, where the file has more to read: what
            // the rest of a large file holds only after it.
            if (table_file_pending()) {
                menu::draw_prompt_line();
                show_screen();
                finish_loading_table_file();
            }
            program_state.as_loaded = table::operation_table;
            offer_kept_session();
            if (!program_state.used_session.empty()) continue;  // the copy's preview
        }
        menu::Editing editing = menu::run_editing();
        show_notice();
        menu::prompt_command(editing);
        if (run_ending() != 0) return;
        if (form::abort_requested) {
            if (may_discard_changes()) return;
            continue;
        }
        if (const menu::Command* command = menu::command_for(menu::command_key)) {
            run_command(*command, editing);
        }
        if (editing.run_over || run_ending() != 0) return;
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
