// ISO 9660 images (a CD-ROM drive of DOSBox's imgmount -t iso), read with libiso9660.
#pragma once

#include <string>
#include <vector>

namespace dos {

struct IsoName {
    std::string name;  // as DOS shows it: the ISO name without its ;1 version
    bool folder = false;
};

// The entries of a folder of the image (/DIR/SUB/); false when the image or the folder
// cannot be read.
bool iso_names(const std::string& image, const std::string& folder, std::vector<IsoName>& names);

}  // namespace dos
