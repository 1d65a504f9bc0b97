#include "program/table_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "console/terminal.h"
#include "dos/host_folders.h"
#include "program/code_page.h"
#include "program/program_state.h"
#include "table/image_store.h"
#include "table/table_file.h"

namespace program {

namespace {

// tavelo.tbl in folder in any spelling, the exact one first; empty when there is none. The
// exact name is looked at first: the folder is listed only when it is not there, or when the
// file system knows no letter case (FAT), where only the listing gives the name's own spelling.
std::string default_table_in(const std::string& folder) {
    const std::string exact = folder + std::string(DEFAULT_TABLE_NAME);
    struct stat info {};
    if (::lstat(exact.c_str(), &info) == 0) {
        // A file system without letter case answers for the other spelling too.
        const std::string upper = folder + dos::upper_case(DEFAULT_TABLE_NAME);
        if (::lstat(upper.c_str(), &info) != 0) return exact;
    }
    const std::vector<std::string> found = dos::spelled_alike(
        folder, DEFAULT_TABLE_NAME, run_letters(), program_state.drives.codepage);
    return found.empty() ? std::string() : folder + found.front();
}

Location argument_table(std::string_view argument) {
    const std::string given(argument);
    struct stat info {};
    if (::lstat(given.c_str(), &info) == 0) return {given, {}};
    const std::size_t slash = given.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : given.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
    if (name.empty()) return {given, {}};
    std::vector<std::string> found =
        dos::spelled_alike(folder, name, run_letters(), program_state.drives.codepage);
    if (found.size() == 1) return {folder + found.front(), {}};
    for (std::string& entry : found) entry = folder + entry;
    return {given, found};
}

}  // namespace

Location find_table(std::optional<std::string_view> argument, std::string_view program_path) {
    if (argument) return argument_table(*argument);
    const std::string name(DEFAULT_TABLE_NAME);
    if (std::string here = default_table_in(""); !here.empty()) return {here, {}};
    const std::size_t slash = program_path.rfind('/');
    if (slash == std::string_view::npos) return {name, {}};
    // Beside the program only when one exists there: a new table is made here, never in the
    // program's directory (a system directory, or a build directory that a clean removes).
    const std::string beside = default_table_in(std::string(program_path.substr(0, slash + 1)));
    return {beside.empty() ? name : beside, {}};
}

std::string table_location(std::optional<std::string_view> argument,
                           std::string_view program_path) {
    return find_table(argument, program_path).path;
}

std::string own_program_path() {
    std::array<char, 4096> path{};
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (size <= 0) return {};
    return std::string(path.data(), static_cast<std::size_t>(size));
}

bool choose_table(const CommandLine& line, std::optional<std::string_view> argument,
                  std::string& reason) {
    reason.clear();
    if (!line.image) {
        locate_table(argument);
        return true;
    }
    table::ImageChoice choice{*line.image, std::string(argument.value_or("")), line.partition};
    choice.partition_given = line.partition != 0;
    choice.codepage = program_state.drives.codepage;
    choice.stop = console::ending_signal_pending;
    choice.bytes_only = line.request == Request::PRINT || line.request == Request::EXPORT;
    table::use_store(table::make_image_store(choice, reason));
    return reason.empty();
}

void locate_table(std::optional<std::string_view> argument) {
    const Location found = find_table(argument, argument ? "" : own_program_path());
    table::use_table_file(found.path);
    program_state.alike_tables = found.alike;
}

}  // namespace program
