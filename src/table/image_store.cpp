/*
 * Gives the editor a table inside a FAT image by running mtools commands, and holds the whole
 * table in memory between open and close. choose_image_table has to run first: it fills the one
 * ImageTable in table_state that the store's functions work from, which is why they ignore their
 * path arguments. Opening copies the table out, hashes it and notes its stored name; reading then
 * hands the bytes out in pieces. A save needs no open table, just the bytes it is given and that
 * name.
 */
#include "table/image_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <vector>

#include "table/disk_image.h"
#include "table/mtools.h"
#include "table/table_state.h"
#include "table/text.h"

namespace table {

namespace {

constexpr std::string_view DEFAULT_INSIDE = "TAVELO.TBL";
// read_image and close_image ignore this number, so nothing is read from or closed on the real
// descriptor 0.
constexpr int SERVED = 0;  // the descriptor the reader is given: the bytes are in memory

ImageTable& image() {
    return table_state.image_table;
}

// What mtools is given for the image: a partition as IMAGE@@OFFSET.
std::string image_argument() {
    return mtools_image(image().image, image().offset);
}

// Keeps the closing slash: /DATA/A.TBL gives /DATA/ and /A.TBL gives /. The path has a slash to
// find because normalized_inside puts one in front.
std::string inside_folder() {
    const std::size_t slash = image().inside.rfind('/');
    return image().inside.substr(0, slash + 1);
}

std::string inside_name() {
    return image().inside.substr(image().inside.rfind('/') + 1);
}

MtoolsRun read_inside(const std::string& inside) {
    return run_mtools({"mcopy", "-i", image_argument(), "::" + inside, "-"});
}

// An absent table is told from a real failure by the message text alone. If mtools could not be
// run, ran is false and the table does not count as absent.
bool not_found(const MtoolsRun& run) {
    return run.ran && run.status != 0 && run.errors.find("not found") != std::string::npos;
}

// FNV-1a: the bytes' identity, to tell at a save whether another program changed them.
uint64_t hash_of(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // Without the cast a byte above 127 could be sign-extended and flip the upper bits of the
        // hash too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The hash goes into the inode field, while device and time keep their defaults, so comparing two
// identities depends on the content alone: a rewrite with the same bytes counts as no change.
FileIdentity identity_of_bytes(std::string_view bytes) {
    FileIdentity identity;
    identity.exists = true;
    identity.inode = static_cast<ino_t>(hash_of(bytes));
    identity.size = static_cast<off_t>(bytes.size());
    return identity;
}

std::vector<std::string> listing_argv() {
    return {"mdir", "-b", "-i", image_argument(), "::" + inside_folder()};
}

// The table's name as its folder's listing holds it (a long name, or the case it was written
// in).
std::string stored_name(const MtoolsRun& listing) {
    // With prices.tbl asked for and Prices.tbl listed, this gives Prices.tbl, the name save_image
    // later renames to. A failed or unmatched listing falls back to the name as given, so it does
    // not make the open fail.
    for (const std::string& name : listed_names(listing.output)) {
        if (same_ignoring_case(name, inside_name())) return name;
    }
    return inside_name();
}

OpenedTable open_image(const std::string&) {
    OpenedTable opened;
    ImageTable& held = image();
    held.bytes.clear();
    held.served = 0;
    if (!held.unusable.empty()) {
        // REGULAR together with an error text keeps an unusable image apart from an absent table,
        // which is returned below without either.
        opened.kind = FileKind::REGULAR;
        opened.error_text = held.unusable;
        return opened;
    }
    // The bytes and the folder's listing at once: both only read the image.
    const std::vector<MtoolsRun> runs = run_mtools_together(
        {{"mcopy", "-i", image_argument(), "::" + held.inside, "-"}, listing_argv()});
    // Results come in the order of the commands: runs[0] is the copy, runs[1] the listing.
    const MtoolsRun& run = runs[0];
    if (not_found(run)) return opened;
    opened.kind = FileKind::REGULAR;
    if (!run.ran || run.status != 0) {
        opened.error_text = mtools_failure(run);
        return opened;
    }
    held.bytes = run.output;
    held.name = stored_name(runs[1]);
    opened.identity = identity_of_bytes(held.bytes);
    opened.fd = SERVED;
    return opened;
}

ssize_t read_image(int, void* data, std::size_t size) {
    ImageTable& held = image();
    // With 10 bytes held and 8 served, a request for 4 gets 2 and the next gets 0, which ends the
    // table as read() would.
    const std::size_t left = held.bytes.size() - held.served;
    const std::size_t given = left < size ? left : size;
    held.bytes.copy(static_cast<char*>(data), given, held.served);
    held.served += given;
    return static_cast<ssize_t>(given);
}

// served keeps its value here; open_image sets it back to 0 before the next read.
int close_image(int) {
    image().bytes.clear();
    image().bytes.shrink_to_fit();
    return 0;
}

// Copies the whole table out of the image at each call, as the identity is made from its bytes. A
// failed copy gives the default identity.
FileIdentity image_identity(const std::string&) {
    if (!image().unusable.empty()) return {};
    const MtoolsRun run = read_inside(image().inside);
    if (!run.ran || run.status != 0) return {};
    return identity_of_bytes(run.output);
}

bool image_read_only(const std::string&) {
    return ::access(image().image.c_str(), W_OK) != 0;
}

bool image_busy(const std::string&) {
    return image_in_use(image().image);
}

// A fresh upper-case 8.3 name, so that mtools makes no long name entry for it.
std::string fresh_name() {
    static constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned long seed = (static_cast<unsigned long>(::getpid()) << 16) ^
                         static_cast<unsigned long>(::time(nullptr)) * 2654435761UL;
    std::string name = "TAV";
    for (int i = 0; i < 5; ++i) {
        // Takes base-36 digits from the low end: a seed of 37 gives B, B, A, A, A, so
        // TAVBBAAA.NEW, eight characters before the dot.
        name += LETTERS[seed % LETTERS.size()];
        seed /= LETTERS.size();
    }
    return name + ".NEW";
}

SaveResult failed(std::string reason) {
    SaveResult result;
    result.reason = std::move(reason);
    result.path = table_state.table_path;
    return result;
}

SaveResult save_image(const std::string&, std::string_view bytes, SaveMode mode) {
    ImageTable& held = image();
    if (!held.unusable.empty()) return failed(held.unusable);
    // The one point where a stop is honoured: nothing has been written to the image yet, and from
    // here on the save runs to its end.
    if (save_stopped(mode)) {
        SaveResult stopped = failed("");
        stopped.stopped = true;
        return stopped;
    }
    const std::string fresh = inside_folder() + fresh_name();
    const std::string where = held.image + ":" + fresh;
    // -D o makes mcopy overwrite a file of the same name without asking. Empty bytes reach it as
    // /dev/null.
    const MtoolsRun written = run_mtools(
        {"mcopy", "-o", "-D", "o", "-i", image_argument(), "-", "::" + fresh}, bytes, true);
    // The default MtoolsRun is just a filler: the first branch below has already caught a failed
    // write.
    const MtoolsRun back = written.ran && written.status == 0 ? read_inside(fresh) : MtoolsRun{};
    std::string reason;
    if (!written.ran || written.status != 0) {
        reason = "cannot write the new table into " + held.image + ": " + mtools_failure(written);
    } else if (!back.ran || back.status != 0 || back.output != bytes) {
        reason = "the new table did not read back the same from " + where;
    } else {
        // Here -D o lets the rename replace the existing table. The target is the bare stored
        // name, so the table keeps its spelling.
        const MtoolsRun renamed =
            run_mtools({"mren", "-D", "o", "-i", image_argument(), "::" + fresh, held.name});
        if (renamed.ran && renamed.status == 0) {
            SaveResult saved;
            saved.saved = true;
            saved.route = SaveRoute::RENAME;
            saved.path = table_state.table_path;
            return saved;
        }
        reason =
            "cannot put the new table in place in " + held.image + ": " + mtools_failure(renamed);
    }
    // All failures after the stop check end here. The result of the delete is ignored, so the
    // reason reported is that of the step that failed first.
    run_mtools({"mdel", "-i", image_argument(), "::" + fresh});
    return failed(reason);
}

// This store keeps no descriptor of a replaced table, but the function table needs an entry.
void release_image() {}

std::string image_host_file(const std::string&) {
    return image().image;
}

// \ or / alike, no drive letter, the root's TAVELO.TBL when empty.
bool normalized_inside(std::string_view given, std::string& inside, std::string& reason) {
    std::string path(given.empty() ? DEFAULT_INSIDE : given);
    if (path.size() >= 2 && path[1] == ':') {
        reason = "the path inside the image takes no drive letter: " + path;
        return false;
    }
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty() || path.back() == '/') {
        reason = "the path inside the image names no file: " + std::string(given);
        return false;
    }
    inside = "/" + path;
    return true;
}

}  // namespace

const TableStore& image_store() {
    // The entries are positional and must follow the order of the fields in TableStore.
    static const TableStore store{open_image,     read_image,      close_image,
                                  image_identity, image_read_only, save_image,
                                  release_image,  image_busy,      image_host_file};
    return store;
}

bool choose_image_table(const std::string& image_path, std::string_view path_inside, int partition,
                        std::string& reason) {
    ImageTable& held = image();
    held = ImageTable{};
    held.image = image_path;
    // Set before the checks, so that after a failed choice opens and saves still come to this
    // store and answer with the text in unusable.
    table_state.store = &image_store();
    std::string inside;
    if (!normalized_inside(path_inside, inside, reason)) {
        held.unusable = reason;
        table_state.table_path = image_path + ":" + std::string(path_inside);
        return false;
    }
    held.inside = inside;
    // The spelling as given, until open_image finds the one in the folder's listing.
    held.name = inside.substr(inside.rfind('/') + 1);
    std::string shown = inside;
    for (char& c : shown) {
        if (c == '/') c = '\\';
    }
    table_state.table_path = image_path + ":" + shown;
    const FatVolume volume = find_fat_volume(image_path, partition);
    if (!volume.found) {
        held.unusable = reason = volume.reason;
        return false;
    }
    held.offset = volume.offset;
    return true;
}

}  // namespace table
