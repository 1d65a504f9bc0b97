// The DOS drives a table's rows run on: host folders and FAT disk images, from --drive X=PATH
// and from a DOSBox configuration file's [autoexec] section.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace program {

struct Drive {
    std::string path;  // the host folder, or the disk image
    bool image = false;
    uint64_t offset = 0;  // an image's FAT file system, in bytes from its start
};

struct DriveMap {
    std::map<char, Drive> drives;  // by upper-case letter
    // PATH as the [autoexec] section of a DOSBox configuration sets it, or empty.
    std::string autoexec_path;
    bool dosbox = false;  // the drives came (in part) from DOSBox, which has its own Z:
};

// --drive X=PATH: PATH a folder, or a FAT disk image. False with why.
bool add_drive(DriveMap& map, std::string_view setting, std::string& reason);

// The drives of a DOSBox (DOSBox-X, Staging) configuration file: the [autoexec] section's
// mount and imgmount lines in any letter case, ~ expanded, a relative path from the file's
// folder; later lines win. False with why when the file cannot be read.
bool add_dosbox_drives(DriveMap& map, const std::string& config, std::string& reason);

// The PATH a line of a batch file sets (PATH X;Y, PATH=X;Y, SET PATH=X;Y), %PATH% put in
// from before; false for any other line.
bool path_setting(std::string_view line, std::string& path);

}  // namespace program
