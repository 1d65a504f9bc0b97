// Host folders as DOS sees them: a name looked up ignoring letter case, a folder's entries
// under the names DOS shows, and the small text files read from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/names.h"

namespace dos {

// The names of a host folder ("" for the current one) in the order the folder gives them,
// "." and ".." left out; false when it cannot be read.
bool host_names(const std::string& folder, std::vector<std::string>& names);

// The entries of a folder spelled like name but for letter case, sorted, the exact spelling
// first; none when the folder cannot be read.
// With a code page, the names are compared as DOS sees them in it.
std::vector<std::string> spelled_alike(const std::string& folder, std::string_view name,
                                       const CaseTable& table = ascii_case(), int codepage = 0);

// The first limit bytes of a regular file (never a FIFO or a device); none when it cannot be
// read.
std::string small_file_text(const std::string& path, std::size_t limit);

}  // namespace dos
