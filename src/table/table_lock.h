// The lock a run that edits without a terminal holds on a table from reading to saving, so
// that two such runs on one table never interleave: the second waits for the first. On a table
// file, a flock lock on the file itself, taken again when a save put a new file in its place
// while it waited, and on its folder while the file does not exist yet. On a disk image, a lock
// on one byte far past the end of any image (an open-file-description lock), which the look for
// other programs' locks leaves out: an emulator's lock on the image is never waited for, it is
// what Q asks about.
#pragma once

#include <cstdint>
#include <string>

namespace table {

// The byte of an image the editor's runs lock, and the end of what is looked at for others.
constexpr int64_t RUN_LOCK_BYTE = INT64_C(0x7FFFFFFFFFFFFF00);

class TableLock {
  public:
    TableLock() = default;
    ~TableLock() { let_go(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    // Waits for the lock on path; false with why when it cannot be taken.
    bool hold(const std::string& path, std::string& reason);
    // The same for a disk image (which a save writes in place, so that it stays the same file).
    bool hold_image(const std::string& image, std::string& reason);
    void let_go();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace table
