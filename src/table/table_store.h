// The one owner of the table's bytes. The table location chooses a store once for the run; the
// reader, the writer, the checks before a save, --check and --print all go through it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "table/table_identity.h"

namespace table {

enum class FileKind { MISSING, REGULAR, DIRECTORY, OTHER };

// The table opened for reading: what was found, and a descriptor to read its bytes from.
struct OpenedTable {
    int fd = -1;
    FileKind kind = FileKind::MISSING;
    int error = 0;           // errno of a failed open or look at the table (none for a missing one)
    std::string error_text;  // or, for a store that has no errno, why in words
    FileIdentity identity;
};

enum class SaveMode { STOPPABLE, UNSTOPPABLE };

// Where a file had the DOS end-of-file mark (byte 26 as its very last byte): after its last
// line's end, or in place of it.
enum class EndMark { NONE, AFTER_LAST_LINE, IN_PLACE_OF_LINE_END };

enum class SaveRoute { NONE, RENAME, IN_PLACE };

struct SaveResult {
    bool saved = false;     // the new table is in place, whole
    bool stopped = false;   // abandoned because the run is to end; the old table is as it was
    bool restored = false;  // written over, then its old bytes written back: as it was
    std::string reason;     // why not in one line; when saved, what could not be made sure
    std::string path;       // the file the reason names: the target of any symbolic links
    SaveRoute route = SaveRoute::NONE;
};

struct TableStore {
    // Opens the table without ever blocking on it; a descriptor only for a regular table.
    OpenedTable (*open)(const std::string& path);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    // Ends the reading; errno of a failure that the reads did not show, or 0.
    int (*close)(int fd);
    // The table as it is now, to tell whether another program changed it since it was read.
    FileIdentity (*identity)(const std::string& path);
    // Nobody may write the table, or the user may not.
    bool (*read_only)(const std::string& path);
    // Replaces the table with these bytes so that the old one stays whole whatever fails.
    SaveResult (*save)(const std::string& path, std::string_view bytes, SaveMode mode);
    // Lets go of what the last save kept for the end of the run.
    void (*release)();
    // Another program holds the table's file (an emulator running a disk image).
    bool (*in_use)(const std::string& path);
    // The host file that holds the table: the file itself, or the disk image.
    std::string (*host_file)(const std::string& path);
};

// The table as a file of the host's file systems.
const TableStore& file_store();

// What the file store's saves do that a copy beside the table does too: every byte written
// through the file calls (a short write is an error), and the mode a new file gets.
bool write_all(int fd, std::string_view bytes);
mode_t new_file_mode();

// A name the file store's save gives its new file before the rename: a file of that name
// beside a table is what a stopped save left.
bool is_save_leftover(std::string_view name);

}  // namespace table
