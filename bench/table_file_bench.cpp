// Load and save of a full table: 20 rows, every cell at its full width.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "table/table_file.h"
#include "table/table_state.h"
#include "table/text.h"

namespace {

// The process id keeps two runs at the same time from writing the same file. /dev/shm, held in
// memory, is taken when it can be written, so disk speed weighs less on the timings; otherwise the
// file goes to /tmp.
std::string scratch_path() {
    const char* directory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(directory) + "/tavelo-bench-" + std::to_string(::getpid()) + ".tbl";
}

void fill_full_table() {
    auto& t = table::operation_table;
    t.count = table::MAX_OPERATIONS;
    table::copy_bounded(t.title, std::string(80, 'T'));
    for (std::size_t i = 0; i < static_cast<std::size_t>(table::MAX_OPERATIONS); ++i) {
        // Twenty rows get the keys 'A' to 'T', so no two rows share one.
        t.keys[i] = static_cast<uint16_t>('A' + i);
        t.pause_flags[i] = 'P';
        table::copy_bounded(t.descriptions[i], std::string(40, 'd'));
        table::copy_bounded(t.drives[i], "CD");
        table::copy_bounded(t.paths[i], std::string(40, 'p'));
        table::copy_bounded(t.programs[i], std::string(12, 'g'));
        table::copy_bounded(t.parameters[i], std::string(60, 'q'));
    }
}

void prepare() {
    // The path is set before the save, and the save leaves a file for the load loops to read.
    table::use_table_file(scratch_path());
    fill_full_table();
    table::save_table(table::table_store(), table::operation_table);
}

void BM_LoadFullTable(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        table::load_table(table::table_store(), table::operation_table);
        // Passing the count through DoNotOptimize keeps the compiler from dropping the loaded
        // result.
        benchmark::DoNotOptimize(table::operation_table.count);
    }
    std::remove(table::table_name().c_str());
}
BENCHMARK(BM_LoadFullTable);

void BM_SaveFullTable(benchmark::State& state) {
    prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            table::save_table(table::table_store(), table::operation_table).saved);
    std::remove(table::table_name().c_str());
}
BENCHMARK(BM_SaveFullTable);

}  // namespace

// --rounds N: N loads and saves and nothing else, for counting instructions.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) {
        prepare();
        // prepare saves once before the loop, so --rounds 5 costs five loads and six saves;
        // --rounds 0, or text that atoi reads as 0, leaves just that setup, a baseline to
        // subtract.
        for (int i = std::atoi(argv[2]); i > 0; --i) {
            table::load_table(table::table_store(), table::operation_table);
            table::save_table(table::table_store(), table::operation_table);
        }
        std::remove(table::table_name().c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
