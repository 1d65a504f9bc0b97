/*
 * Tells whether DOS would find the program that a table's row names, on drives that are host
 * folders or disk images. look_for_program settles the drive and folder, walk follows the folder's
 * parts, program_in tries the file names, and in_search_path is the last resort. These lookups go
 * through listing_of, which keeps each folder it has read in Drives, shown as DOS names. The
 * search path is kept there as well, once worked out from the boot drive's AUTOEXEC.BAT.
 * drives.letters must be set beforehand, as the lookups compare names through it.
 */
#include "dos/program_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "dos/batch_lines.h"
#include "dos/code_pages.h"
#include "dos/host_folders.h"
#include "dos/iso_image.h"

namespace dos {

namespace {

// Commands that need no program file, so look_for_program has nothing to look for. Names are
// upper-cased before they are compared with this list, which must stay in upper case.
constexpr auto INTERNAL_COMMANDS = std::to_array<std::string_view>({
    "BREAK", "CALL", "CD",       "CHDIR",  "CHCP", "CLS",    "COPY", "CTTY",   "DATE",     "DEL",
    "DIR",   "ECHO", "ERASE",    "EXIT",   "FOR",  "GOTO",   "IF",   "LH",     "LOADHIGH", "MD",
    "MKDIR", "PATH", "PAUSE",    "PROMPT", "RD",   "REM",    "REN",  "RENAME", "RMDIR",    "SET",
    "SHIFT", "TIME", "TRUENAME", "TYPE",   "VER",  "VERIFY", "VOL",
});

// What DOSBox's own drive Z: holds.
constexpr auto DOSBOX_Z = std::to_array<std::string_view>({
    "COMMAND.COM",
    "AUTOEXEC.BAT",
    "KEYB.COM",
    "IMGMOUNT.COM",
    "BOOT.COM",
    "INTRO.COM",
    "RESCAN.COM",
    "LOADFIX.COM",
    "MEM.COM",
    "MOUNT.COM",
    "MIXER.COM",
    "CONFIG.COM",
});

// The order matters: program_in takes the first that exists, so DOOM means DOOM.COM even beside a
// DOOM.EXE.
constexpr auto TRIED_EXTENSIONS = std::to_array<std::string_view>({".COM", ".EXE", ".BAT"});
constexpr char DOSBOX_DRIVE = 'Z';

// Two lists in step: folders[i] says whether names[i] is a folder.
struct Listed {
    std::vector<std::string> names;
    std::vector<bool> folders;
};

bool host_listing(const std::string& folder, Listed& listed) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return false;
    const int at = ::dirfd(listing);
    // A folder's size says about how many names it holds (ext4 and most keep a few tens of
    // bytes a name): room for them at once, not grown step by step.
    struct stat self {};
    if (::fstat(at, &self) == 0 && self.st_size > 0) {
        // A size of 4096 makes room for 170 names. A wrong guess costs only memory or some
        // growing.
        const auto guess = static_cast<std::size_t>(self.st_size / 24);
        listed.names.reserve(guess);
        listed.folders.reserve(guess);
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool folder_entry = entry->d_type == DT_DIR;
        // The type in the entry spares a stat for most names. A link has to be followed, since one
        // that leads to a folder counts as a folder; a broken link stays in the list as a plain
        // entry.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            folder_entry = ::fstatat(at, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        listed.names.emplace_back(name);
        listed.folders.push_back(folder_entry);
    }
    ::closedir(listing);
    return true;
}

bool image_listing(const Drives& drives, const Drive& drive, const std::string& folder,
                   Listed& listed) {
    // With -b, mdir prints one full path a line and ends a folder's with a slash, which is how the
    // two kinds are told apart below.
    const MtoolsRun run = run_mtools(
        MtoolsJob{{"mdir", "-b", "-i", mtools_image(drive.path, drive.offset), "::" + folder}},
        drives.mtools);
    if (!run.ok()) return false;
    std::size_t start = 0;
    const std::string& text = run.output;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Noted before the slash is taken off, as the name is then whatever follows the last slash
        // left: ::/GAMES/DOOM/ gives the folder DOOM.
        const bool folder_entry = line.ends_with("/");
        if (folder_entry) line.remove_suffix(1);
        const std::string_view name = line.substr(line.rfind('/') + 1);
        if (name.empty() || name == "." || name == "..") continue;
        listed.names.emplace_back(name);
        listed.folders.push_back(folder_entry);
    }
    return true;
}

