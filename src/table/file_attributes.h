// The DOS attributes of a file on a kernel FAT mount (read-only, hidden, system, archive),
// through the vfat driver's own calls. Other file systems have none: nothing to keep.
#pragma once

#include <string>

namespace table {

// Gives the new file the old one's DOS attributes; false where the old file has some and the
// new one cannot be given them.
bool keep_dos_attributes(int old_fd, int new_fd);

// The file carries DOS's read-only attribute.
bool has_read_only_attribute(const std::string& path);

}  // namespace table
