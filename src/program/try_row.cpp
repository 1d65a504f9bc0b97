/*
 * Runs rows of the table in DOSBox and turns what became of each into a line of text. The editor
 * and the --try list both settle the parameters first, with the answer to a leading question mark
 * put in, and fill a TryChoice; then they call try_row. That looks for the program, works out
 * drive and folder, and hands the run to dos::try_in_dosbox, so a row found unable to run is
 * turned down before DOSBox is asked. The drives are the shared ones from drives_to_browse.
 */
#include "program/try_row.h"

#include <cstdio>
#include <cstdlib>

#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "console/terminal.h"
#include "console/terminal_state.h"
#include "dos/dosbox_run.h"
#include "menu/menu_display.h"
#include "menu/message_line.h"
#include "program/code_page.h"
#include "program/program_state.h"
#include "program/read_failure.h"
#include "program/script_edits.h"
#include "program/table_location.h"
#include "program/what_runs.h"
#include "table/table_state.h"
#include "table/text.h"

namespace program {

namespace {

// A cell's text without the blanks around it.
std::string field_text(const char* cell) {
    // The cell must end in a NUL, as its length is found by looking for one. Only spaces at the
    // ends are cut: "  A B " gives "A B", and a blank cell gives an empty string.
    std::string_view text = cell;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

std::string shown(std::string_view bytes) {
    return console::screen_glyphs_to_utf8(bytes);
}

// Only the low byte of the key names the row, so 0x2146 shows as F.
std::string row_name(const table::OperationTable& t, int row) {
    return shown(std::string(1, static_cast<char>(t.keys[static_cast<std::size_t>(row)] & 0xFF)));
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// What the run of the program came to, in one line.
std::string outcome(const dos::TryResult& result, const std::string& program, bool pause,
                    const TryChoice& choice) {
    switch (result.kind) {
        case dos::TryResult::ENDED:
            return program + " ended with errorlevel " + std::to_string(result.errorlevel) +
                   " after " + seconds_text(result.seconds) +
                   (pause && choice.headless ? "; its pause was not waited for (headless)" : "");
        case dos::TryResult::STOPPED:
            return program + " stopped after " + seconds_text(result.seconds);
        case dos::TryResult::TIMED_OUT:
            return program + " stopped after " + seconds_text(choice.time_limit) +
                   ", the time it may take (--try-time)";
        // Leaves the switch, so that the reason the run gave becomes the line as it stands,
        // without the program's name.
        case dos::TryResult::FAILED:
            break;
    }
    return result.reason;
}

// The row's drive and folder, or the table's own; false with why.
bool place_of_row(dos::Drives& drives, const table::OperationTable& t, std::size_t row,
                  dos::TryRow& run, std::string& reason) {
    const std::string drive = field_text(t.drives[row].data());
    const std::string path = field_text(t.paths[row].data());
    std::vector<std::string> own_parts;
    const char own = dos::own_drive(drives, table::table_store().place(), own_parts);
    // Only the first character of the drive cell counts; a blank cell takes the table's own drive,
    // where 0 means that it is not known.
    run.drive = drive.empty() ? own : dos::upper(drive[0], *drives.letters);
    if (run.drive == 0) {
        reason = "the drive is blank, and the table's own drive is not known";
        return false;
    }
    // A path in the row wins even when its drive is blank. With both blank the table's folder is
    // rebuilt from its parts, BASE and TAB giving \BASE\TAB and no parts giving the root. A drive
    // without a path leaves run.path as it came, so the caller must pass a fresh run.
    if (!path.empty()) {
        run.path = path;
    } else if (drive.empty()) {
        for (const std::string& part : own_parts) run.path += "\\" + part;
        if (run.path.empty()) run.path = "\\";
    }
    return true;
}

}  // namespace

TryLine try_row(const table::OperationTable& t, int row, const std::string& parameters,
                const TryChoice& choice) {
    // The row is not checked here: it must be a valid index into the table's columns.
    const auto at = static_cast<std::size_t>(row);
    const std::string who = row_name(t, row) + ": ";
    const std::string program = field_text(t.programs[at].data());
    dos::Drives* drives = drives_to_browse();
    if (drives == nullptr) {
        const std::string letter = field_text(t.drives[at].data());
        return {false, who + "needs to know where drive " + (letter.empty() ? "C" : letter) +
                           ": is: --drive or --dosbox"};
    }
    // Only WILL_NOT_RUN ends the try here; any other verdict goes on towards DOSBox.
    const dos::Verdict verdict = look_for_program(*drives, table::table_store(), t, at);
    if (verdict.kind == dos::Verdict::WILL_NOT_RUN) return {false, who + verdict.message};
    dos::TryRow run;
    std::string reason;
    if (!place_of_row(*drives, t, at, run, reason)) return {false, who + reason};
    run.program = program;
    run.parameters = parameters;
    const uint8_t flag = t.pause_flags[at];
    // A blank, a NUL or a comma means no pause; any other byte asks for one, even N.
    run.pause = flag != ' ' && flag != '\0' && flag != ',';
    run.search_path = dos::search_path(*drives);
    dos::TrySetting setting;
    setting.map = &drives->map;
    const dos::TablePlace place = table::table_store().place();
    if (!place.inside.empty()) setting.table_image = place.host_file;
    setting.time_limit = choice.time_limit;
    setting.headless = choice.headless;
    setting.stop = choice.stop;
    const dos::TryResult result = dos::try_in_dosbox(run, setting);
    // A program that ended counts as run whatever its errorlevel; one stopped or timed out does
    // not.
    return {result.kind == dos::TryResult::ENDED,
            who + outcome(result, shown(program), run.pause, choice)};
}

void try_row_in_editor(const table::OperationTable& t, int row) {
    const auto at = static_cast<std::size_t>(row);
    std::string parameters = field_text(t.parameters[at].data());
    // As the menu shell asks: the rest of the field is the question, the answer the line.
    if (parameters.starts_with("?")) {
        std::string answer;
        // When ask_text gives false, nothing is run and no notice is added.
        if (!menu::ask_text(shown(parameters.substr(1)), answer)) return;
        parameters = answer;
    }
    TryChoice choice;
    choice.headless = dos::no_display();
    choice.stop = [] {
        const console::KeyCode key = console::poll_key(0);
        return key == console::KEYCODE_ESCAPE || key == console::KEYCODE_END_RUN;
    };
    const std::string name = row_name(t, row);
    menu::show_message("Trying " + name + " in DOSBox" +
                           (choice.headless ? ", headless (there is no display)" : "") +
                           " ... (Esc stops it)",
                       "");
    // Drawn now, because try_row does not return until the run is over.
    console::show_screen();
    const TryLine line = try_row(t, row, parameters, choice);
    add_notice({line.text, "", line.ran});
}

int try_rows(const CommandLine& line) {
    table::TableStore& store = table::table_store();
    if (refused_as_unreadable(store.name(), table::load_table(store, table::operation_table)))
        return 2;
    const table::OperationTable& t = table::operation_table;
    // Names are resolved before the first run, so an unknown one returns 2 with nothing run.
    // Duplicates stay: F followed by all runs row F twice.
    std::vector<int> rows;
    for (const std::string& name : line.tries) {
        if (name == "all") {
            for (int row = 0; row < t.count; ++row) rows.push_back(row);
            continue;
        }
        const int row = row_by_name(t, name, run_letters());
        if (row < 0) {
            std::fprintf(stderr, "tavelo-edit: --try %s: no such operation\n",
                         table::escaped(name).c_str());
            return 2;
        }
        rows.push_back(row);
    }
    console::install_signal_handlers();
    TryChoice choice;
    choice.time_limit = line.try_time;
    choice.headless = line.headless || dos::no_display();
    choice.stop = console::ending_signal_pending;
    // Answers are used up in order by the rows that ask. With one answer and two such rows, the
    // second is reported as not run and the list goes on.
    std::size_t answered = 0;
    bool all_ran = true;
    for (const int row : rows) {
        std::string parameters = field_text(t.parameters[static_cast<std::size_t>(row)].data());
        TryLine done;
        if (parameters.starts_with("?") && answered >= line.answers.size()) {
            done = {false, row_name(t, row) + ": asks " + shown(parameters.substr(1)) +
                               ": --answer TEXT gives it the answer"};
        } else {
            if (parameters.starts_with("?"))
                parameters =
                    console::screen_bytes(*console::console_state.glyphs, line.answers[answered++]);
            done = try_row(t, row, parameters, choice);
        }
        // A row that fails does not end the list; it only turns the final status from 0 to 1.
        all_ran &= done.ran;
        std::printf("%s\n", table::escaped(done.text).c_str());
        std::fflush(stdout);
        // Looked at after the line is out, so an interrupted run is still reported; SIGINT, signal
        // 2, gives 130.
        if (console::ending_signal_pending()) return 128 + console::noted_ending_signal();
    }
    return all_ran ? 0 : 1;
}

}  // namespace program
