// mtools run as a child: an argument vector and never a shell, standard input from the bytes
// given (or /dev/null), a session of its own with no controlling terminal, so that none of its
// questions can reach the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table {

struct MtoolsRun {
    bool ran = false;    // the program could be started
    int status = -1;     // its exit status
    std::string output;  // standard output
    std::string errors;  // standard error, the reason of a failure
};

// Runs an mtools program (mcopy, mren, mdel, mdir) with these arguments; with short_names a
// new name gets no long name entry.
MtoolsRun run_mtools(const std::vector<std::string>& argv, std::string_view input = {},
                     bool short_names = false);

// Runs several programs that only read the image at the same time, each as run_mtools does
// with no input; their runs in the same order.
std::vector<MtoolsRun> run_mtools_together(const std::vector<std::vector<std::string>>& argvs);

// How mtools is given a FAT file system inside an image: IMAGE, or IMAGE@@OFFSET for one that
// starts offset bytes in (a partition).
std::string mtools_image(const std::string& image, uint64_t offset);

// The names of the entries an `mdir -b` listing of one folder gives, as the folder holds them.
std::vector<std::string> listed_names(std::string_view listing);

// One line for a failed run: its standard error, or what kept it from running.
std::string mtools_failure(const MtoolsRun& run);

constexpr std::string_view NEEDS_MTOOLS = "a disk image needs mtools (Debian package mtools)";

}  // namespace table
