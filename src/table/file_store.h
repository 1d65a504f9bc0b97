// The file store: a table that is a file of the host's file systems.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "table/file_calls.h"
#include "table/table_store.h"

namespace table {

// The store of the table file at path, through these system calls.
std::unique_ptr<TableStore> make_file_store(std::string path, const FileCalls& calls);

// What the file store's saves do that a copy beside the table does too: every byte written
// through the file calls (a short write is an error), and the mode a new file gets.
bool write_all(const FileCalls& calls, int fd, std::string_view bytes);
mode_t new_file_mode();

}  // namespace table
