// The system calls that reading and saving the table go through, so that a test can make any
// one of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace table {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* data, size_t size);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fstat)(int fd, struct stat* info);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*ftruncate)(int fd, off_t length);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*linkat)(int from_directory, const char* from, int to_directory, const char* to,
                  int flags);
};

const FileCalls& system_file_calls();

}  // namespace table
