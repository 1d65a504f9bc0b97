#include "dos/iso_image.h"

#include <cdio/iso9660.h>

namespace dos {

namespace {

// GAME.EXE;1 as DOS shows it: GAME.EXE; a name without extension loses its dot too.
std::string dos_name_of(const char* iso) {
    std::string name(iso);
    if (const std::size_t version = name.find(';'); version != std::string::npos)
        name.erase(version);
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

}  // namespace

bool iso_names(const std::string& image, const std::string& folder, std::vector<IsoName>& names) {
    names.clear();
    // The plain ISO 9660 names, as DOS reads them: no Joliet or Rock Ridge names.
    iso9660_t* iso = iso9660_open_ext(image.c_str(), ISO_EXTENSION_NONE);
    if (iso == nullptr) return false;
    CdioList_t* entries = iso9660_ifs_readdir(iso, folder.c_str());
    if (entries == nullptr) {
        iso9660_close(iso);
        return false;
    }
    for (CdioListNode_t* node = _cdio_list_begin(entries); node != nullptr;
         node = _cdio_list_node_next(node)) {
        const auto* entry = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
        const std::string name = dos_name_of(entry->filename);
        if (name.empty() || name == "." || name == ".." || entry->filename[0] == '\0' ||
            entry->filename[0] == '\1') {
            continue;
        }
        names.push_back({name, entry->type == iso9660_stat_s::_STAT_DIR});
    }
    _cdio_list_free(entries, true, reinterpret_cast<CdioDataFree_t>(iso9660_stat_free));
    iso9660_close(iso);
    return true;
}

}  // namespace dos
