// mtools run as a child: an argument vector and never a shell, standard input from the bytes
// given (or /dev/null), a session of its own with no controlling terminal, so that none of its
// questions can reach the screen. A run can be stopped between its reads: the child's whole
// session is killed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct MtoolsRun {
    bool ran = false;      // the program could be started
    bool stopped = false;  // killed because the run is to end
    int status = -1;       // its exit status
    std::string output;    // standard output
    std::string errors;    // standard error, the reason of a failure
    bool ok() const { return ran && !stopped && status == 0; }
};

struct MtoolsJob {
    std::vector<std::string> argv;  // mcopy, mren, mdel, mdir, mattrib and their arguments
    std::string_view input = {};    // standard input; /dev/null when empty
    bool short_names = false;       // a new name gets no long name entry
};

// How every mtools program of a run is started: the code page of short names (0: mtools'
// own default), and what says that the run is to end (nullptr: nothing stops it).
struct MtoolsSettings {
    int codepage = 0;
    bool (*stop)() = nullptr;
};

// Runs the jobs at the same time (only jobs that read the image, or one alone); their runs
// in the same order.
std::vector<MtoolsRun> run_mtools(std::span<const MtoolsJob> jobs, const MtoolsSettings& settings);
MtoolsRun run_mtools(const MtoolsJob& job, const MtoolsSettings& settings);

// How mtools is given a FAT file system inside an image: IMAGE, or IMAGE@@OFFSET for one that
// starts offset bytes in (a partition).
std::string mtools_image(const std::string& image, uint64_t offset);

// The names of the entries an `mdir -b` listing of one folder gives, as the folder holds them.
std::vector<std::string> listed_names(std::string_view listing);

// One line for a failed run: its standard error, or what kept it from running.
std::string mtools_failure(const MtoolsRun& run);

// A path mtools would read otherwise than as written: its wildcards (* ?) and its
// drive-letter colon; empty when it has none, else the character.
std::string_view special_to_mtools(std::string_view path);

constexpr std::string_view NEEDS_MTOOLS = "a disk image needs mtools (Debian package mtools)";

}  // namespace dos
