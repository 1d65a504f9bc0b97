/*
 * Builds the table of real system calls once, on first use, in the field order of FileCalls;
 * open_file gives the variadic open a fixed signature.
 */
#include "table/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace table {

namespace {

int open_file(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

}  // namespace

const FileCalls& system_file_calls() {
    static const FileCalls calls{open_file, ::read,      ::write, ::fstat,  ::fsync,  ::fchmod,
                                 ::fchown,  ::ftruncate, ::close, ::rename, ::unlink, ::linkat};
    return calls;
}

}  // namespace table
