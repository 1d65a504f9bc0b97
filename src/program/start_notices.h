// The start: the table read through the run's store, and the words the first previews say
// about it (a read error, the spellings alike, lines a save would change, programs that are not
// there, what a stopped save left).
#pragma once

namespace program {

// Reads the table; every notice it has is queued for the first previews, one after the other.
void load_table_file();

}  // namespace program
