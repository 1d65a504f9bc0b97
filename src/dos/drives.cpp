/*
 * Works out which DOS drives stand for which host folders and images, from X=PATH settings and
 * from a DOSBox configuration. add_dosbox_drives reads the file, follows its sections and hands
 * each [autoexec] line to take_autoexec_line, which parses mounts with mount_line and checks the
 * host side with drive_at. add_drive goes through drive_at as well, so both sources accept the
 * same kinds of drive. The map is filled as lines are read, so it may have changed even when
 * add_dosbox_drives returns false. PATH and code page lines have parsers of their own, which leave
 * other lines alone.
 */
#include "dos/drives.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/batch_lines.h"
#include "dos/fat_media.h"
#include "dos/names.h"

namespace dos {

namespace {

// mount and imgmount options that take a value: the value is no drive letter or path.
constexpr auto VALUE_OPTIONS = std::to_array<std::string_view>(
    {"-T", "-FREESIZE", "-LABEL", "-SIZE", "-FS", "-USECD", "-IDE", "-EL", "-IMG"});

bool is_iso(const std::vector<std::string>& options) {
    // Looks at neighbouring pairs, so "-t iso" counts wherever it stands among the options. i + 1
    // < size() also holds for an empty list, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
        const std::string option = upper_case(options[i]);
        const std::string value = upper_case(options[i + 1]);
        if (option == "-T" && (value == "ISO" || value == "CDROM")) return true;
        if (option == "-FS" && value == "ISO") return true;
    }
    return false;
}

// The drive at path: a folder, a FAT image or (iso) an ISO image; false with why.
bool drive_at(char letter, const std::string& path, bool iso, Drive& drive, std::string& reason) {
    const std::string name = std::string(1, letter) + ":";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Kept at once, since building the text below may change errno.
        const int error = errno;
        reason = "drive " + name + " " + path +
                 (error == ENOENT ? " does not exist" : std::string(": ") + std::strerror(error));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        drive = Drive{Drive::FOLDER, path, 0};
        return true;
    }
    if (!readable_as_image(path, reason)) {
        reason = "drive " + name + " " + reason;
        return false;
    }
    // Taken at the caller's word: an ISO image is not searched for a FAT volume, as it would have
    // none to find.
    if (iso) {
        drive = Drive{Drive::ISO_IMAGE, path, 0};
        return true;
    }
    const FatVolume volume = find_fat_volume(path, 0);
    if (!volume.found) {
        reason = "drive " + name + " " + volume.reason;
        return false;
    }
    // The offset is where the FAT volume starts in the image; folders and ISO images have 0.
    drive = Drive{Drive::FAT_IMAGE, path, volume.offset};
    return true;
}

// "c" and "C:" both give C; anything longer, such as "C:\", or not a letter gives 0, which callers
// take as no drive.
char drive_letter(std::string_view word) {
    if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
    if (word.size() != 1) return 0;
    const char letter = upper(word[0]);
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

// ~ expanded; a relative path taken from the current folder, as DOSBox takes it from the
// folder it is started in.
std::string host_path(std::string path) {
    // Only the user's own ~ is expanded: "~/dos" keeps its slash through substr(1), while
    // "~name/dos" is treated as a relative path.
    if (path == "~" || path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        path = std::string(home != nullptr ? home : "") + path.substr(1);
    }
    if (path.starts_with("/")) return path;
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    // In /srv/dos, "games" becomes /srv/dos/games and "." the folder itself. If the current folder
    // cannot be told, the path stays relative.
    return path == "." ? std::string(here) : std::string(here) + "/" + path;
}

// A mount or imgmount line: the letter and the host path, options wherever they stand.
struct MountLine {
    char letter = 0;
    std::string path;
    bool iso = false;
    bool unmount = false;
    bool relative = false;  // the configuration named the folder relative to where DOSBox starts
};

// Sorts the words after the command into options and positional ones, of which the first is the
// letter and the second the path.
bool mount_line(const std::vector<std::string>& words, MountLine& mount) {
    std::vector<std::string> positional, options;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string word = upper_case(words[i]);
        if (!words[i].empty() && words[i][0] == '-') {
            if (word == "-U") mount.unmount = true;
            options.push_back(words[i]);
            bool takes_value = false;
            for (std::string_view option : VALUE_OPTIONS) takes_value |= word == option;
            // The value goes along with its option. In "mount -t cdrom d /media/cd", "cdrom" would
            // otherwise be the first positional word, no drive letter, and the line would be
            // refused.
            if (takes_value && i + 1 < words.size()) options.push_back(words[++i]);
            continue;
        }
        positional.push_back(words[i]);
    }
    if (positional.empty()) return false;
    mount.letter = drive_letter(positional[0]);
    if (mount.letter == 0) return false;
    if (positional.size() > 1) {
        // Judged on the path as written, since host_path makes it absolute.
        mount.relative = !positional[1].starts_with("/") && !positional[1].starts_with("~");
        mount.path = host_path(positional[1]);
    }
    mount.iso = is_iso(options);
    // An unmount needs only its letter; a mount without a path sets up nothing and is no mount
    // line here.
    return mount.unmount || !mount.path.empty();
}

