/*
 * Turns argv into a CommandLine and builds the help text. read_command_line lets getopt_long walk
 * the options and notes what they ask for; rules between options are checked after the walk, so
 * their order does not matter. A problem ends the reading with a new CommandLine from wrong, which
 * drops what was read before it. getopt's global variables carry the position and the refused
 * option, so refused_option has to run right after the failed call. usage_text sets the list of
 * menu commands into otherwise fixed text.
 */
#include "program/command_line.h"

#include <getopt.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "menu/commands.h"

namespace program {

namespace {

// Values from 256 up cannot be mistaken for the characters getopt_long returns, such as h, V or
// the question mark of an error.
enum LongOnly { NO_MOUSE = 256, CHECK, PRINT, IMAGE, PARTITION, DRIVE, DOSBOX };

// With a null flag pointer getopt_long returns the entry's last member. The entry of nulls ends
// the table for it, and known_long_option has to step over that entry.
constexpr auto OPTIONS = std::to_array<option>({
    {"help", no_argument, nullptr, 'h'},
    {"image", required_argument, nullptr, IMAGE},
    {"partition", required_argument, nullptr, PARTITION},
    {"drive", required_argument, nullptr, DRIVE},
    {"dosbox", required_argument, nullptr, DOSBOX},
    {"version", no_argument, nullptr, 'V'},
    {"check", no_argument, nullptr, CHECK},
    {"print", no_argument, nullptr, PRINT},
    {"no-mouse", no_argument, nullptr, NO_MOUSE},
    {nullptr, 0, nullptr, 0},
});

CommandLine wrong(std::string problem) {
    CommandLine line;
    line.request = Request::WRONG;
    line.wrong = std::move(problem);
    return line;
}

bool known_long_option(std::string_view name) {
    for (const option& known : OPTIONS) {
        if (known.name != nullptr && name == known.name) return true;
    }
    return false;
}

// A partition number: 1 to 128.
bool partition_number(const char* text, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses text without digits, trailing characters as in 12x, and 0, which stays free to mean
    // that no partition was given. A number too large for long comes back from strtol as LONG_MAX
    // and fails the range test. number is left alone on failure.
    if (end == text || *end != '\0' || value < 1 || value > 128) return false;
    number = static_cast<int>(value);
    return true;
}

// Works out the reason from the word getopt_long stopped at. In --check=1 the name before the
// equals sign is a known option, so the argument is what was refused; a known name without an
// equals sign, as in a final --image, lacks its argument. For a refused short option optopt holds
// the letter, and for an unknown long name it is 0.
std::string refused_option(char** argv) {
    const std::string_view word = argv[optind - 1];
    const std::size_t equals = word.find('=');
    if (word.starts_with("--") && equals != std::string_view::npos &&
        known_long_option(word.substr(2, equals - 2))) {
        return "option '" + std::string(word.substr(0, equals)) + "' doesn't allow an argument";
    }
    if (word.starts_with("--") && equals == std::string_view::npos &&
        known_long_option(word.substr(2))) {
        return "option '" + std::string(word) + "' requires an argument";
    }
    if (optopt != 0) return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
    return "unrecognized option '" + std::string(word) + "'";
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    bool help = false, version = false, check = false, print = false;
    opterr = 0;  // the messages are this program's own
    optind = 0;  // from the start, each time it is called
    for (;;) {
        const int got = getopt_long(argc, argv, "hV", OPTIONS.data(), nullptr);
        if (got == -1) break;
        switch (got) {
            case 'h':
                help = true;
                break;
            case 'V':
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
                line.image = optarg;
                break;
            case DRIVE:
                // Repeated drives add up in the order given, while a second --image or --dosbox
                // replaces the first.
                line.drives.emplace_back(optarg);
                break;
            case DOSBOX:
                line.dosbox = optarg;
                break;
            case PARTITION:
                if (!partition_number(optarg, line.partition)) {
                    return wrong(std::string("invalid partition number '") + optarg + "'");
                }
                break;
            default:
                return wrong(refused_option(argv));
        }
    }
    // Help wins over version, and both win over the checks below: --help --check --print shows the
    // help. A refused option has already returned from the loop, so it is reported even beside
    // --help.
    if (help || version) {
        line.request = help ? Request::HELP : Request::VERSION;
        return line;
    }
    if (check && print) return wrong("--check and --print cannot be used together");
    if (line.partition != 0 && !line.image) return wrong("--partition needs --image");
    // getopt_long has left the operands from argv[optind] on, so the one after it is the first too
    // many: a.tbl b.tbl names b.tbl.
    if (argc - optind > 1)
        return wrong(std::string("one table file at most: '") + argv[optind + 1] +
                     "' is one too many");
    // A view into argv, not a copy, so argv has to outlive the result.
    if (optind < argc) line.table_argument = argv[optind];
    if (check) line.request = Request::CHECK;
    if (print) line.request = Request::PRINT;
    return line;
}

namespace {

constexpr std::size_t HELP_WIDTH = 78;
// Its 16 characters are also the indent of the wrapped lines, matching the column of the other
// labels in usage_text.
constexpr std::string_view PROMPT_LABEL = "Command prompt: ";

// The items after a label, comma-separated and wrapped under the first.
std::string wrapped_list(std::string_view label, const std::vector<std::string>& items) {
    std::string text(label);
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : ".");
        const bool first = text.size() == label.size();
        // The line so far, a blank and the item with its comma have to fit: after 70 characters an
        // item of 7 makes 78 and stays, one of 8 makes 79 and moves down. The first item skips
        // this test, so the label does not stand alone.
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

// Esc and F1 are added by hand after the menu's own summaries, so a change to either key has to be
// made here. The closing full stop lands on the F1 item.
std::string prompt_keys() {
    std::vector<std::string> items = menu::command_summaries();
    items.insert(items.end(), {"Esc quit without saving (asks when there are changes)",
                               "F1 or ? the keys of the place you are in"});
    return wrapped_list(PROMPT_LABEL, items);
}

}  // namespace

// The fixed lines are broken by hand, without wrapped_list; prompt_keys brings its own line end.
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
