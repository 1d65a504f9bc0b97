#include "program/command_line.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "dos/code_pages.h"
#include "menu/commands.h"
#include "program/options.h"
#include "table/text.h"

namespace program {

namespace {

enum Option { HELP, VERSION, NO_MOUSE, CHECK, PRINT, IMAGE, PARTITION, DRIVE, DOSBOX, CODEPAGE };

constexpr auto OPTIONS = std::to_array<OptionSpec>({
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
});

CommandLine wrong(std::string problem) {
    CommandLine line;
    line.request = Request::WRONG;
    line.wrong = std::move(problem);
    return line;
}

// A partition number: 1 to 128.
bool partition_number(const std::string& text, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 128) return false;
    number = static_cast<int>(value);
    return true;
}

// A DOS code page that iconv knows here.
bool code_page_number(const std::string& text, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 9999) return false;
    if (!dos::dos_code_page(static_cast<int>(value))) return false;
    number = static_cast<int>(value);
    return true;
}

// Takes one option into the line; false with the problem in it.
bool take(const GivenOption& given, CommandLine& line, bool& help, bool& version, bool& check,
          bool& print) {
    switch (given.id) {
        case HELP:
            help = true;
            break;
        case VERSION:
            version = true;
            break;
        case CHECK:
            check = true;
            break;
        case PRINT:
            print = true;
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

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    const ReadOptions read = read_options(OPTIONS, argc, argv);
    if (!read.wrong.empty()) return wrong(read.wrong);
    CommandLine line;
    line.operands = read.operands;
    bool help = false, version = false, check = false, print = false;
    for (const GivenOption& given : read.options) {
        if (!take(given, line, help, version, check, print)) return wrong(line.wrong);
    }
    if (help || version) {
        line.request = help ? Request::HELP : Request::VERSION;
        return line;
    }
    if (check && print) return wrong("--check and --print cannot be used together");
    if (line.partition != 0 && !line.image) return wrong("--partition needs --image");
    if (line.operands.size() > 1)
        return wrong("one table file at most: '" + table::escaped(line.operands[1]) +
                     "' is one too many");
    if (!line.operands.empty()) line.table_argument = line.operands.front();
    if (check) line.request = Request::CHECK;
    if (print) line.request = Request::PRINT;
    return line;
}

namespace {

constexpr std::size_t HELP_WIDTH = 78;
constexpr std::string_view PROMPT_LABEL = "Command prompt: ";

// The items after a label, comma-separated and wrapped under the first.
std::string wrapped_list(std::string_view label, const std::vector<std::string>& items) {
    std::string text(label);
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : ".");
        const bool first = text.size() == label.size();
        if (!first && text.size() - line_start + 1 + item.size() > HELP_WIDTH) {
            text += '\n';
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
    std::vector<std::string> items = menu::command_summaries();
    items.insert(items.end(), {"Esc quit without saving (asks when there are changes)",
                               "F1 or ? the keys of the place you are in"});
    return wrapped_list(PROMPT_LABEL, items);
}

}  // namespace

std::string usage_text() {
    return "Usage: tavelo-edit [OPTION]... [TABLE-FILE]\n"
           "       tavelo-edit [OPTION]... --image IMAGE [PATH-INSIDE]\n"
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
           "  -h, --help      show this help and exit\n"
           "  -V, --version   show the version and exit\n"
           "      --          end of the options: what follows is the table file\n"
           "\n"
           "Exit status: 0 after Q or Esc, and for --check without findings; 1 when the\n"
           "terminal cannot be used, or --check has findings; 2 for a usage error or a\n"
           "table that cannot be read by --check or --print; 128 plus the signal number\n"
           "when a signal ended the run.\n";
}

}  // namespace program
