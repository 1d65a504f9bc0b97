/*
 * Decides whether DOS would find a row's program by going through the mapped drives with each
 * folder entry under its DOS name. look_for_program settles the drive letter and folder, walk
 * descends one path part at a time, program_in tries the name there, and in_search_path is the
 * fallback. Folder listings come through listing_of and stay in one cache for the whole run, so a
 * folder changed after its first reading keeps its old listing. A default Verdict means the row
 * runs and has no message.
 */
#include "program/what_runs.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "table/mtools.h"
#include "table/table_state.h"
#include "table/text.h"

namespace program {

namespace {

// Commands of the command interpreter: always found.
constexpr auto INTERNAL_COMMANDS = std::to_array<std::string_view>({
    "BREAK", "CALL", "CD",       "CHDIR",  "CHCP", "CLS",    "COPY", "CTTY",   "DATE",     "DEL",
    "DIR",   "ECHO", "ERASE",    "EXIT",   "FOR",  "GOTO",   "IF",   "LH",     "LOADHIGH", "MD",
    "MKDIR", "PATH", "PAUSE",    "PROMPT", "RD",   "REM",    "REN",  "RENAME", "RMDIR",    "SET",
    "SHIFT", "TIME", "TRUENAME", "TYPE",   "VER",  "VERIFY", "VOL",
});

// What DOSBox's own drive Z: holds.
constexpr auto DOSBOX_Z = std::to_array<std::string_view>({
    "AUTOEXEC.BAT",
    "BOOT.COM",
    "CONFIG.COM",
    "IMGMOUNT.COM",
    "INTRO.COM",
    "KEYB.COM",
    "LOADFIX.COM",
    "MEM.COM",
    "MIXER.COM",
    "MODE.COM",
    "MORE.COM",
    "MOUNT.COM",
    "RESCAN.COM",
});

// The order counts: program_in stops at the first hit, so GAME.COM hides GAME.EXE in the same
// folder.
constexpr auto TRIED_EXTENSIONS = std::to_array<std::string_view>({".COM", ".EXE", ".BAT"});

// The dot is absent because legal_8_3 treats it apart. alias_base leaves these same characters out
// of an alias.
constexpr std::string_view NOT_IN_8_3 = "\"*+,/:;<=>?[\\]| ";
constexpr auto DEVICES = std::to_array<std::string_view>({
    "CON",
    "PRN",
    "AUX",
    "NUL",
    "COM1",
    "COM2",
    "COM3",
    "COM4",
    "LPT1",
    "LPT2",
    "LPT3",
});

// Expects a name already in upper case: a lower-case ASCII letter makes it fail, so callers
// convert first. Bytes from 128 up are accepted as they are.
bool legal_8_3(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    // Splitting at the first dot leaves a second one in the extension: A.B.C gives base A and
    // extension B.C, short enough at three characters but refused for its dot.
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        extension.find('.') != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || (c != '.' && NOT_IN_8_3.find(c) != std::string_view::npos)) return false;
        if (byte < 128 && std::islower(byte)) return false;
    }
    // The base alone is compared, since DOS reserves a device name with any extension: NUL.TXT is
    // refused like NUL.
    for (std::string_view device : DEVICES) {
        if (table::upper_case(base) == device) return false;
    }
    return true;
}

// A folder as DOS shows it: each name in upper case, with DOSBox's ~N alias for a host name
// that is no 8.3 name.
struct Entry {
    std::string dos;   // as DOS sees it
    std::string host;  // as the host folder holds it
    // Set when dos is a ~N name made up by as_dos_sees. Its number depends on the other names in
    // the folder, so a row that relies on it gets a warning.
    bool alias = false;
};

// Listings are added but not removed, and a std::map leaves its elements in place when it grows.
// The pointers to listings and entries handed out below therefore stay valid while more folders
// are read.
struct Listings {
    std::map<std::string, std::vector<Entry>> folders;  // by host folder, or image:folder
    // Counts successful readings only. A folder that could not be read is not cached either, so
    // the next row that needs it tries again.
    std::size_t read = 0;
};

Listings& listings() {
    static Listings cache;
    return cache;
}

// Up to six characters from before the last dot, in upper case: "My long.game.exe" first loses
// .exe, then drops the space and stops at MYLONG.
std::string alias_base(std::string_view host) {
    std::string base;
    const std::size_t dot = host.rfind('.');
    for (const char c : host.substr(0, dot)) {
        if (c == '.' || c == ' ' || NOT_IN_8_3.find(c) != std::string_view::npos) continue;
        base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (base.size() == 6) break;
    }
    return base;
}

