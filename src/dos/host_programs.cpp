/*
 * Looks a program up in the folders of PATH, in their order, and remembers the answer by name for
 * the rest of the process.
 */
#include "dos/host_programs.h"

#include <unistd.h>

#include <cstdlib>
#include <map>

namespace dos {

std::string program_on_path(std::string_view name) {
    // PATH does not change during a run: each name is looked for once.
    static std::map<std::string, std::string, std::less<>> found;
    if (const auto known = found.find(name); known != found.end()) return known->second;
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    std::string program;
    while (program.empty() && !folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // An empty PATH entry is passed over; it does not stand for the current folder here.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) program = candidate;
    }
    // An empty result is kept too, so a missing program is not searched for again.
    return found.emplace(std::string(name), program).first->second;
}

}  // namespace dos
