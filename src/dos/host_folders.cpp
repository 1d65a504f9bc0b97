/*
 * Lists host folders, finds the names in one that match a given name with letter case ignored, and
 * reads small files. spelled_alike builds on host_names, comparing in a code page where one is set
 * but returning names as the host spells them. Failures show as false or as an empty result,
 * without a reason.
 */
#include "dos/host_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "dos/code_pages.h"

namespace dos {

bool host_names(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return true;
}

std::vector<std::string> spelled_alike(const std::string& folder, std::string_view name,
                                       const CaseTable& table, int codepage) {
    std::vector<std::string> found;
    std::vector<std::string> names;
    if (!host_names(folder, names)) return found;
    // seen keeps the order of names, so that an index found in one serves the other.
    std::vector<std::string> seen = names;
    std::string wanted(name);
    if (codepage != 0) {
        in_code_page(seen, codepage);
        wanted = in_code_page(wanted, codepage);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (same_ignoring_case(seen[i], wanted, table)) found.push_back(std::move(names[i]));
    }
    // The exact spelling comes first, the rest in byte order, since readdir promises no order.
    std::sort(found.begin(), found.end(), [name](const std::string& a, const std::string& b) {
        if ((a == name) != (b == name)) return a == name;
        return a < b;
    });
    return found;
}

std::string small_file_text(const std::string& path, std::size_t limit) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[65536];
        ssize_t got;
        while (text.size() < limit && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // The last read may overshoot: with a limit of 100000, two full reads make 131072 bytes, which
    // are cut back.
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace dos