// The last dot and at most three characters after it: page.html gives .HTM. A name without a dot,
// or with its only dot in front, gets no extension.
std::string alias_extension(std::string_view host) {
    const std::size_t dot = host.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return "." + table::upper_case(host.substr(dot + 1, 3));
}

std::vector<Entry> as_dos_sees(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::vector<Entry> entries;
    std::map<std::string, int> numbers;
    for (const std::string& name : names) {
        // Their base is empty, so legal_8_3 would refuse them and they would take up aliases.
        if (name == "." || name == "..") continue;
        const std::string shown = table::upper_case(name);
        if (legal_8_3(shown)) {
            entries.push_back({shown, name, false});
            continue;
        }
        const std::string base = alias_base(name);
        const int number = ++numbers[base];
        entries.push_back(
            {base + "~" + std::to_string(number) + alias_extension(name), name, true});
    }
    return entries;
}

// Returns nullptr when the folder cannot be opened, which is also what happens when a path part
// turns out to be a file; entry_named then finds nothing in it.
const std::vector<Entry>* host_listing(const std::string& folder) {
    auto& cache = listings();
    if (auto found = cache.folders.find(folder); found != cache.folders.end())
        return &found->second;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return nullptr;
    ++cache.read;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
    ::closedir(listing);
    return &(cache.folders[folder] = as_dos_sees(std::move(names)));
}

// Reads the folder with mdir at the drive's offset in the image. A run that does not start or
// exits with an error counts as no such folder.
const std::vector<Entry>* image_listing(const Drive& drive, const std::string& folder) {
    auto& cache = listings();
    const std::string key = drive.path + ":" + folder;
    if (auto found = cache.folders.find(key); found != cache.folders.end()) return &found->second;
    const table::MtoolsRun run = table::run_mtools(
        {"mdir", "-b", "-i", table::mtools_image(drive.path, drive.offset), "::" + folder});
    if (!run.ran || run.status != 0) return nullptr;
    ++cache.read;
    std::vector<std::string> names = table::listed_names(run.output);
    return &(cache.folders[key] = as_dos_sees(std::move(names)));
}

// A folder of a drive: its host path (or the folder inside the image), and its listing.
struct Place {
    // Borrowed from the DriveMap, which has to outlive the place.
    const Drive* drive;
    // Ends in a slash, so that an entry's host name can be appended directly.
    std::string where;  // host folder, or /DIR/ inside the image
};

const std::vector<Entry>* listing_of(const Place& place) {
    return place.drive->image ? image_listing(*place.drive, place.where)
                              : host_listing(place.where);
}

// The entry DOS finds for a name in a folder, or nullptr.
const Entry* entry_named(const Place& place, std::string_view name) {
    const std::vector<Entry>* entries = listing_of(place);
    if (entries == nullptr) return nullptr;
    const std::string wanted = table::upper_case(name);
    // A host folder can hold GAME.EXE and Game.exe, which are one name to DOS. The first in byte
    // order, here GAME.EXE, is taken.
    for (const Entry& entry : *entries) {
        if (entry.dos == wanted) return &entry;
    }
    return nullptr;
}

// Goes on with the host spelling, because the host file system may tell letter case apart and does
// not know the aliases.
Place inside(const Place& place, const Entry& entry) {
    return {place.drive, place.where + entry.host + "/"};
}

