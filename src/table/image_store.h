// The image store: a table inside a FAT disk image, read and written through mtools without
// mounting it. A save writes the new bytes under a fresh 8.3 name in the table's folder, reads
// them back, gives them the table's DOS attributes, and only then renames them over the table,
// so that the old table stays whole whatever fails (mtools itself rewrites a file's clusters in
// place).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "table/table_store.h"

namespace table {

struct ImageChoice {
    std::string image;   // the image file on the host
    std::string inside;  // the table's path inside it: \ or /, any case, no drive letter
    int partition = 0;   // 0: the first FAT file system; N: that partition
    int codepage = 0;    // of the short names, for mtools (0: its own default)
    bool partition_given = false;
    StopCheck stop = nullptr;  // ends a read of the image when the run is to end
    // Only the table's bytes are wanted (--print): its folder is not listed for the name it
    // is stored under, its attributes and what stopped saves left.
    bool bytes_only = false;
};

// The store of the table inside the image (its root's TAVELO.TBL when inside is empty). A
// store whose image holds no FAT file system there, or whose path is none, is made all the
// same: it names the table and says why at every read and save; reason says it too.
std::unique_ptr<TableStore> make_image_store(const ImageChoice& choice, std::string& reason);

}  // namespace table
