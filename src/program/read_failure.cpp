/*
 * Turns the outcome of a load into words, with an empty string when there is nothing to complain
 * of. nothing_read settles a directory and a missing file itself and leaves the rest to
 * read_failure; refused_as_unreadable prints whatever reason comes back.
 */
#include "program/read_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "table/text.h"

namespace program {

namespace {

constexpr std::string_view NOT_REGULAR = "not a regular file";

}  // namespace

std::string count_of_lines(long n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

std::string read_failure(const table::LoadResult& loaded) {
    // The kind is settled before any error is looked at, and a ready-made text wins over an errno
    // value.
    if (loaded.kind == table::FileKind::OTHER) return std::string(NOT_REGULAR);
    if (!loaded.open_error_text.empty()) return loaded.open_error_text;
    if (loaded.open_error != 0) return std::strerror(loaded.open_error);
    if (loaded.read_error != 0) return std::strerror(loaded.read_error);
    return {};
}

std::string nothing_read(const table::LoadResult& loaded, bool missing_counts) {
    if (loaded.kind == table::FileKind::DIRECTORY) return std::strerror(EISDIR);
    // A missing file with open_error set falls through, so that the error itself is told.
    if (missing_counts && loaded.kind == table::FileKind::MISSING && loaded.open_error == 0) {
        const std::string missing = std::strerror(ENOENT);
        return loaded.hint.empty() ? missing : missing + "; " + loaded.hint;
    }
    return read_failure(loaded);
}

void say_cannot_read(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "tavelo-edit: cannot read %s: %s\n", table::escaped(name).c_str(),
                 table::escaped(why).c_str());
}

bool refused_as_unreadable(const std::string& name, const table::LoadResult& loaded) {
    const std::string why = nothing_read(loaded, true);
    if (!why.empty()) say_cannot_read(name, why);
    return !why.empty();
}

}  // namespace program