// The file whole, up to the bound, refusing what is no regular file.
bool read_config(const std::string& config, std::string& text, std::string& reason) {
    // O_NONBLOCK keeps the open from hanging on a pipe nobody writes to, and O_NOCTTY keeps a
    // terminal from becoming the editor's own. The kind and size are then asked of the open file,
    // so they belong to what is read.
    const int fd = ::open(config.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = "cannot read " + config + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && S_ISDIR(info.st_mode)) {
        reason = config + " is a directory, not a DOSBox configuration file";
        ok = false;
    } else if (ok && !S_ISREG(info.st_mode)) {
        reason = config + " is not a regular file";
        ok = false;
    } else if (ok && static_cast<std::size_t>(info.st_size) > MAX_CONFIG_BYTES) {
        reason = config + " is larger than a DOSBox configuration file (" +
                 std::to_string(MAX_CONFIG_BYTES >> 20) + " MB at most)";
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal before it got anything is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = "cannot read " + config + ": " + std::strerror(errno);
            ok = false;
        }
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked again here because the file may grow after fstat; text passes the bound by one
        // buffer at most.
        if (text.size() > MAX_CONFIG_BYTES) {
            reason = config + " is larger than a DOSBox configuration file";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// The [dos] section's keyboard layout with a code page of its own: "gr 850", "gr,850".
int layout_codepage(std::string_view setting) {
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) return 0;
    const std::string key = upper_case(trimmed(setting.substr(0, equals)));
    if (key != "KEYBOARDLAYOUT") return 0;
    // Put as a KEYB line so that one parser serves both: "keyboardlayout=gr 850" becomes "KEYB gr
    // 850" and gives 850, while "keyboardlayout=auto" gives 0.
    return codepage_setting("KEYB " + std::string(setting.substr(equals + 1)));
}

// What reading [autoexec] gathers. map is the caller's own, changed directly; problems holds why
// mounts failed, and mapped counts the drives that were added.
struct ConfigReading {
    DriveMap& map;
    std::vector<std::string> problems;
    int mounts = 0;
    int mapped = 0;
};

void take_autoexec_line(ConfigReading& reading, const std::string& text) {
    // Tried on each line, whatever its command; one that sets no PATH leaves autoexec_path as it
    // was.
    path_setting(text, reading.map.autoexec_path);
    const std::vector<std::string> words = words_of(text);
    if (words.empty()) return;
    std::string command = upper_case(words[0]);
    if (command.starts_with("@")) command.erase(0, 1);
    if (command == "KEYB") {
        reading.map.setup_lines.push_back(text);
        // A KEYB line that names no code page leaves the one set earlier.
        if (const int codepage = codepage_setting(text); codepage != 0)
            reading.map.codepage = codepage;
        return;
    }
    if (command != "MOUNT" && command != "IMGMOUNT") return;
    MountLine mount;
    if (!mount_line(words, mount)) return;
    // Kept in the order of the file, unmounts included, and before the drive is checked, so a
    // mount that fails below is in the list as well.
    reading.map.setup_lines.push_back(text);
    if (mount.unmount) {
        // Frees the letter, so that a later mount line can take it.
        reading.map.drives.erase(mount.letter);
        return;
    }
    ++reading.mounts;
    if (reading.map.drives.contains(mount.letter)) return;  // DOSBox refuses a second mount
    if (mount.relative) reading.map.relative_mounts = true;
    Drive drive;
    std::string problem;
    // A failed mount leaves its letter free for a later line, and the reading goes on.
    if (!drive_at(mount.letter, mount.path, mount.iso, drive, problem)) {
        reading.problems.push_back(problem);
        return;
    }
    // Tells the code that writes the configuration for a try that DOSBox mounts this drive from
    // the user's own lines.
    drive.from_dosbox = true;
    reading.map.drives[mount.letter] = drive;
    ++reading.mapped;
}

}  // namespace

