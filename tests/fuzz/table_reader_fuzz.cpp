// Any bytes load; whatever they load saves and loads back into the same cells.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "table/file_calls.h"
#include "table/table_file.h"

namespace {

// In memory where the machine has it: every run writes and renames two files.
std::string scratch(const char* role) {
    const char* directory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(directory) + "/tavelo-fuzz-" + std::to_string(::getpid()) + "-" + role +
           ".tbl";
}

const std::string INPUT = scratch("in");
const std::string SAVED = scratch("saved");

void remove_scratch() {
    std::remove(INPUT.c_str());
    std::remove(SAVED.c_str());
}

// An empty pause field reads as a comma; a zero flag (a line ending after its first comma)
// can only be written as an empty field, so it comes back as a comma.
table::OperationTable as_written(table::OperationTable t) {
    for (uint8_t& flag : t.pause_flags) {
        if (flag == 0) flag = ',';
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = [] {
        table::file_calls.fsync = [](int) { return 0; };  // durability is not under test here
        return std::atexit(remove_scratch) == 0;
    }();
    (void)prepared;
    std::FILE* input = std::fopen(INPUT.c_str(), "wb");
    if (input == nullptr) return 0;
    std::fwrite(data, 1, size, input);
    std::fclose(input);

    table::restore_built_in_table();
    table::use_table_file(INPUT);
    table::load_table(table::table_store(), table::operation_table);
    const table::OperationTable first = as_written(table::operation_table);

    table::use_table_file(SAVED);
    if (!table::save_table(table::table_store(), table::operation_table).saved) std::abort();
    table::restore_built_in_table();
    table::load_table(table::table_store(), table::operation_table);
    const std::string difference = table::first_difference(first, table::operation_table);
    if (!difference.empty()) {
        std::fprintf(stderr, "a saved table read back differently: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
