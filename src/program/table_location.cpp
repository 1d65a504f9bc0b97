#include "program/table_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "table/table_file.h"

namespace program {

std::string table_location(std::optional<std::string_view> argument,
                           std::string_view program_path) {
    if (argument) return std::string(*argument);
    const std::string name(DEFAULT_TABLE_NAME);
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0) return name;
    const std::size_t slash = program_path.rfind('/');
    if (slash == std::string_view::npos) return name;
    // Beside the program only when one exists there: a new table is made here, never in the
    // program's directory (a system directory, or a build directory that a clean removes).
    const std::string beside = std::string(program_path.substr(0, slash + 1)) + name;
    return ::lstat(beside.c_str(), &info) == 0 ? beside : name;
}

std::string own_program_path() {
    std::array<char, 4096> path{};
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (size <= 0) return {};
    return std::string(path.data(), static_cast<std::size_t>(size));
}

void locate_table(std::optional<std::string_view> argument) {
    table::table_path = table_location(argument, argument ? "" : own_program_path());
}

}  // namespace program