std::vector<std::string> parts_of(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string dos_path(char drive, const std::vector<std::string>& parts,
                     std::string_view last = "") {
    std::string path{drive, ':'};
    for (const std::string& part : parts) {
        path += '\\';
        path += table::upper_case(part);
    }
    if (!last.empty()) {
        path += '\\';
        path += table::upper_case(last);
    }
    // The root needs its backslash, as a bare C: means the current folder of that drive in DOS.
    if (parts.empty() && last.empty()) path += '\\';
    return path;
}

// The table's own drive and folder (its DOS path parts), where a drive holds it.
bool own_place(const DriveMap& map, const std::string& table_path, char& letter,
               std::vector<std::string>& parts) {
    // A table inside an image belongs to the drive made from the same image file, a table on the
    // host to a drive whose folder contains it. letter and parts are written only when a drive
    // matches, so the caller's starting values survive a failure.
    const table::ImageTable& image = table::table_state.image_table;
    for (const auto& [drive_letter, drive] : map.drives) {
        if (drive.image && !image.image.empty()) {
            // Resolving both sides lets relative paths and symbolic links to the same file compare
            // equal.
            char real_image[PATH_MAX], real_drive[PATH_MAX];
            if (::realpath(image.image.c_str(), real_image) != nullptr &&
                ::realpath(drive.path.c_str(), real_drive) != nullptr &&
                std::string(real_image) == real_drive) {
                letter = drive_letter;
                // Cutting at the last slash removes the table's name: /GAMES/X.TBL leaves the one
                // part GAMES.
                parts = parts_of(image.inside.substr(0, image.inside.rfind('/')));
                return true;
            }
        }
        if (drive.image || !image.image.empty()) continue;
        char real_table[PATH_MAX], real_folder[PATH_MAX];
        if (::realpath(table_path.c_str(), real_table) == nullptr ||
            ::realpath(drive.path.c_str(), real_folder) == nullptr) {
            continue;
        }
        // The added slash keeps a drive at /dos/c from claiming a table in /dos/c2.
        const std::string folder = std::string(real_folder) + "/";
        const std::string table_file = real_table;
        if (table_file.starts_with(folder)) {
            letter = drive_letter;
            parts = parts_of(table_file.substr(folder.size()));
            if (!parts.empty()) parts.pop_back();  // the table's own name
            return true;
        }
    }
    return false;
}

// The folder the parts name on a drive, each part matched as DOS does; on the way, whether a
// part named a ~N alias or no 8.3 name.
bool walk(const Drive& drive, const std::vector<std::string>& parts, Place& place,
          std::string& doubt) {
    // With no parts this is already the answer, and nothing is read: true then does not show that
    // the root can be listed.
    place = {&drive, drive.image ? "/" : drive.path + "/"};
    for (const std::string& part : parts) {
        if (!legal_8_3(table::upper_case(part)))
            doubt = table::upper_case(part) + " is not a DOS 8.3 name";
        const Entry* entry = entry_named(place, part);
        if (entry == nullptr) return false;
        // A doubt does not stop the walk, since a later part may still be missing. With several
        // doubts the last one is kept.
        if (entry->alias) doubt = entry->dos + " names a ~N alias, which changes with the folder";
        place = inside(place, *entry);
    }
    return true;
}

// The program in a folder: with its extension that file, without one .COM, .EXE, .BAT.
const Entry* program_in(const Place& place, std::string_view program, std::string& found_as) {
    if (program.find('.') != std::string_view::npos) {
        // Set before the lookup, so found_as counts only when the returned entry is not null.
        found_as = table::upper_case(program);
        return entry_named(place, program);
    }
    for (std::string_view extension : TRIED_EXTENSIONS) {
        const std::string name = table::upper_case(program) + std::string(extension);
        if (const Entry* entry = entry_named(place, name)) {
            found_as = name;
            return entry;
        }
    }
    return nullptr;
}

// PATH as the boot drive's AUTOEXEC.BAT sets it, then DOSBox's [autoexec] lines.
std::string search_path(const DriveMap& map) {
    std::string path;
    const auto boot = map.drives.find('C');
    if (boot != map.drives.end()) {
        Place root;
        std::string doubt;
        // No parts: this only sets root, and entry_named does the first reading.
        if (walk(boot->second, {}, root, doubt)) {
            if (const Entry* autoexec = entry_named(root, "AUTOEXEC.BAT"); autoexec != nullptr) {
                std::string text;
                if (boot->second.image) {
                    const std::string image =
                        table::mtools_image(boot->second.path, boot->second.offset);
                    // The target "-" makes mcopy write the file to its standard output, which
                    // run_mtools hands back.
                    text = table::run_mtools({"mcopy", "-i", image, "::/" + autoexec->host, "-"})
                               .output;
                } else {
                    std::ifstream in(root.where + autoexec->host, std::ios::binary);
                    text.assign(std::istreambuf_iterator<char>(in), {});
                }
                std::size_t start = 0;
                // path is carried from line to line, so a later setting can work on an earlier
                // one. Lines are cut at the line feed alone; the carriage return of a DOS text
                // line is still there when path_setting sees it, and a last line without a line
                // feed is passed too.
                while (start < text.size()) {
                    std::size_t end = text.find('\n', start);
                    if (end == std::string::npos) end = text.size();
                    path_setting(std::string_view(text).substr(start, end - start), path);
                    start = end + 1;
                }
            }
        }
    }
    // A PATH from [autoexec] replaces the one from AUTOEXEC.BAT whole; an empty one leaves it
    // standing.
    if (!map.autoexec_path.empty()) path = map.autoexec_path;
    return path;
}

// MOUNT and MOUNT.COM both match MOUNT.COM. A name with a dot is compared only as written, so
// MOUNT.EXE does not match.
bool dosbox_z_holds(std::string_view program) {
    const std::string name = table::upper_case(program);
    for (std::string_view held : DOSBOX_Z) {
        if (held == name) return true;
        for (std::string_view extension : TRIED_EXTENSIONS) {
            if (name.find('.') == std::string::npos && held == name + std::string(extension)) {
                return true;
            }
        }
    }
    return false;
}

// The program through the folders of PATH; its DOS path, or empty.
std::string in_search_path(const DriveMap& map, std::string_view program, char current) {
    const std::string path = search_path(map);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(start, end - start);
        // Moved on before the checks below, so that skipping a folder still advances. At the end
        // of path it becomes one more than the size, which ends the loop, also for an empty PATH.
        start = end + 1;
        if (folder.empty()) continue;
        // A folder without a drive letter is on the row's drive: with D as current, \TOOLS is
        // searched as D:\TOOLS.
        char letter = current;
        if (folder.size() >= 2 && folder[1] == ':') {
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
            folder.erase(0, 2);
        }
        const auto drive = map.drives.find(letter);
        if (drive == map.drives.end()) continue;
        Place place;
        std::string doubt, found_as;
        const std::vector<std::string> parts = parts_of(folder);
        // walk has to come first, as it fills the place that program_in searches.
        if (walk(drive->second, parts, place, doubt) && program_in(place, program, found_as)) {
            return dos_path(letter, parts, found_as);
        }
    }
    // Drive Z: comes after the PATH folders and counts only under DOSBox. It has no listing to
    // read, just the fixed names.
    if (map.dosbox && dosbox_z_holds(program)) return "Z:\\" + table::upper_case(program);
    return {};
}

}  // namespace

