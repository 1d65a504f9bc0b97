// The image store: a table inside a FAT disk image, read and written through mtools without
// mounting it. A save writes the new bytes under a fresh 8.3 name in the table's folder, reads
// them back, and only then renames them over the table, so that the old table stays whole
// whatever fails (mtools itself rewrites a file's clusters in place).
#pragma once

#include <string>
#include <string_view>

#include "table/table_store.h"

namespace table {

const TableStore& image_store();

// Makes the table inside image (at path_inside: \ or /, any letter case, no drive letter; its
// root's TAVELO.TBL when empty) the run's table: chooses the store and sets the table path to
// IMAGE:\PATH. Partition 0 takes the first FAT file system; N that partition. False with why
// when the image holds no FAT file system there or the path is not one.
bool choose_image_table(const std::string& image, std::string_view path_inside, int partition,
                        std::string& reason);

}  // namespace table
