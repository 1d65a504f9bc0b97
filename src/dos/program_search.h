// How DOS finds the program a row names, on the drives the user gave: the row's drive (or the
// table's own), its path (or the table's own folder), the name with its extension or as .COM,
// .EXE, then .BAT, then the folders of PATH; every part matched ignoring letter case. Only the
// folders on the rows' paths are read, each once in a run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/drives.h"
#include "dos/mtools.h"
#include "dos/names.h"

namespace dos {

// What a row names, as the menu shell runs it.
struct RowProgram {
    std::string drive;    // a letter, or blank: the table's own drive
    std::string path;     // \DIR\SUB, or blank: the table's own folder
    std::string program;  // NAME.EXT, or NAME for .COM, .EXE, .BAT
};

struct Verdict {
    enum Kind { RUNS, NOTE, WILL_NOT_RUN } kind = RUNS;
    std::string message;  // for NOTE and WILL_NOT_RUN: C:\GAMES\DOOM.EXE not found, ...
};

// A folder of a drive as DOS shows it, with an index by DOS name. Moved, never copied: the
// index points into the entries.
struct Folder {
    Folder() = default;
    Folder(Folder&&) = default;
    Folder& operator=(Folder&&) = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::vector<DosEntry> entries;
    std::vector<bool> folders;  // entries[i] is a folder
    DosIndex by_name;           // into entries
    const DosEntry* find(std::string_view dos_name) const;
};

// The drives and what was read of them, each folder once in a run.
struct Drives {
    DriveMap map;
    const CaseTable* letters = &ascii_case();
    // The code page DOS sees the host's names in (0: as their bytes), letters its upper case.
    int codepage = 0;
    MtoolsSettings mtools{};
    std::unordered_map<std::string, Folder> folders;  // by host folder, or image:folder
    std::size_t folders_read = 0;
    std::optional<std::string> search_path;  // PATH, once it was worked out
    bool empty() const { return map.drives.empty(); }
};

// What becomes of the row's program, with the table at place.
Verdict look_for_program(Drives& drives, const RowProgram& row, const TablePlace& place);

// The table's own drive letter and the DOS path of its folder (\DIR), where a drive holds it;
// 0 for the letter when none does.
char own_drive(Drives& drives, const TablePlace& place, std::vector<std::string>& parts);

// The folder that parts name on drive letter, each part matched as DOS does, or nullptr.
const Folder* folder_on(Drives& drives, char letter, const std::vector<std::string>& parts);

// The parts of a DOS path (\ or /), without empty ones.
std::vector<std::string> parts_of(std::string_view path);

// The code page the boot drive's AUTOEXEC.BAT sets (KEYB, MODE CON CP SELECT, CHCP), the
// last one that does; 0 for none.
int boot_codepage(Drives& drives);

// PATH as the boot drive's AUTOEXEC.BAT sets it, then DOSBox's [autoexec] lines (Z:\ first in
// DOSBox); worked out once.
std::string search_path(Drives& drives);

// Commands of the command interpreter, which need no file.
bool internal_command(std::string_view program, const CaseTable& letters = ascii_case());

}  // namespace dos