bool iso_listing(const Drive& drive, const std::string& folder, Listed& listed) {
    std::vector<IsoName> names;
    if (!iso_names(drive.path, folder, names)) return false;
    for (IsoName& entry : names) {
        listed.names.push_back(std::move(entry.name));
        listed.folders.push_back(entry.folder);
    }
    return true;
}

// A folder of a drive: its host path (or the folder inside the image).
struct Place {
    // walk sets it; listing_of reads through it without a test.
    const Drive* drive = nullptr;
    std::string where;  // host folder/, or /DIR/ inside the image
};

// The listing of a place, from drives.folders when it was read before, else read by the kind of
// drive. The result points into that store and lasts no longer than its entry there. Code page and
// letter table are no part of the key: a kept folder stays as it was shown when read.
const Folder* listing_of(Drives& drives, const Place& place) {
    // Inside images the same /DIR/ can occur many times, so the image's path goes in front:
    // game.img:/DIR/ for instance.
    const std::string key =
        place.drive->image() ? place.drive->path + ":" + place.where : place.where;
    if (auto found = drives.folders.find(key); found != drives.folders.end()) return &found->second;
    Listed listed;
    const bool read = place.drive->kind == Drive::FOLDER ? host_listing(place.where, listed)
                      : place.drive->kind == Drive::ISO_IMAGE
                          ? iso_listing(*place.drive, place.where, listed)
                          : image_listing(drives, *place.drive, place.where, listed);
    // A failure is not stored, so the next lookup tries the folder again.
    if (!read) return nullptr;
    ++drives.folders_read;
    // The entries stand in the order of the names (none of them is . or ..): the flags too.
    Folder folder;
    if (drives.codepage == 0) {
        folder.entries = as_dos_sees(std::move(listed.names), *drives.letters, folder.by_name);
    } else {
        // Names in UTF-8 are seen by DOS in its code page; the entries keep the host's own.
        std::vector<std::string> hosts = listed.names;
        in_code_page(listed.names, drives.codepage);
        folder.entries = as_dos_sees(std::move(listed.names), *drives.letters, folder.by_name);
        for (std::size_t i = 0; i < folder.entries.size(); ++i)
            folder.entries[i].host = std::move(hosts[i]);
    }
    folder.folders = std::move(listed.folders);
    // Moving the folder moves its vector of entries as a whole, so the strings that by_name points
    // to stay where they are.
    return &(drives.folders[key] = std::move(folder));
}

// The entry DOS finds for a name in a folder, or nullptr.
const DosEntry* entry_named(Drives& drives, const Place& place, std::string_view name) {
    const Folder* folder = listing_of(drives, place);
    // The index compares exact bytes, hence the upper-casing here.
    return folder == nullptr ? nullptr : folder->find(upper_case(name, *drives.letters));
}

// Goes on with the host's spelling, not the DOS one, as host paths can depend on letter case. The
// slash at the end keeps the rule that a place can have a name put straight after it.
Place inside(const Place& place, const DosEntry& entry) {
    return {place.drive, place.where + entry.host + "/"};
}

std::string dos_path(char drive, const std::vector<std::string>& parts, std::string_view last,
                     const CaseTable& letters) {
    std::string path{drive, ':'};
    for (const std::string& part : parts) path += "\\" + upper_case(part, letters);
    if (!last.empty()) path += "\\" + upper_case(last, letters);
    if (parts.empty() && last.empty()) path += '\\';
    return path;
}

