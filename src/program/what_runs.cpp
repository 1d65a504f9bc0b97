/*
 * Finds out what a table row would run, and on which drives to look for it. The drives are copied
 * from the program state on first use and the copy is kept there, so the table's disk image joins
 * the copy while state.drives stays as it was.
 */
#include "program/what_runs.h"

#include "dos/fat_media.h"
#include "program/program_state.h"
#include "table/table_state.h"

namespace program {

namespace {

// The table's disk image as a drive, unless a drive has it already.
void add_table_image(dos::DriveMap& map, const dos::TablePlace& place) {
    if (place.inside.empty()) return;
    for (const auto& [letter, drive] : map.drives) {
        if (drive.image() && drive.path == place.host_file) return;
    }
    // An image without partitions is taken for a floppy. Where the chosen letter is already in
    // use, the image is left out rather than put over that drive.
    const char letter = dos::fat_partitions(place.host_file).empty() ? 'A' : 'C';
    if (map.drives.contains(letter)) return;
    map.drives[letter] = dos::Drive{dos::Drive::FAT_IMAGE, place.host_file, place.offset};
}

}  // namespace

dos::Verdict look_for_program(dos::Drives& drives, const table::TableStore& store,
                              const table::OperationTable& t, std::size_t row) {
    const dos::RowProgram program{t.drives[row].data(), t.paths[row].data(),
                                  t.programs[row].data()};
    return dos::look_for_program(drives, program, store.place());
}

dos::Drives* drives_to_browse() {
    ProgramState& state = program_state;
    if (!state.browse_drives) {
        const dos::Drives& drives = state.drives;
        auto& browse = state.browse_drives.emplace();
        browse.map = drives.map;
        browse.letters = drives.letters;
        browse.codepage = drives.codepage;
        browse.mtools = drives.mtools;
        add_table_image(browse.map, table::table_store().place());
    }
    return state.browse_drives->empty() ? nullptr : &*state.browse_drives;
}

}  // namespace program