bool add_drive(DriveMap& map, std::string_view setting, std::string& reason) {
    // At least three characters, so that something stands after the equals sign: "C=" is refused.
    if (setting.size() < 3 || setting[1] != '=') {
        reason = "a drive is X=PATH: " + std::string(setting);
        return false;
    }
    const char letter = drive_letter(setting.substr(0, 1));
    if (letter == 0) {
        reason = "not a drive letter: " + std::string(setting.substr(0, 1));
        return false;
    }
    const std::string path(setting.substr(2));
    // There is no -t option here to tell an ISO image, so the name's ending decides, in either
    // case.
    const bool iso = upper_case(path).ends_with(".ISO");
    Drive drive;
    if (!drive_at(letter, path, iso, drive, reason)) return false;
    // Replaces a drive already under this letter, where a DOSBox mount line would give way to it.
    map.drives[letter] = drive;
    return true;
}

bool add_dosbox_drives(DriveMap& map, const std::string& config, std::string& reason) {
    std::string text;
    if (!read_config(config, text, reason)) return false;
    // Set as soon as the file has been read, whether or not it turns out to mount a drive.
    map.dosbox = true;
    map.config = config;
    ConfigReading reading{map, {}, 0, 0};
    std::string section;
    for (const std::string& line : batch_lines(text)) {
        const std::string stripped = trimmed(line);
        if (stripped.starts_with("[")) {
            section = upper_case(stripped);
            continue;
        }
        // Blank lines and comments are passed over in every section, so [autoexec] comments never
        // reach take_autoexec_line.
        if (stripped.empty() || stripped[0] == '#' || stripped[0] == '%') continue;
        if (section == "[DOS]") {
            if (const int codepage = layout_codepage(stripped); codepage != 0)
                map.codepage = codepage;
            continue;
        }
        if (section == "[AUTOEXEC]") take_autoexec_line(reading, stripped);
    }
    // One usable drive is enough, and the problems of the others are then not reported. With none,
    // the first problem is the reason.
    if (reading.mapped > 0) return true;
    if (!reading.problems.empty()) {
        reason = config + ": " + reading.problems.front();
    } else {
        reason = config + " mounts no drive: its [autoexec] section has no mount or imgmount line";
    }
    return false;
}

bool path_setting(std::string_view line, std::string& path) {
    std::string text = trimmed(without_redirection(line));
    if (text.starts_with("@")) text.erase(0, 1);
    // Positions found in head are used on text, so both must have the same length; text keeps the
    // case as written.
    const std::string head = upper_case(text);
    std::size_t at = 0;
    if (head.starts_with("SET ")) {
        at = head.find_first_not_of(' ', 4);
        // SET PATH = X names a variable "PATH ", which is not PATH.
        if (at == std::string::npos || head.compare(at, 5, "PATH=") != 0) return false;
        at += 5;
    } else if (head.compare(0, 4, "PATH") == 0) {
        at = 4;
        // PATH has to end here: "PATHEXT=X" is another name and is refused.
        if (at < head.size() && head[at] != ' ' && head[at] != '=' && head[at] != ';') return false;
        if (at == head.size()) return false;  // PATH alone shows the PATH
        while (at < head.size() && (head[at] == ' ' || head[at] == '=')) ++at;
    } else {
        return false;
    }
    std::string value = trimmed(text.substr(at));
    const std::size_t previous = upper_case(value).find("%PATH%");
    // The earlier value goes in place of %PATH%, six characters long: with C:\DOS set,
    // "PATH=%PATH%;C:\UTIL" gives C:\DOS;C:\UTIL. Only the first one is replaced.
    if (previous != std::string::npos) value.replace(previous, 6, path);
    // A lone semicolon is DOS's way to clear the PATH, so it is stored as empty.
    path = value == ";" ? std::string() : value;
    return true;
}

int codepage_setting(std::string_view line) {
    std::string text = upper_case(trimmed(without_redirection(line)));
    if (text.starts_with("@")) text.erase(0, 1);
    // DOS separates parameters by commas and equals signs as well as blanks: "KEYB GR,850" and
    // "MODE CON CP SELECT=850" fall into words like the others.
    for (char& c : text) {
        if (c == ',' || c == '=') c = ' ';
    }
    const std::vector<std::string> words = words_of(text);
    auto number = [](const std::string& word) {
        // At most four digits, so atoi cannot overflow; a word with anything but digits gives 0,
        // which means no code page. Whether the number is a known code page is not checked.
        if (word.empty() || word.size() > 4) return 0;
        for (const char c : word) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        }
        return std::atoi(word.c_str());
    };
    // The number's place depends on the command: "CHCP 850" has it second, "KEYB GR 850" third,
    // "MODE CON CP SELECT 850" fifth. Other lines, MODE CON CP PREPARE among them, give 0.
    if (words.size() >= 2 && words[0] == "CHCP") return number(words[1]);
    if (words.size() >= 3 && words[0] == "KEYB") return number(words[2]);
    if (words.size() >= 5 && words[0] == "MODE" && words[1] == "CON" && words[2] == "CP" &&
        words[3] == "SELECT") {
        return number(words[4]);
    }
    return 0;
}

}  // namespace dos
