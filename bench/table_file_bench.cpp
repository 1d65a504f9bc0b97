// Load and save of a full table: 20 rows, every cell at its full width.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "table/image_store.h"
#include "table/mtools.h"
#include "table/table_file.h"
#include "table/table_state.h"
#include "table/text.h"

namespace {

std::string scratch_path() {
    const char* directory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(directory) + "/tavelo-bench-" + std::to_string(::getpid()) + ".tbl";
}

void fill_full_table() {
    auto& t = table::operation_table;
    t.count = table::MAX_OPERATIONS;
    table::copy_bounded(t.title, std::string(80, 'T'));
    for (std::size_t i = 0; i < static_cast<std::size_t>(table::MAX_OPERATIONS); ++i) {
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
    table::use_table_file(scratch_path());
    fill_full_table();
    table::save_table(table::table_store(), table::operation_table);
}

void BM_LoadFullTable(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        table::load_table(table::table_store(), table::operation_table);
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

// A table inside a disk image: a 1.44 MB floppy, or a 512 MB hard disk with its FAT partition
// at 1 MiB, made here; its bytes against a bare mcopy read and write of the same file.
struct Image {
    std::string path;
    std::string mtools_argument;
};

Image make_image(bool hard_disk) {
    const char* directory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    Image image;
    image.path = std::string(directory) + "/tavelo-bench-" + std::to_string(::getpid()) +
                 (hard_disk ? "-hd.img" : "-fd.img");
    const std::string made = hard_disk ? "truncate -s 512M " + image.path +
                                             " && echo 'start=2048, type=c' | sfdisk -q " +
                                             image.path + " && mkfs.vfat -F 32 --offset 2048 " +
                                             image.path + " >/dev/null 2>&1"
                                       : "mkfs.vfat -C " + image.path + " 1440 >/dev/null";
    if (std::system(made.c_str()) != 0) std::abort();
    image.mtools_argument = hard_disk ? image.path + "@@1048576" : image.path;
    table::restore_built_in_table();
    fill_full_table();
    const std::string text = table::table_file_text(table::operation_table);
    table::run_mtools({"mcopy", "-o", "-i", image.mtools_argument, "-", "::TAVELO.TBL"}, text);
    return image;
}

void BM_ImageOpenAndSave(benchmark::State& state) {
    const Image image = make_image(state.range(0) != 0);
    std::string reason;
    if (!table::choose_image_table(image.path, "", 0, reason)) std::abort();
    for (auto _ : state) {
        table::load_table(table::table_store(), table::operation_table);
        benchmark::DoNotOptimize(table::table_store().identity(table::table_name()));  // Q's look
        if (!table::save_table(table::table_store(), table::operation_table).saved) std::abort();
    }
    table::reset_table_state();
    std::remove(image.path.c_str());
}
BENCHMARK(BM_ImageOpenAndSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareMcopyReadAndWrite(benchmark::State& state) {
    const Image image = make_image(state.range(0) != 0);
    for (auto _ : state) {
        const table::MtoolsRun read =
            table::run_mtools({"mcopy", "-i", image.mtools_argument, "::TAVELO.TBL", "-"});
        table::run_mtools({"mcopy", "-o", "-i", image.mtools_argument, "-", "::TAVELO.TBL"},
                          read.output);
    }
    std::remove(image.path.c_str());
}
BENCHMARK(BM_BareMcopyReadAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// --rounds N: N loads and saves and nothing else, for counting instructions.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) {
        prepare();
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
