/*
 * Turns the arguments into a CommandLine, or into one whose request is WRONG with the problem as
 * text, and builds the help text. read_options splits the arguments by the rules in OPTIONS; take
 * then puts each option into the line or, where it only matters in combination, into Asked.
 * Combinations are judged after the last option, so most options may come in any order; --at,
 * --after and --to are the exception, as they attach to the edit before them. The request is set
 * last, once the conflicts are ruled out.
 */
#include "program/command_line.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "console/screen_picture.h"
#include "dos/code_pages.h"
#include "menu/commands.h"
#include "program/options.h"
#include "table/text.h"

namespace program {

namespace {

// These ids tie a rule in OPTIONS to its entry in EDIT_OPTIONS or its case in take; the code here
// compares them by name, so their order carries no meaning.
enum Option {
    HELP,
    VERSION,
    NO_MOUSE,
    CHECK,
    PRINT,
    IMAGE,
    PARTITION,
    DRIVE,
    DOSBOX,
    CODEPAGE,
    ADD,
    AT,
    AFTER,
    DELETE,
    MOVE,
    TO,
    SET,
    TITLE,
    COLORS,
    ENSURE,
    EXPORT,
    IMPORT,
    DRY_RUN,
    DIFF,
    YES,
    PNG,
    SVG,
    SCALE,
    TRY,
    TRY_TIME,
    HEADLESS,
    ANSWER,
};

// Each rule gives the long name, the short letter or 0 for none, whether a value follows, and the
// id. The extra true on set marks the option with two values, K and FIELD=VALUE.
constexpr auto OPTIONS = std::to_array<OptionRule>({
    {"help", 'h', false, HELP},
    {"version", 'V', false, VERSION},
    {"check", 0, false, CHECK},
    {"print", 0, false, PRINT},
    {"no-mouse", 0, false, NO_MOUSE},
    {"image", 0, true, IMAGE},
    {"partition", 0, true, PARTITION},
    {"drive", 0, true, DRIVE},
    {"dosbox", 0, true, DOSBOX},
    {"codepage", 0, true, CODEPAGE},
    {"add", 0, true, ADD},
    {"at", 0, true, AT},
    {"after", 0, true, AFTER},
    {"delete", 0, true, DELETE},
    {"move", 0, true, MOVE},
    {"to", 0, true, TO},
    {"set", 0, true, SET, true},
    {"title", 0, true, TITLE},
    {"colors", 0, true, COLORS},
    {"ensure", 0, true, ENSURE},
    {"export", 0, false, EXPORT},
    {"import", 0, true, IMPORT},
    {"dry-run", 0, false, DRY_RUN},
    {"diff", 0, false, DIFF},
    {"yes", 0, false, YES},
    {"png", 0, false, PNG},
    {"svg", 0, false, SVG},
    {"scale", 0, true, SCALE},
    {"try", 0, true, TRY},
    {"try-time", 0, true, TRY_TIME},
    {"headless", 0, false, HEADLESS},
    {"answer", 0, true, ANSWER},
});

// The edits' options, each with the kind of edit it is.
struct EditOption {
    int id;
    ScriptEdit::Kind kind;
};
// An option listed here becomes an entry in line.edits and never reaches the switch in take. A new
// option needs its rule in OPTIONS and either an entry here or a case there; with neither it would
// be accepted and do nothing.
constexpr auto EDIT_OPTIONS = std::to_array<EditOption>({
    {ADD, ScriptEdit::ADD},
    {ENSURE, ScriptEdit::ENSURE},
    {DELETE, ScriptEdit::DELETE},
    {MOVE, ScriptEdit::MOVE},
    {SET, ScriptEdit::SET},
    {TITLE, ScriptEdit::TITLE},
    {COLORS, ScriptEdit::COLORS},
    {IMPORT, ScriptEdit::IMPORT},
});

// Starts from a fresh CommandLine, so none of the settings taken before the problem reach the
// caller.
CommandLine wrong(std::string problem) {
    CommandLine line;
    line.request = Request::WRONG;
    line.wrong = std::move(problem);
    return line;
}

// A whole number from low to high.
bool whole_number_in(const std::string& text, long low, long high, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // An end that has not moved means no number was found, and a character left over refuses text
    // such as 12x. A number too big for long comes back as the largest long, which the range then
    // refuses. The number is untouched on failure, so the caller's default stays.
    if (end == text.c_str() || *end != '\0' || value < low || value > high) return false;
    number = static_cast<int>(value);
    return true;
}

// A partition number: 1 to 128.
bool partition_number(const std::string& text, int& number) {
    return whole_number_in(text, 1, 128, number);
}

// A DOS code page: one of those the editor knows (whether iconv has it is asked at its load).
bool code_page_number(const std::string& text, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The range is tested on the long, before the cast to int, so a huge value cannot shrink into
    // a known code page.
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 9999) return false;
    if (!dos::dos_code_page(static_cast<int>(value))) return false;
    number = static_cast<int>(value);
    return true;
}

// What the options ask for besides the line's own settings.
struct Asked {
    // Options that leave no other trace in the line, or whose value alone does not tell whether
    // they were typed. read_command_line needs them to judge combinations once all options are in.
    bool help = false, version = false, check = false, print = false, export_json = false;
    bool scale = false;
    bool try_time = false;
};

// --at, --after and --to belong to the edit before them.
bool take_place(const GivenOption& given, CommandLine& line) {
    const std::string shown = given.typed + " " + table::escaped(given.value);
    // Only edits are in this list, so other options may stand in between: in --add ROW --yes --at
    // 2 the place still belongs to the --add.
    ScriptEdit* last = line.edits.empty() ? nullptr : &line.edits.back();
    if (given.id == TO) {
        // An empty second means that no --to has come yet, so a repeated --to for the same move is
        // refused. An empty value passes here but leaves the move without a target, which
        // script_problem then reports.
        if (last == nullptr || last->kind != ScriptEdit::MOVE || !last->second.empty()) {
            line.wrong = shown + " follows no --move";
            return false;
        }
        last->second = given.value;
        return true;
    }
    const bool adds =
        last != nullptr && (last->kind == ScriptEdit::ADD || last->kind == ScriptEdit::ENSURE);
    // An added row takes one place at most: --add ROW --at 2 --after K is refused at --after,
    // because at is already filled.
    if (!adds || !last->at.empty() || !last->after.empty()) {
        line.wrong = shown + " follows no --add or --ensure";
        return false;
    }
    (given.id == AT ? last->at : last->after) = given.value;
    return true;
}

bool take_edit(const GivenOption& given, CommandLine& line) {
    for (const EditOption& edit : EDIT_OPTIONS) {
        if (edit.id != given.id) continue;
        line.edits.push_back({edit.kind, given.typed, given.value, given.second, {}, {}});
        return true;
    }
    return false;
}

// Takes one option into the line; false with the problem in it.
bool take(const GivenOption& given, CommandLine& line, Asked& asked) {
    // Edits are tried first; whatever is not in EDIT_OPTIONS goes on to the switch.
    if (take_edit(given, line)) return true;
    switch (given.id) {
        case HELP:
            asked.help = true;
            break;
        case VERSION:
            asked.version = true;
            break;
        case CHECK:
            asked.check = true;
            break;
        case PRINT:
            asked.print = true;
            break;
        case EXPORT:
            asked.export_json = true;
            break;
        case NO_MOUSE:
            line.mouse = false;
            break;
        case IMAGE:
            line.image = given.value;
            break;
        case DRIVE:
            line.drives.push_back(given.value);
            break;
        case DOSBOX:
            line.dosbox = given.value;
            break;
        case DRY_RUN:
            line.dry_run = true;
            break;
        case DIFF:
            line.diff = true;
            break;
        case YES:
            line.yes = true;
            break;
        case PNG:
        case SVG:
            // TEXT means that no picture was asked for yet. Repeating --png is harmless, while
            // --svg after --png finds the other kind set and is refused.
            if (line.print.as != PrintAs::TEXT &&
                line.print.as != (given.id == PNG ? PrintAs::PNG : PrintAs::SVG)) {
                line.wrong = "--png and --svg cannot be used together";
                return false;
            }
            line.print.as = given.id == PNG ? PrintAs::PNG : PrintAs::SVG;
            break;
        case TRY:
            line.tries.push_back(given.value);
            break;
        case TRY_TIME: {
            char* end = nullptr;
            line.try_time = std::strtod(given.value.c_str(), &end);
            // Fractions such as 0.5 are taken. The test is written as not greater than 0 because
            // strtod also reads nan, which would slip through a test for 0 or less; inf is stopped
            // by the upper limit.
            if (end == given.value.c_str() || *end != '\0' || !(line.try_time > 0) ||
                line.try_time > 86400) {
                line.wrong =
                    "invalid time '" + table::escaped(given.value) + "': seconds, more than 0";
                return false;
            }
            asked.try_time = true;
            break;
        }
        case HEADLESS:
            line.headless = true;
            break;
        case ANSWER:
            line.answers.push_back(given.value);
            break;
        case SCALE:
            if (!whole_number_in(given.value, 1, console::MAX_SCALE, line.print.scale)) {
                line.wrong = "invalid scale '" + table::escaped(given.value) + "': 1 to " +
                             std::to_string(console::MAX_SCALE);
                return false;
            }
            // Noted apart from the value, so that --scale without a picture can be refused even
            // when the number given equals the default.
            asked.scale = true;
            break;
        case AT:
        case AFTER:
        case TO:
            return take_place(given, line);
        case CODEPAGE:
            if (!code_page_number(given.value, line.codepage)) {
                line.wrong = "unknown code page '" + table::escaped(given.value) +
                             "': the known ones are " + dos::known_code_pages_text();
                return false;
            }
            break;
        case PARTITION:
            if (!partition_number(given.value, line.partition)) {
                line.wrong = "invalid partition number '" + table::escaped(given.value) + "'";
                return false;
            }
            break;
        default:
            break;
    }
    return true;
}

// What an edit run may not be combined with; empty when it is whole.
std::string script_problem(const CommandLine& line, const Asked& asked) {
    const bool edits = !line.edits.empty();
    // --check together with --print has been refused by the caller before this, so the one named
    // in the message is the only one given.
    if ((asked.check || asked.print) && (edits || asked.export_json))
        return std::string(asked.check ? "--check" : "--print") +
               " cannot be used with edits or --export";
    if (asked.export_json && edits) return "--export cannot be used with edits";
    // Waits until all options are in, because --to comes after its --move.
    for (const ScriptEdit& edit : line.edits) {
        if (edit.kind == ScriptEdit::MOVE && edit.second.empty())
            return edit.typed + " " + table::escaped(edit.value) + " needs --to N";
    }
    if (!edits && (line.dry_run || line.diff || line.yes)) {
        // When several of these were typed without an edit, the message names just the first in
        // this order.
        const std::string option = line.dry_run ? "--dry-run" : line.diff ? "--diff" : "--yes";
        return option + " needs an edit (--add, --set, --import, ...)";
    }
    if (line.dry_run && line.diff) return "--dry-run and --diff cannot be used together";
    // With --image the caller has already put in an empty operand for a path left out, so this
    // catches edits that name neither a file nor an image.
    if (edits && line.operands.empty()) return "edits need a table file (or --image IMAGE)";
    return {};
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    const ReadOptions read = read_options(OPTIONS, argc, argv);
    if (!read.wrong.empty()) return wrong(read.wrong);
    CommandLine line;
    line.operands = read.operands;
    Asked asked;
    // The order as typed matters here: take_place attaches to the last edit so far, and the edits
    // are kept in this order.
    for (const GivenOption& given : read.options) {
        if (!take(given, line, asked)) return wrong(line.wrong);
    }
    // Help and version pass over the checks of combinations below, but not over a bad value:
    // --help --scale 0 is still an error, since all options were taken first. With both asked for,
    // help wins.
    if (asked.help || asked.version) {
        line.request = asked.help ? Request::HELP : Request::VERSION;
        return line;
    }
    if (asked.check && asked.print) return wrong("--check and --print cannot be used together");
    const bool trying = !line.tries.empty();
    if (!trying && (asked.try_time || line.headless || !line.answers.empty()))
        return wrong(std::string(asked.try_time  ? "--try-time"
                                 : line.headless ? "--headless"
                                                 : "--answer") +
                     " needs --try");
    if (trying && (asked.check || asked.print || asked.export_json || !line.edits.empty()))
        return wrong("--try cannot be used with --check, --print, --export or edits");
    // Together with the next test this makes a chain: --scale needs a picture, and a picture needs
    // --print.
    if (asked.scale && line.print.as == PrintAs::TEXT) return wrong("--scale needs --png or --svg");
    if (line.print.as != PrintAs::TEXT && !asked.print)
        return wrong(std::string(line.print.as == PrintAs::SVG ? "--svg" : "--png") +
                     " needs --print");
    if (line.partition != 0 && !line.image) return wrong("--partition needs --image");
    // With --image the operand is the path inside it, which may be left out.
    const bool edits = !line.edits.empty();
    // The empty operand stands for the path left out and gives the edits one table to work on. It
    // must be added before script_problem, which refuses edits without an operand.
    if (edits && line.operands.empty() && line.image) line.operands.emplace_back("");
    if (const std::string problem = script_problem(line, asked); !problem.empty())
        return wrong(problem);
    // Several tables are allowed only for edits on plain files; with --image, or without edits, a
    // second operand is one too many.
    const bool many = edits && !line.image;
    if (line.operands.size() > 1 && !many)
        return wrong("one table file at most: '" + table::escaped(line.operands[1]) +
                     "' is one too many");
    // An empty operand leaves table_argument unset, so it looks the same as no operand at all.
    if (!line.operands.empty() && !line.operands.front().empty())
        line.table_argument = line.operands.front();
    // At most one of these applies, because the tests above refuse each pair of them; with none,
    // the request keeps its default.
    if (asked.check) line.request = Request::CHECK;
    if (asked.print) line.request = Request::PRINT;
    if (asked.export_json) line.request = Request::EXPORT;
    if (!line.tries.empty()) line.request = Request::TRY;
    if (edits) line.request = Request::SCRIPT;
    return line;
}

namespace {

constexpr std::size_t HELP_WIDTH = 78;
constexpr std::string_view PROMPT_LABEL = "Command prompt: ";

// The items after a label, comma-separated and wrapped under the first.
std::string wrapped_list(std::string_view label, const std::vector<std::string>& items) {
    // The label's length is also the indent of the following lines: Command prompt: with its blank
    // is 16 characters, so the items start in the 17th column on each line. An empty list gives
    // the label and a line end.
    std::string text(label);
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : ".");
        // Each item brings at least a comma or a full stop, so the text equals the label in length
        // only before the first item. That one gets no blank, as the label ends in its own, and it
        // never wraps, however long it is.
        const bool first = text.size() == label.size();
        // The 1 is the blank before the item, and the item's comma is part of its size. With 70
        // characters on the line, an item of 7 makes 78 and stays, while one of 8 makes 79 and
        // goes to the next line.
        if (!first && text.size() - line_start + 1 + item.size() > HELP_WIDTH) {
            text += '\n';
            // Set before the indent is added, so that the indent counts toward the width of the
            // new line.
            line_start = text.size();
            text.append(label.size(), ' ');
        } else if (!first) {
            text += ' ';
        }
        text += item;
    }
    return text + "\n";
}