// The path with links resolved, so that two spellings of one file compare equal; empty when it
// cannot be resolved, which callers must test.
std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The folder the parts name on a drive, each part matched as DOS does; on the way, whether a
// part named a ~N alias or no 8.3 name.
bool walk(Drives& drives, const Drive& drive, const std::vector<std::string>& parts, Place& place,
          std::string& doubt) {
    const CaseTable& letters = *drives.letters;
    // Without parts this is the result: the drive's root, given without reading anything.
    place = {&drive, drive.image() ? "/" : drive.path + "/"};
    for (const std::string& part : parts) {
        const std::string name = upper_case(part, letters);
        // A doubt does not end the walk. A later one replaces it, and nothing clears it, so
        // callers pass in an empty string.
        if (!is_8_3_name(name, letters)) doubt = name + " is not a DOS 8.3 name";
        const DosEntry* entry = entry_named(drives, place, part);
        if (entry == nullptr) return false;
        if (entry->alias) doubt = entry->dos + " names a ~N alias, which changes with the folder";
        place = inside(place, *entry);
    }
    return true;
}

// The program in a folder: with its extension that file, without one .COM, .EXE, .BAT.
const DosEntry* program_in(Drives& drives, const Place& place, std::string_view program,
                           std::string& found_as) {
    const std::string name = upper_case(program, *drives.letters);
    // A dot means the extension was written, so no other is tried. found_as is then set even if
    // the file is missing.
    if (program.find('.') != std::string_view::npos) {
        found_as = name;
        return entry_named(drives, place, name);
    }
    for (std::string_view extension : TRIED_EXTENSIONS) {
        const std::string tried = name + std::string(extension);
        if (const DosEntry* entry = entry_named(drives, place, tried)) {
            found_as = tried;
            return entry;
        }
    }
    return nullptr;
}

std::string file_text(const Drives& drives, const Drive& drive, const Place& place,
                      const DosEntry& entry) {
    if (drive.kind == Drive::FAT_IMAGE) {
        // The target - makes mcopy write the file to standard output, so no temporary file is
        // needed.
        return run_mtools(MtoolsJob{{"mcopy", "-i", mtools_image(drive.path, drive.offset),
                                     "::" + place.where + entry.host, "-"}},
                          drives.mtools)
            .output;
    }
    // Files on an ISO image are not read: such a boot drive yields no settings.
    if (drive.kind == Drive::ISO_IMAGE) return {};
    return small_file_text(place.where + entry.host, MAX_CONFIG_BYTES);
}

// The lines of the boot drive's AUTOEXEC.BAT, none when there is none.
std::vector<std::string> boot_lines(Drives& drives) {
    const auto boot = drives.map.drives.find('C');
    Place root;
    std::string doubt;
    // With no parts to follow, walk only sets the root here.
    if (boot == drives.map.drives.end() || !walk(drives, boot->second, {}, root, doubt)) return {};
    const DosEntry* autoexec = entry_named(drives, root, "AUTOEXEC.BAT");
    if (autoexec == nullptr) return {};
    return batch_lines(file_text(drives, boot->second, root, *autoexec));
}

bool dosbox_z_holds(std::string_view program, const CaseTable& letters) {
    const std::string name = upper_case(program, letters);
    for (std::string_view held : DOSBOX_Z) {
        if (held == name) return true;
        for (std::string_view extension : TRIED_EXTENSIONS) {
            // A name without a dot is tried with each extension: MOUNT matches MOUNT.COM, while
            // MOUNT.EXE matches nothing.
            if (name.find('.') == std::string::npos && held == name + std::string(extension))
                return true;
        }
    }
    return false;
}

