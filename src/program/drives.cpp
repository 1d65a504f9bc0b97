/*
 * Builds the map of DOS drives from X=PATH settings and from the mount lines of a DOSBox
 * configuration. Both ways end in set_drive, which replaces an earlier entry for the same letter,
 * so the drive added last wins. add_drive hands a failure back with its reason; add_dosbox_drives
 * fails when the file cannot be opened and passes over mount lines that do not work. path_setting
 * keeps a running PATH, in which a line can build on the value before it.
 */
#include "program/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "table/disk_image.h"
#include "table/text.h"

namespace program {

namespace {

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool set_drive(DriveMap& map, char letter, const std::string& path, std::string& reason) {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (drive < 'A' || drive > 'Z') {
        reason = std::string("not a drive letter: ") + letter;
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        reason = "drive " + std::string(1, drive) + ": " + path + " does not exist";
        return false;
    }
    // Anything that is not a folder is taken as a disk image and has to contain a FAT volume. The
    // map is written last, so a failure leaves an earlier entry for the letter in place.
    Drive found{path, !S_ISDIR(info.st_mode), 0};
    if (found.image) {
        const table::FatVolume volume = table::find_fat_volume(path, 0);
        if (!volume.found) {
            reason = "drive " + std::string(1, drive) + ": " + volume.reason;
            return false;
        }
        found.offset = volume.offset;
    }
    map.drives[drive] = found;
    return true;
}

// The words of a line, a quoted one kept whole.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        if (at >= line.size()) break;
        std::string word;
        // A quote counts at the start of a word: mount c "/dos games" gives three words. Without a
        // closing quote the word runs to the end of the line.
        if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            word = std::string(
                line.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
            at = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) {
                word += line[at++];
            }
        }
        words.push_back(word);
    }
    return words;
}

std::string host_path(std::string path, const std::string& config_folder) {
    if (path == "~" || path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        path = std::string(home != nullptr ? home : "") + path.substr(1);
    }
    // The two are joined without a separator, so config_folder has to end in a slash.
    if (path.empty() || path[0] != '/') path = config_folder + path;
    return path;
}

}  // namespace

bool add_drive(DriveMap& map, std::string_view setting, std::string& reason) {
    if (setting.size() < 3 || setting[1] != '=') {
        reason = "a drive is X=PATH: " + std::string(setting);
        return false;
    }
    return set_drive(map, setting[0], std::string(setting.substr(2)), reason);
}

bool path_setting(std::string_view line, std::string& path) {
    std::string text = trimmed(line);
    // head is the upper-case copy used for matching, text the original that the value is cut from.
    // A position found in one is used in the other, so both have to lose the @ together.
    std::string head = table::upper_case(text);
    if (head.starts_with("@")) head.erase(0, 1), text.erase(0, 1);
    std::size_t at = 0;
    if (head.starts_with("SET ")) {
        at = head.find_first_not_of(' ', 4);
        if (at == std::string::npos || head.compare(at, 4, "PATH") != 0) return false;
    } else if (head.compare(0, 4, "PATH") != 0) {
        return false;
    }
    at += 4;
    if (at < head.size() && head[at] != ' ' && head[at] != '=') return false;
    while (at < head.size() && (head[at] == ' ' || head[at] == '=')) ++at;
    std::string value = text.substr(at);
    const std::size_t previous = table::upper_case(value).find("%PATH%");
    if (previous != std::string::npos) value.replace(previous, 6, path);
    path = value;
    return true;
}

bool add_dosbox_drives(DriveMap& map, const std::string& config, std::string& reason) {
    std::ifstream in(config);
    if (!in) {
        reason = "cannot read " + config;
        return false;
    }
    // A relative path in it is taken from its own folder, as DOSBox takes it from the start
    // folder it is usually kept in.
    const std::size_t slash = config.rfind('/');
    const std::string given_folder = slash == std::string::npos ? "." : config.substr(0, slash + 1);
    char real[PATH_MAX];
    // realpath returns the folder without its final slash, which host_path needs.
    const std::string folder =
        ::realpath(given_folder.c_str(), real) != nullptr ? std::string(real) + "/" : given_folder;
    map.dosbox = true;
    bool autoexec = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.starts_with("[")) {
            autoexec = table::upper_case(text) == "[AUTOEXEC]";
            continue;
        }
        if (!autoexec || text.empty() || text[0] == '#' || text[0] == '%') continue;
        path_setting(text, map.autoexec_path);
        const std::vector<std::string> words = words_of(text);
        // A command, a one-character drive and a path are needed; mount -u c is passed over
        // because -u has two characters.
        if (words.size() < 3 || words[1].size() != 1) continue;
        const std::string command = table::upper_case(words[0]);
        if (command != "MOUNT" && command != "IMGMOUNT") continue;
        std::string ignored;
        // A failed mount is dropped and reading goes on, so one bad path does not cost the other
        // drives.
        set_drive(map, words[1][0], host_path(words[2], folder), ignored);  // later lines win
    }
    return true;
}

}  // namespace program