std::string prompt_keys() {
    // The command texts come from the menu, so a change to them there shows up in the help without
    // an edit here; the two keys below are added by hand.
    std::vector<std::string> items = menu::command_summaries();
    items.insert(items.end(), {"Esc quit without saving (asks when there are changes)",
                               "F1 or ? the keys of the place you are in"});
    return wrapped_list(PROMPT_LABEL, items);
}

}  // namespace

// The numbers in this text are typed out, not taken from the constants: a change to
// console::MAX_SCALE, for example, also needs the 1 to 4 under --scale changed. The same holds for
// option names, which have to match OPTIONS. Lines from prompt_keys are wrapped by the code, while
// the rest are broken and indented by hand.
std::string usage_text() {
    return "Usage: tavelo-edit [OPTION]... [TABLE-FILE]\n"
           "       tavelo-edit [OPTION]... --image IMAGE [PATH-INSIDE]\n"
           "       tavelo-edit EDIT... [--dry-run | --diff] [--yes] TABLE-FILE...\n"
           "Edits the operation table of the Tavelo menu shell on an 80x25 screen.\n"
           "\n"
           "Without TABLE-FILE, tavelo.tbl in the current directory is used if it exists,\n"
           "otherwise tavelo.tbl in the directory that holds the program if it exists there;\n"
           "with neither, Q creates tavelo.tbl in the current directory.\n"
           "\n" +
           prompt_keys() +
           "Picker:         arrows, Tab, Home, End, PgUp, PgDn or the command letter;\n"
           "                Enter, Space or F10 chooses, Esc goes back. After M or F6 the\n"
           "                arrows, Home, End, PgUp and PgDn carry the chosen row (no wrap),\n"
           "                Enter leaves it there, Esc puts it back.\n"
           "Forms:          F10 or Ctrl-A finishes, Esc abandons (the Change form keeps\n"
           "                what it shows), Tab, Shift-Tab, Up, Down and Enter move between\n"
           "                fields, Ins switches insert mode, Ctrl-Y empties the field,\n"
           "                Ctrl-K deletes to its end, Ctrl-Left and Ctrl-Right go by word.\n"
           "Mouse:          click a command, a picker row or a field; the wheel moves the\n"
           "                picker's highlight. Ctrl-Z suspends the editor.\n"
           "\n"
           "Options:\n"
           "      --check     list what the editor would change or lose in the table\n"
           "                  (exit 0 with nothing to say, 1 with findings, 2 unreadable)\n"
           "      --print     print the menu preview of the table and exit\n"
           "      --png, --svg  with --print: the preview as a picture of the PC's screen\n"
           "                  (720x400, the VGA fonts and colors; PNG never to a terminal)\n"
           "      --scale N   with --png or --svg: each pixel N x N (1 to 4)\n"
           "      --no-mouse  leave the terminal's own mouse selection alone\n"
           "      --image IMAGE  the table is inside this FAT disk image (floppy or hard\n"
           "                  disk), read and written through mtools; PATH-INSIDE is its\n"
           "                  path there (\\ or /, any case), \\TAVELO.TBL by default\n"
           "      --partition N  with --image: the table is in partition N of the image\n"
           "                  (by default the first FAT partition)\n"
           "      --drive X=PATH  DOS drive X is the host folder or FAT disk image PATH:\n"
           "                  --check and the editor then say which rows' programs will\n"
           "                  not be found (repeatable; wins over --dosbox)\n"
           "      --dosbox CONF  the drives of a DOSBox configuration file's [autoexec]\n"
           "                  section (mount and imgmount)\n"
           "      --codepage N  the table's text is in DOS code page N (850, 866, ...): the\n"
           "                  screen shows its letters, the fields take them, and letter\n"
           "                  case follows it; a keyb line of --dosbox or the AUTOEXEC.BAT\n"
           "                  of drive C: sets it too (437 when none does)\n"
           "\n"
           "Editing without a terminal, each TABLE-FILE named (K: a command letter, the\n"
           "first row with it, or #N, the Nth row; ROW: K,P,Description,D,\\PATH,PROG,args):\n"
           "      --add ROW [--at N | --after K]   add the row (at the end by default)\n"
           "      --ensure ROW  the row of ROW's letter becomes ROW (added if there is none)\n"
           "      --delete K, --move K --to N, --set K FIELD=VALUE (description, drive,\n"
           "                  path, program, parameters, key, pause=Y or pause=N)\n"
           "      --title TEXT, --colors FG,BG\n"
           "      --export    print the table as JSON;  --import FILE  make the table the\n"
           "                  JSON of FILE (- for standard input)\n"
           "      --dry-run   print the change as a unified diff and write nothing\n"
           "      --diff      print the same diff, then save\n"
           "      --yes       save where the editor would ask first (read-only, hidden\n"
           "                  lines, an image in use, a damaged file system)\n"
           "                  Each table gets one line: FILE: saved (N changes) or\n"
           "                  FILE: unchanged; a run waits for another one on the table.\n"
           "\n"
           "Trying rows in DOSBox (their programs run, on the real folders of the drives):\n"
           "      --try K     run row K (a command letter, #N, or all; repeatable) in\n"
           "                  DOSBox as the menu shell would; one line each, exit 0 when\n"
           "                  every one ran and ended in time, whatever its errorlevel\n"
           "      --try-time S  seconds a row may run (30)\n"
           "      --headless  no DOSBox window (so too when there is no display)\n"
           "      --answer TEXT  the answer of a row whose parameters ask (?), in order\n"
           "  -h, --help      show this help and exit\n"
           "  -V, --version   show the version and exit\n"
           "      --          end of the options: what follows is the table file\n"
           "\n"
           "Exit status: 0 after Q or Esc, for --check without findings, and for edits\n"
           "saved or with nothing to change; 1 when the terminal cannot be used, --check\n"
           "has findings, or an edited table was refused or not saved; 2 for a usage error\n"
           "(a value no form would take among them) or a table that cannot be read by\n"
           "--check, --print or --export; 128 plus the signal number when a signal ended\n"
           "the run.\n";
}

}  // namespace program
