// What the command line asks for: a run on a table file, the help, the version, a look at a
// table, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/print_menu.h"

namespace program {

enum class Request { EDIT, HELP, VERSION, CHECK, PRINT, EXPORT, SCRIPT, TRY, WRONG };

// An edit from the command line, applied to each table in the order given.
struct ScriptEdit {
    enum Kind { ADD, ENSURE, DELETE, MOVE, SET, TITLE, COLORS, IMPORT } kind = ADD;
    std::string typed;   // the option as written: --add, --se
    std::string value;   // ROW, K, TEXT, FG,BG or FILE
    std::string second;  // --set: FIELD=VALUE; --move: the place of --to
    std::string at;      // --add, --ensure: --at N
    std::string after;   // or --after K
};

struct CommandLine {
    Request request = Request::EDIT;
    std::optional<std::string> table_argument;
    std::vector<std::string> operands;  // every table file named
    bool mouse = true;  // --no-mouse leaves the terminal's own mouse selection alone
    // --image IMAGE: the table is inside this disk image, at the table argument's path;
    // --partition N: in that partition of it (0: the first FAT file system).
    std::optional<std::string> image;
    int partition = 0;
    // --drive X=PATH (each), --dosbox CONF: the DOS drives the rows' programs are looked on.
    std::vector<std::string> drives;
    std::optional<std::string> dosbox;
    // SCRIPT: the edits in order, for every table named (operands); a diff before or instead of
    // the save, and Y to every question a save would ask.
    std::vector<ScriptEdit> edits;
    bool dry_run = false;
    bool diff = false;
    bool yes = false;
    PrintChoice print;  // --print --png or --svg, --scale
    // TRY: the rows (K, #N or all) run in DOSBox, each within try_time seconds, headless when
    // asked or when there is no display; the answers of ? rows in order.
    std::vector<std::string> tries;
    double try_time = 30;
    bool headless = false;
    std::vector<std::string> answers;
    int codepage = 0;   // --codepage N; 0 when not given
    std::string wrong;  // for WRONG: the problem, in one line
};

// GNU style: options anywhere before "--", which ends them; one table operand at most; "-"
// alone is a file name.
CommandLine read_command_line(int argc, char** argv);

std::string usage_text();

// The second line of every usage error.
constexpr std::string_view TRY_HELP = "Try 'tavelo-edit --help' for more information.";

}  // namespace program
