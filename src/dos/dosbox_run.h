// Trying a row in DOSBox as the menu shell would run it: its drive, CD to its path, the program
// with its parameters, the pause after it. DOSBox is a child started with an argument vector
// (never a shell) and a configuration of the editor's own whose [autoexec] mounts the drives and
// CALLs a batch file on a scratch drive, which writes the program's errorlevel there; never with
// the editor's terminal; within a time limit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dos/drives.h"

namespace dos {

struct TryRow {
    char drive = 0;           // the drive it runs on: the row's, or the table's own
    std::string path;         // \DIR\SUB to CD to; empty: the drive's current folder
    std::string program;      // as the row names it: NAME.EXT, or NAME
    std::string parameters;   // the parameter line, in the table's bytes
    bool pause = false;       // wait for a key after it, as the shell does
    std::string search_path;  // PATH as DOS would have it, for a program found there
};

struct TrySetting {
    const DriveMap* map = nullptr;
    // The disk image that holds the table: run from a copy, under the letter of the drive that
    // is it (DOSBox writes into an image it mounts).
    std::string table_image;
    double time_limit = 30;
    bool headless = false;       // no display: SDL_VIDEODRIVER=dummy, and no pause waited for
    std::function<bool()> stop;  // asked while DOSBox runs: true ends it at once
};

struct TryResult {
    enum Kind { ENDED, STOPPED, TIMED_OUT, FAILED } kind = FAILED;
    int errorlevel = -1;
    double seconds = 0;
    std::string reason;  // for FAILED: why it could not start or end
};

TryResult try_in_dosbox(const TryRow& row, const TrySetting& setting);

// Whether DOSBox has no display to draw on here: then it must run headless, or it draws into
// the terminal it was started from.
bool no_display();

// The DOSBox program on PATH, or empty.
std::string dosbox_program();

}  // namespace dos
