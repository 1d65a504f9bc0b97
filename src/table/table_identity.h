// A table as the editor saw it, to tell at a save whether another program changed it since.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

namespace table {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
};

FileIdentity identity_of(const struct stat& info);

}  // namespace table