// The program through the folders of PATH; its DOS path, or empty.
std::string in_search_path(Drives& drives, std::string_view program, char current) {
    const std::string path = search_path(drives);
    const CaseTable& letters = *drives.letters;
    std::size_t start = 0;
    // start ends one past the size, which stops the loop; an empty path goes round once with an
    // empty folder and finds nothing.
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = trimmed(std::string_view(path).substr(start, end - start));
        start = end + 1;
        if (folder.empty()) continue;
        // A folder without a drive letter is taken on the drive being looked at.
        char letter = current;
        if (folder.size() >= 2 && folder[1] == ':') {
            letter = upper(folder[0], letters);
            folder.erase(0, 2);
        }
        const std::vector<std::string> parts = parts_of(folder);
        // DOSBox's own Z: counts only while no drive is mapped to that letter, and it has programs
        // in its root alone.
        if (letter == DOSBOX_DRIVE && drives.map.dosbox && !drives.map.drives.contains(letter)) {
            if (parts.empty() && dosbox_z_holds(program, letters)) {
                return "Z:\\" + upper_case(program, letters);
            }
            continue;
        }
        const auto drive = drives.map.drives.find(letter);
        if (drive == drives.map.drives.end()) continue;
        Place place;
        std::string doubt, found_as;
        // A folder that does not exist is passed over, and the first one that has the program
        // wins. Doubts about its parts are not reported from here.
        if (walk(drives, drive->second, parts, place, doubt) &&
            program_in(drives, place, program, found_as)) {
            return dos_path(letter, parts, found_as, letters);
        }
    }
    return {};
}

