// The start: the table read through the run's store, and the words the first previews say
// about it (a read error, the spellings alike, lines a save would change, programs that are not
// there, what a stopped save left).
#pragma once

namespace program {

// Reads the table; every notice it has is queued for the first previews, one after the other.
void load_table_file();

// The same in two steps: the header and the rows, which the first frame needs; then, once it is
// shown, the rest of the file (a large one takes a while): the lines a save would change, the
// end-of-file mark, the notices. The second step does nothing when there is nothing left.
void start_loading_table_file();
void finish_loading_table_file();

// Whether the second step has the rest of the file still to read.
bool table_file_pending();

}  // namespace program
