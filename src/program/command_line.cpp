#include "program/command_line.h"

namespace program {

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    if (argc < 2) return line;
    const std::string_view first = argv[1];
    if (first == "--help") {
        line.request = Request::HELP;
    } else if (first == "--version") {
        line.request = Request::VERSION;
    } else if (first == "--check" || first == "--print") {
        line.request = first == "--check" ? Request::CHECK : Request::PRINT;
        if (argc > 2) line.table_argument = argv[2];
    } else if (first.size() > 1 && first[0] == '-') {
        line.request = Request::WRONG;
        line.wrong = first;
    } else {
        line.table_argument = first;
    }
    return line;
}

std::string usage_text() {
    return "Usage: tavelo-edit [TABLE-FILE]\n"
           "Edits the operation table of the Tavelo menu shell on an 80x25 screen.\n"
           "\n"
           "Without TABLE-FILE, tavelo.tbl in the current directory is used if it exists,\n"
           "otherwise tavelo.tbl in the directory that holds the program (Q creates it there).\n"
           "\n"
           "Command prompt: A add, C change, D delete, T title and colors,\n"
           "                Q save and quit, Esc quit without saving.\n"
           "Picker:         arrows, Tab, Home, End, PgUp, PgDn or the command letter;\n"
           "                Enter, Space or F10 chooses, Esc goes back.\n"
           "Forms:          F10 or Ctrl-A finishes, Esc abandons, Tab, Shift-Tab, Up, Down and\n"
           "                Enter move between fields, Ins switches insert mode.\n"
           "\n"
           "Options:\n"
           "  --check [TABLE-FILE]  list what the editor would change or lose in the table\n"
           "                        (exit 0 with nothing to say, 1 with findings, 2 unreadable)\n"
           "  --print [TABLE-FILE]  print the menu preview of the table and exit\n"
           "  --help                show this help and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "Exit status: 0 after Q or Esc; 1 when the terminal cannot be used;\n"
           "2 for an unknown option; 128 plus the signal number when ended from outside.\n";
}

}  // namespace program
