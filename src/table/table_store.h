// The one owner of the table's bytes. A store is an object for one table where it is kept (a
// file of the host's file systems; a file inside a disk image): it reads the table, saves it so
// that the old one stays whole whatever fails, says what it is for messages, and knows what
// else Q must ask about before it replaces the table. The reader, the writer, the checks
// before a save, --check and --print all go through the run's store; nothing above asks which
// kind it is.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drives.h"

namespace table {

enum class FileKind { MISSING, REGULAR, DIRECTORY, OTHER };

// What a store says of its table at one moment, to tell at a save whether another program
// changed it since it was read. Its marks mean something to that store alone.
struct TableIdentity {
    bool exists = false;
    std::array<uint64_t, 5> marks{};
    bool operator==(const TableIdentity&) const = default;
};

// The bytes of an opened table, piece by piece.
class TableBytes {
  public:
    virtual ~TableBytes() = default;
    // Up to size bytes; 0 at the end, -1 with errno on a failure.
    virtual ssize_t read(void* data, std::size_t size) = 0;
    // Ends the reading; errno of a failure that the reads did not show, or 0.
    virtual int close() = 0;
};

// The bytes of a table that a store holds in memory, piece by piece.
class BytesInMemory final : public TableBytes {
  public:
    explicit BytesInMemory(std::string bytes) : bytes_(std::move(bytes)) {}
    ssize_t read(void* data, std::size_t size) override {
        const std::size_t given = std::min(size, bytes_.size() - served_);
        bytes_.copy(static_cast<char*>(data), given, served_);
        served_ += given;
        return static_cast<ssize_t>(given);
    }
    int close() override { return 0; }

  private:
    std::string bytes_;
    std::size_t served_ = 0;
};

// The table opened for reading: what was found, and its bytes for a regular table.
struct OpenedTable {
    FileKind kind = FileKind::MISSING;
    int error = 0;           // errno of a failed open or look at the table (none for a missing one)
    std::string error_text;  // or, for a store that has no errno, why in words
    TableIdentity identity;
    std::unique_ptr<TableBytes> bytes;
    std::string hint;  // for a missing table: where one is after all (another partition)
};

// Where a file had the DOS end-of-file mark (byte 26 as its very last byte): after its last
// line's end, or in place of it.
enum class EndMark { NONE, AFTER_LAST_LINE, IN_PLACE_OF_LINE_END };

enum class SaveRoute { NONE, RENAME, IN_PLACE };

struct SaveResult {
    bool saved = false;     // the new table is in place, whole
    bool stopped = false;   // abandoned because the run is to end; the old table is as it was
    bool restored = false;  // written over, then its old bytes written back: as it was
    std::string reason;     // why not in one line; when saved, what could not be made sure
    std::string path;       // what the reason names: the target of any symbolic links
    SaveRoute route = SaveRoute::NONE;
};

// Asked between the steps of a save: true when the run is to end, so that the save is
// abandoned with the old table untouched. nullptr: nothing stops the save.
using StopCheck = bool (*)();

class TableStore {
  public:
    virtual ~TableStore() = default;
    // The table as messages name it: its path, or IMAGE:\PATH.
    virtual const std::string& name() const = 0;
    // The host file that holds it: the file itself, or the disk image.
    virtual std::string host_file() const = 0;
    // Where it stands for the DOS drives: the host file, and a path inside an image.
    virtual dos::TablePlace place() const = 0;
    // Opens the table without ever blocking on it.
    virtual OpenedTable open() = 0;
    // The table as it is now.
    virtual TableIdentity identity() = 0;
    // Nobody may write the table, or the user may not.
    virtual bool read_only() = 0;
    // Another program holds what keeps the table (an emulator running a disk image).
    virtual bool in_use() { return false; }
    // Why writing the table may harm what else is kept beside it (a damaged file system), or
    // empty.
    virtual std::string damage() { return {}; }
    // Replaces the table with these bytes so that the old one stays whole whatever fails.
    virtual SaveResult save(std::string_view bytes, StopCheck stop) = 0;
    // Lets go of what the last save kept for the end of the run.
    virtual void release() {}
    // Waits until no other run that edits without a terminal holds the table, then holds it
    // until let_go; false with why when it cannot.
    virtual bool hold(std::string& reason) {
        reason.clear();
        return true;
    }
    virtual void let_go() {}
    // The names of what stopped saves of this table left, as messages give them.
    virtual std::vector<std::string> leftovers() = 0;
    // Where a copy of unsaved changes goes beside the table: this with .save, .save.1, ...
    virtual std::string copy_base() const = 0;
    // When the table last changed, where that says whether a copy of unsaved changes is newer
    // than the table; nothing where it does not (any other file in an image changes it).
    virtual std::optional<timespec> modified() = 0;
    // How the command line names this table to tavelo-edit --check.
    virtual std::string check_arguments() const = 0;
    // The store for a table the user names while this one is open (W): inside the same image
    // for a name in its IMAGE:\PATH notation, else a file; nullptr with why when it cannot be.
    virtual std::unique_ptr<TableStore> store_for(const std::string& name,
                                                  std::string& reason) const = 0;
};

}  // namespace table
