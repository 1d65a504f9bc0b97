// The DOS drives a table's rows run on: host folders, FAT disk images and ISO 9660 images,
// from --drive X=PATH and from a DOSBox configuration file's [autoexec] section, read as
// DOSBox reads it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct Drive {
    enum Kind { FOLDER, FAT_IMAGE, ISO_IMAGE } kind = FOLDER;
    std::string path;          // the host folder, or the image
    uint64_t offset = 0;       // a FAT image's file system, in bytes from its start
    bool from_dosbox = false;  // mounted by the DOSBox configuration's own [autoexec]
    bool image() const { return kind != FOLDER; }
};

struct DriveMap {
    std::map<char, Drive> drives;  // by upper-case letter
    // PATH as the [autoexec] section of a DOSBox configuration sets it, or empty.
    std::string autoexec_path;
    bool dosbox = false;  // the drives came (in part) from DOSBox, which has its own Z:
    // The code page a keyb line (or the [dos] keyboard layout) of the configuration sets; 0
    // for none.
    int codepage = 0;
    // The configuration's [autoexec] lines that only set up drives and the keyboard (mount,
    // imgmount, keyb), as written: what may run again when a row is tried.
    std::vector<std::string> setup_lines;
    std::string config;  // the DOSBox configuration file, when one was given
    // A mount of it names a relative folder, which DOSBox takes from the folder it starts in.
    bool relative_mounts = false;
};

// Where a table stands, as the store that holds it tells it.
struct TablePlace {
    std::string host_file;  // the table's file, or the disk image that holds it
    std::string inside;     // inside an image: the table's path there (/DIR/NAME); else empty
    uint64_t offset = 0;    // inside an image: where its FAT file system starts
};

// --drive X=PATH: PATH a folder, a FAT disk image or an ISO image; it wins over a drive of
// the same letter from DOSBox. False with why.
bool add_drive(DriveMap& map, std::string_view setting, std::string& reason);

// The drives of a DOSBox (DOSBox-X, Staging) configuration file: the [autoexec] section's
// mount and imgmount lines in any letter case (@, options before or after, X or X:), the
// first mount of a letter winning as in DOSBox, ~ expanded and a relative path taken from the
// current folder, as DOSBox takes it when started there. False with why when the file cannot
// be read or gives no drive that can be used.
bool add_dosbox_drives(DriveMap& map, const std::string& config, std::string& reason);

// The PATH a line of a batch file sets (PATH X;Y, PATH=X;Y, SET PATH=X;Y, a redirection
// after it dropped), %PATH% put in from before; false for any other line. SET PATH = X sets a
// variable named "PATH ", not PATH.
bool path_setting(std::string_view line, std::string& path);

// The code page a line of a batch file sets (KEYB GR,850, KEYB GR 850, MODE CON CP
// SELECT=850, CHCP 850), or 0.
int codepage_setting(std::string_view line);

// The largest configuration file read: DOSBox's are a few tens of kilobytes.
constexpr std::size_t MAX_CONFIG_BYTES = 1 << 20;

}  // namespace dos
