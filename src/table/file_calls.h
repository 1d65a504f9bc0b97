// The system calls that saving goes through, so that a test can make any one of them fail.
#pragma once

#include <sys/types.h>

namespace table {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

const FileCalls& system_file_calls();

// What save_table uses; the system calls unless a test put others in.
extern FileCalls file_calls;

}  // namespace table