std::size_t folders_read() {
    return listings().read;
}

Verdict look_for_program(const DriveMap& map, const table::OperationTable& t, std::size_t row,
                         const std::string& table_path) {
    std::string program = t.programs[row].data();
    while (!program.empty() && program.back() == ' ') program.pop_back();
    // A row without a program has nothing to find and gets no message.
    if (program.empty()) return {};
    // Tested before the drive and folder, so a row with DIR runs even where its drive is not
    // mapped.
    for (std::string_view command : INTERNAL_COMMANDS) {
        if (table::upper_case(program) == command) return {};
    }
    char own_letter = 0;
    std::vector<std::string> own_parts;
    const bool own = own_place(map, table_path, own_letter, own_parts);
    const char written = t.drives[row][0];
    // A blank drive stands for the table's own. If no mapped drive holds the table, own_letter is
    // still 0, which the messages show as a question mark.
    const char letter = written == ' ' || written == '\0'
                            ? own_letter
                            : static_cast<char>(std::toupper(static_cast<unsigned char>(written)));
    std::string row_path = t.paths[row].data();
    while (!row_path.empty() && row_path.back() == ' ') row_path.pop_back();
    // With a blank path and no known table folder, parts_of gives no parts, which means the
    // drive's root.
    const std::vector<std::string> parts = row_path.empty() && own ? own_parts : parts_of(row_path);
    const auto drive = map.drives.find(letter);
    if (letter == 0 || drive == map.drives.end()) {
        return {Verdict::WILL_NOT_RUN, dos_path(letter == 0 ? '?' : letter, parts, program) +
                                           ": drive " + std::string(1, letter == 0 ? '?' : letter) +
                                           ": is not mapped"};
    }
    Place place;
    std::string doubt;
    // A missing folder settles the verdict here: PATH is searched only when the folder exists but
    // lacks the program.
    if (!walk(drive->second, parts, place, doubt)) {
        return {Verdict::WILL_NOT_RUN, "folder " + dos_path(letter, parts) + " not found"};
    }
    const std::string shown = dos_path(letter, parts, program);
    if (!legal_8_3(table::upper_case(program))) {
        return {Verdict::WILL_NOT_RUN,
                shown + ": " + table::upper_case(program) + " is not a DOS 8.3 name"};
    }
    std::string found_as;
    if (const Entry* entry = program_in(place, program, found_as)) {
        // Being found is not enough: adding or removing a file can renumber the aliases, so one in
        // the program's name, or a doubt from its folders, still gives WILL_NOT_RUN.
        if (entry->alias) {
            return {Verdict::WILL_NOT_RUN,
                    dos_path(letter, parts, found_as) +
                        " names a ~N alias, which changes when the folder changes"};
        }
        if (!doubt.empty()) return {Verdict::WILL_NOT_RUN, shown + ": " + doubt};
        return {};
    }
    // Only a note, because DOS does find the program, though not in the folder the row names.
    if (const std::string elsewhere = in_search_path(map, program, letter); !elsewhere.empty()) {
        return {Verdict::NOTE, shown + " found only in PATH (" + elsewhere + ")"};
    }
    return {Verdict::WILL_NOT_RUN,
            shown + " not found (" + std::string(1, letter) + ": is " + drive->second.path + ")"};
}

}  // namespace program