// A space is among the characters refused in names, so one left at the end would make a good name
// fail the 8.3 test.
std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// The name must come upper-cased by the same table as the entries. The pointer leads into entries
// and lasts as long as they do.
const DosEntry* Folder::find(std::string_view dos_name) const {
    const long found = by_name.find(dos_name);
    return found < 0 ? nullptr : &entries[static_cast<std::size_t>(found)];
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

bool internal_command(std::string_view program, const CaseTable& letters) {
    const std::string name = upper_case(program, letters);
    for (std::string_view command : INTERNAL_COMMANDS) {
        if (name == command) return true;
    }
    return false;
}

// The drive that holds the table and, in parts, the folder it lies in; 0 when no drive does or the
// host file cannot be resolved. The first drive that fits wins, in the order of the map.
char own_drive(Drives& drives, const TablePlace& place, std::vector<std::string>& parts) {
    const std::string host = real(place.host_file);
    if (host.empty()) return 0;
    for (const auto& [letter, drive] : drives.map.drives) {
        // For a table inside an image the host file is the image itself, so only a FAT drive made
        // from that same file fits. /GAMES/LIST.DAT inside it gives the part GAMES.
        if (!place.inside.empty()) {
            if (drive.kind == Drive::FAT_IMAGE && real(drive.path) == host) {
                parts = parts_of(place.inside.substr(0, place.inside.rfind('/')));
                return letter;
            }
            continue;
        }
        if (drive.kind != Drive::FOLDER) continue;
        const std::string folder = real(drive.path);
        // The slash keeps a drive at /home/dos from claiming a file under /home/dosgames.
        if (folder.empty() || !host.starts_with(folder + "/")) continue;
        parts = parts_of(host.substr(folder.size() + 1));
        if (!parts.empty()) parts.pop_back();  // the table's own name
        return letter;
    }
    return 0;
}

// nullptr stands for an unmapped drive, a missing folder and an unreadable one alike; doubts from
// the walk are dropped.
const Folder* folder_on(Drives& drives, char letter, const std::vector<std::string>& parts) {
    const auto drive = drives.map.drives.find(letter);
    if (drive == drives.map.drives.end()) return nullptr;
    Place place;
    std::string doubt;
    if (!walk(drives, drive->second, parts, place, doubt)) return nullptr;
    return listing_of(drives, place);
}

Verdict look_for_program(Drives& drives, const RowProgram& row, const TablePlace& place) {
    const CaseTable& letters = *drives.letters;
    const std::string program = without_trailing_blanks(row.program);
    // An empty row or an internal command gets the default verdict, before any drive is looked at.
    if (program.empty() || internal_command(program, letters)) return {};
    std::vector<std::string> own_parts;
    const char own_letter = own_drive(drives, place, own_parts);
    const char written = row.drive.empty() ? ' ' : row.drive[0];
    // A missing drive, a space and a zero byte all count as blank, and the table's own drive then
    // stands in.
    const bool blank_drive = written == ' ' || written == '\0';
    const char letter = blank_drive ? own_letter : upper(written, letters);
    const std::string row_path = without_trailing_blanks(row.path);
    // The table's own folder is used only when both drive and path are blank. A drive written
    // without a path means that drive's root.
    const std::vector<std::string> parts =
        row_path.empty() && own_letter != 0 && blank_drive ? own_parts : parts_of(row_path);
    // Only a blank drive whose table lies on no known drive gets here, so the message shows the
    // path without a letter.
    if (letter == 0) {
        std::string shown;
        for (const std::string& part : parts) shown += "\\" + upper_case(part, letters);
        return {Verdict::WILL_NOT_RUN,
                shown + "\\" + upper_case(program, letters) +
                    ": the drive is blank, and the table's own drive is not known (no drive given "
                    "holds the table)"};
    }
    const auto drive = drives.map.drives.find(letter);
    if (drive == drives.map.drives.end()) {
        // Z: needs no mapping under DOSBox, but only for the programs it holds in its root.
        if (letter == DOSBOX_DRIVE && drives.map.dosbox && parts.empty() &&
            dosbox_z_holds(program, letters)) {
            return {};
        }
        return {Verdict::WILL_NOT_RUN, dos_path(letter, parts, program, letters) + ": drive " +
                                           std::string(1, letter) + ": is not mapped"};
    }
    Place folder;
    std::string doubt;
    // A missing folder settles the verdict: PATH is not tried after it.
    if (!walk(drives, drive->second, parts, folder, doubt)) {
        return {Verdict::WILL_NOT_RUN,
                "folder " + dos_path(letter, parts, "", letters) + " not found"};
    }
    const std::string shown = dos_path(letter, parts, program, letters);
    // Tested before the lookup, since the listing shows a long host name only under its alias and
    // the search would just report it as not found.
    if (!is_8_3_name(upper_case(program, letters), letters)) {
        return {Verdict::WILL_NOT_RUN,
                shown + ": " + upper_case(program, letters) + " is not a DOS 8.3 name"};
    }
    std::string found_as;
    if (const DosEntry* entry = program_in(drives, folder, program, found_as)) {
        // An alias depends on the other names in the folder and their order, so a match today may
        // be another file after a change.
        if (entry->alias) {
            return {Verdict::WILL_NOT_RUN,
                    dos_path(letter, parts, found_as, letters) +
                        " names a ~N alias, which changes when the folder changes"};
        }
        // The program is there, but a folder on the way was named by an alias or by no 8.3 name.
        // The program's own alias is reported first.
        if (!doubt.empty()) return {Verdict::WILL_NOT_RUN, shown + ": " + doubt};
        return {};
    }
    // The row's drive is passed on as the current one, for PATH folders written without a letter.
    // A find there is only a note, as the file is not where the row says.
    if (const std::string elsewhere = in_search_path(drives, program, letter); !elsewhere.empty()) {
        return {Verdict::NOTE, shown + " found only in PATH (" + elsewhere + ")"};
    }
    return {Verdict::WILL_NOT_RUN,
            shown + " not found (" + std::string(1, letter) + ": is " + drive->second.path + ")"};
}

// The last line that sets a code page wins; 0 means that none does.
int boot_codepage(Drives& drives) {
    int codepage = 0;
    for (const std::string& line : boot_lines(drives)) {
        if (const int set = codepage_setting(line); set != 0) codepage = set;
    }
    return codepage;
}

std::string search_path(Drives& drives) {
    // Worked out once for these drives: a later change to the map or to AUTOEXEC.BAT is not seen
    // while this value is kept.
    if (drives.search_path) return *drives.search_path;
    std::string path = drives.map.dosbox ? "Z:\\" : "";
    // Lines are taken in file order, each with the path as the ones before left it.
    for (const std::string& line : boot_lines(drives)) path_setting(line, path);
    if (!drives.map.autoexec_path.empty()) path = drives.map.autoexec_path;
    drives.search_path = path;
    return path;
}

}  // namespace dos
