// Any bytes load; whatever they load saves and loads back into the same cells.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "table/file_calls.h"
#include "table/operation_table.h"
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
// can only be written as an empty field.
uint8_t written_pause(uint8_t flag) {
    return flag == 0 ? ',' : flag;
}

void expect(bool same, const char* what, std::size_t row) {
    if (same) return;
    std::fprintf(stderr, "a saved table read back differently: %s of row %zu\n", what, row);
    std::abort();
}

void expect_same_cells(const table::OperationTable& first, const table::OperationTable& second) {
    expect(std::strcmp(first.title.data(), second.title.data()) == 0, "title", 0);
    expect(first.foreground == second.foreground && first.background == second.background, "colors",
           0);
    expect(first.count == second.count, "count", 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(first.count); ++i) {
        expect(first.keys[i] == second.keys[i], "key", i);
        expect(written_pause(first.pause_flags[i]) == second.pause_flags[i], "pause flag", i);
        expect(std::strcmp(first.descriptions[i].data(), second.descriptions[i].data()) == 0,
               "description", i);
        expect(std::strcmp(first.drives[i].data(), second.drives[i].data()) == 0, "drive", i);
        expect(std::strcmp(first.paths[i].data(), second.paths[i].data()) == 0, "path", i);
        expect(std::strcmp(first.programs[i].data(), second.programs[i].data()) == 0, "program", i);
        expect(std::strcmp(first.parameters[i].data(), second.parameters[i].data()) == 0,
               "parameters", i);
    }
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
    table::table_path = INPUT;
    table::load_table();
    const table::OperationTable first = table::operation_table;

    table::table_path = SAVED;
    if (!table::save_table().saved) std::abort();
    table::restore_built_in_table();
    table::load_table();
    expect_same_cells(first, table::operation_table);
    return 0;
}
