/*
 * Reads and replaces one table held in a FAT image, first by looking into the file system directly
 * and, where that gives no answer, by running mtools. Construction settles the inner path and the
 * volume's offset, or keeps a reason that later opens and saves hand back. An open gathers the
 * bytes and, from the folder, the stored spelling, the DOS attributes and names left by stopped
 * saves. A save draws on these to pick a free name, copy the attributes and rename, so an open
 * should come first. Bytes and the image's stat are remembered together, which lets an identity
 * check skip reading an unchanged image.
 */
#include "table/image_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "dos/code_pages.h"
#include "dos/fat_media.h"
#include "dos/fat_reader.h"
#include "dos/mtools.h"
#include "dos/names.h"
#include "table/file_store.h"
#include "table/table_lock.h"
#include "table/table_state.h"
#include "table/text.h"

namespace table {

namespace {

constexpr std::string_view DEFAULT_INSIDE = "TAVELO.TBL";
constexpr std::string_view FRESH_EXTENSION = "NEW";
// This and NOT_FOUND are searched for in the error text of mtools, so their spelling and case have
// to match its wording.
constexpr std::string_view NO_SPACE = "No space left on device";
constexpr std::string_view NOT_FOUND = "not found";

// \ or / alike, no drive letter, the root's TAVELO.TBL when empty; /DIR/NAME.
bool normalized_inside(std::string_view given, std::string& inside, std::string& reason) {
    std::string path(given.empty() ? DEFAULT_INSIDE : given);
    if (path.size() >= 2 && path[1] == ':') {
        reason = "the path inside the image takes no drive letter: " + path;
        return false;
    }
    // The path later becomes an mtools argument, where a pattern could match a file other than the
    // one named, so it is refused here.
    if (const std::string_view special = dos::special_to_mtools(path); !special.empty()) {
        reason = "the path inside the image holds " + std::string(special) +
                 ", which mtools reads as a wildcard: " + path;
        return false;
    }
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    // A path of slashes alone is empty by now, and one that ends in a slash names a folder.
    if (path.empty() || path.back() == '/') {
        reason = "the path inside the image names no file: " + std::string(given);
        return false;
    }
    // Exactly one slash leads: \\DIR\A.TBL becomes /DIR/A.TBL. own_name() and folder() cut at the
    // last slash and rely on there being one.
    inside = "/" + path;
    return true;
}

// Inside the store paths keep /, which mtools takes; this is for the names shown to the user.
std::string with_backslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// FNV-1a: the bytes' identity, to tell at a save whether another program changed them.
uint64_t hash_of(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // The cast matters where char is signed: byte 0xE9 would be -23 there and, widened to 64
        // bits, would flip the upper bits of the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Made from the content alone, with the other three marks 0, so a change to some other file in the
// image does not make the table look changed.
TableIdentity identity_of_bytes(std::string_view bytes) {
    TableIdentity identity;
    identity.exists = true;
    identity.marks = {hash_of(bytes), bytes.size(), 0, 0, 0};
    return identity;
}

// Absence counts only when mtools ran to its end, failed and said so. A run that did not start or
// was stopped says nothing about the file, and open() reports it as an error.
bool not_found(const dos::MtoolsRun& run) {
    return run.ran && !run.stopped && run.status != 0 &&
           run.errors.find(NOT_FOUND) != std::string::npos;
}

// Device and inode tell an image replaced by another file; size and modification time, to the
// nanosecond, tell one written in place.
bool same_stat(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A line of `mattrib` over a folder: its attribute letters, then ::/PATH as the folder holds it.
struct Listed {
    std::string name;
    std::string attributes;  // of A, S, H, R
};

// A line such as "A  R  ::/DIR/X.TBL" gives the name X.TBL and the attributes AR. Lines without
// ::/ are passed over.
std::vector<Listed> attribute_listing(std::string_view text) {
    std::vector<Listed> listed;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline and still counts.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t path = line.find("::/");
        if (path == std::string_view::npos) continue;
        Listed entry;
        // Only the text before the path is scanned, so capitals in the file's name are not taken
        // for attributes.
        for (const char c : line.substr(0, path)) {
            if (c == 'A' || c == 'S' || c == 'H' || c == 'R') entry.attributes += c;
        }
        std::string_view name = line.substr(path + 3);
        while (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        // In the root no slash is left: rfind gives npos, npos + 1 wraps to 0, and the whole name
        // is kept.
        entry.name = std::string(name.substr(name.rfind('/') + 1));
        if (entry.name != "." && entry.name != "..") listed.push_back(entry);
    }
    return listed;
}

// A name a save of this store gives its new file: TAV, five letters, .NEW.
bool is_fresh_name(std::string_view name) {
    // The length is 3 + 5 + 4 = 12. The five in the middle are not checked, and case counts:
    // tav00001.new does not match.
    return name.size() == 12 && name.starts_with("TAV") && name.ends_with(".NEW");
}

// Usable or not is fixed at construction. While unusable_ holds a reason, open(), identity(),
// damage() and save() return before they touch the image.
class ImageStore final : public TableStore {
  public:
    // Writes reason only on failure, so a caller that tests it afterwards has to pass it in empty.
    // name_ is set ahead of the checks that can still fail, so that an unusable store can name its
    // table too.
    ImageStore(const ImageChoice& choice, std::string& reason) : choice_(choice) {
        std::string given_inside = choice.inside;
        if (!normalized_inside(given_inside, inside_, reason)) {
            unusable_ = reason;
            name_ = choice.image + ":" + given_inside;
            return;
        }
        name_ = choice.image + ":" + with_backslashes(inside_);
        // The spelling as given stands in until a folder listing supplies the stored one; a save
        // renames its new file to this name.
        stored_name_ = own_name();
        if (choice.image.find("@@") != std::string::npos) {
            unusable_ = reason = choice.image + ": mtools reads @@ in an image's name as an offset";
            return;
        }
        const dos::FatVolume volume = dos::find_fat_volume(choice.image, choice.partition);
        if (!volume.found) {
            unusable_ = reason = volume.reason;
            return;
        }
        offset_ = volume.offset;
    }

    const std::string& name() const override { return name_; }
    std::string host_file() const override { return choice_.image; }
    dos::TablePlace place() const override { return {choice_.image, inside_, offset_}; }

    OpenedTable open() override {
        OpenedTable opened;
        // Cleared before anything can fail, so that identity() does not answer from an earlier
        // read after an open that went wrong.
        bytes_known_ = false;
        if (!unusable_.empty()) {
            opened.kind = FileKind::REGULAR;
            opened.error_text = unusable_;
            return opened;
        }
        // The stat is taken before the read: if the image changes meanwhile, the remembered stat
        // is the older one and identity() reads again instead of relying on these bytes.
        note_image();
        // The editor reads it itself where it can: no process to start.
        const dos::FatLook look = dos::look_into_fat(choice_.image, offset_, folder(), own_name());
        if (look.answered) {
            take_folder(look.folder);
            served(opened, look.bytes);
            return opened;
        }
        // The bytes and the folder's names and attributes at once: both only read the image.
        std::vector<dos::MtoolsJob> jobs{{{"mcopy", "-i", image_argument(), "::" + inside_, "-"}}};
        if (!choice_.bytes_only)
            jobs.push_back({{"mattrib", "-i", image_argument(), "::" + folder() + "*"}});
        // The results stand in the order of the jobs. The second exists only when the listing was
        // asked for, hence the same test before and after the run.
        const std::vector<dos::MtoolsRun> runs = dos::run_mtools(jobs, reading());
        if (!choice_.bytes_only) take_listing(runs[1]);
        const dos::MtoolsRun& run = runs[0];
        // Tested ahead of the general failure, since a missing file is a failed run too. The kind
        // then keeps its default and there is no error text, only a hint.
        if (not_found(run)) {
            opened.hint = elsewhere_hint();
            return opened;
        }
        // Set before the check, so that a table that could not be read is reported as present with
        // an error, not as missing.
        opened.kind = FileKind::REGULAR;
        if (!run.ok()) {
            opened.error_text = dos::mtools_failure(run);
            return opened;
        }
        served(opened, run.output);
        return opened;
    }

    // Tries the cheapest source first: remembered bytes, then the direct look, then an mcopy run.
    // What the last two read is not remembered, so after a change to the image each call reads it
    // again until the next open or save.
    TableIdentity identity() override {
        if (!unusable_.empty()) return {};
        struct stat now {};
        // The bytes already read stand for the table while the image is as it was then.
        if (bytes_known_ && seen_ && ::stat(choice_.image.c_str(), &now) == 0 &&
            same_stat(now, image_seen_)) {
            return identity_of_bytes(bytes_);
        }
        const dos::FatLook look = dos::look_into_fat(choice_.image, offset_, folder(), own_name());
        if (look.answered) return identity_of_bytes(look.bytes);
        const dos::MtoolsRun run = read_inside(inside_);
        if (!run.ok()) return {};
        return identity_of_bytes(run.output);
    }

    bool read_only() override {
        struct stat info {};
        if (::stat(choice_.image.c_str(), &info) != 0) return false;
        // With no write bit set for owner, group or others the image counts as read-only even for
        // root, whom access() would let write. The R attribute is the one the last listing gave.
        if ((info.st_mode & 0222) == 0 || attributes_.find('R') != std::string::npos) return true;
        // Only a refusal of permission counts here; another cause, such as a file system mounted
        // read-only, comes out in save() with the system's own words.
        return ::access(choice_.image.c_str(), W_OK) != 0 && errno == EACCES;
    }

    bool in_use() override { return dos::image_in_use(choice_.image, RUN_LOCK_BYTE); }
    bool hold(std::string& reason) override { return lock_.hold_image(choice_.image, reason); }
    void let_go() override { lock_.let_go(); }

    std::string damage() override {
        return unusable_.empty() ? dos::fat_damage(choice_.image, offset_) : std::string();
    }

    SaveResult save(std::string_view bytes, StopCheck stop) override {
        if (!unusable_.empty()) return failed(unusable_);
        // A stop seen here ends the save before anything is written, so no new file is left in the
        // image.
        if (stop != nullptr && stop()) {
            SaveResult stopped = failed("");
            stopped.stopped = true;
            return stopped;
        }
        if (::access(choice_.image.c_str(), W_OK) != 0) {
            return failed("cannot write into " + choice_.image + ": " + std::strerror(errno));
        }
        const std::string fresh = folder() + fresh_name();
        const dos::MtoolsSettings with_stop = settings(stop);
        std::string reason;
        const Step step = write_fresh(bytes, fresh, with_stop, reason);
        if (step == Step::STOPPED) {
            SaveResult stopped = failed("");
            stopped.stopped = true;  // the fresh file stays, for the next start to name
            return stopped;
        }
        if (step == Step::FAILED) {
            // Run without the stop check, so that the clean-up is not cut short by a stop. Its own
            // result is ignored: the caller gets the reason of the step that failed.
            dos::run_mtools(dos::MtoolsJob{{"mdel", "-i", image_argument(), "::" + fresh}},
                            settings(nullptr));
            return failed(reason);
        }
        bytes_ = bytes;
        bytes_known_ = true;
        // Taken after the last mtools run, because the save itself changed the image's size or
        // times; with the older stat the next identity() would read the image for nothing.
        note_image();
        SaveResult saved;
        saved.saved = true;
        saved.route = SaveRoute::RENAME;
        saved.path = name_;
        return saved;
    }

    // The names come from the last folder listing; the image is not looked at again.
    std::vector<std::string> leftovers() override {
        std::vector<std::string> named;
        for (const std::string& name : leftovers_)
            named.push_back(choice_.image + ":" + with_backslashes(folder() + name));
        return named;
    }

    std::string copy_base() const override { return name_; }
    std::optional<timespec> modified() override { return std::nullopt; }

    std::string check_arguments() const override {
        std::string arguments = "--image " + shell_quoted(choice_.image);
        if (choice_.partition_given)
            arguments += " --partition " + std::to_string(choice_.partition);
        return arguments + " " + shell_quoted(with_backslashes(inside_));
    }

    // With the image d.img, the name d.img:\SUB\B.TBL opens \SUB\B.TBL with the same partition and
    // code page; a name without that prefix is a host file. reason has to come in empty, as text
    // in it is read as a failure.
    std::unique_ptr<TableStore> store_for(const std::string& name,
                                          std::string& reason) const override {
        const std::string prefix = choice_.image + ":";
        if (name.starts_with(prefix)) {
            ImageChoice other = choice_;
            other.inside = name.substr(prefix.size());
            auto store = std::make_unique<ImageStore>(other, reason);
            if (!reason.empty()) return nullptr;
            return store;
        }
        return make_file_store(name, table_state.file_calls);
    }

  private:
    // FAILED and STOPPED are kept apart because save() deletes the new file after the first and
    // leaves it after the second.
    enum class Step { DONE, FAILED, STOPPED };

    // /DIR/A.TBL splits into the folder /DIR/ and the name A.TBL, and /A.TBL into / and A.TBL. The
    // folder keeps its slash, so a name or * can be appended directly.
    std::string own_name() const { return inside_.substr(inside_.rfind('/') + 1); }
    std::string folder() const { return inside_.substr(0, inside_.rfind('/') + 1); }
    std::string image_argument() const { return dos::mtools_image(choice_.image, offset_); }

    dos::MtoolsSettings settings(StopCheck stop) const { return {choice_.codepage, stop}; }
    // Reads obey the stop check of the choice, while a save obeys the one passed to it.
    dos::MtoolsSettings reading() const { return settings(choice_.stop); }

    dos::MtoolsRun read_inside(const std::string& path) const {
        return dos::run_mtools(dos::MtoolsJob{{"mcopy", "-i", image_argument(), "::" + path, "-"}},
                               reading());
    }

    // When the stat fails, seen_ turns false and identity() disregards image_seen_.
    void note_image() { seen_ = ::stat(choice_.image.c_str(), &image_seen_) == 0; }

    // The parameter is moved from first, so the identity and the opened bytes are both taken from
    // bytes_.
    void served(OpenedTable& opened, std::string bytes) {
        opened.kind = FileKind::REGULAR;
        bytes_ = std::move(bytes);
        bytes_known_ = true;
        opened.identity = identity_of_bytes(bytes_);
        opened.bytes = std::make_unique<BytesInMemory>(bytes_);
    }

    // The table may have been asked for by its long or its short name, so both are compared, and
    // the entry's own spelling is kept for the rename. The table is tested first: one that is
    // itself called like a save's new file is not listed as a leftover.
    void take_folder(const std::vector<dos::FatEntry>& entries) {
        leftovers_.clear();
        for (const dos::FatEntry& entry : entries) {
            if (dos::same_ignoring_case(entry.name, own_name()) ||
                dos::same_ignoring_case(entry.short_name, own_name())) {
                stored_name_ = entry.name;
                attributes_ = entry.attributes;
            } else if (is_fresh_name(entry.name)) {
                leftovers_.push_back(entry.name);
            }
        }
    }

    void take_listing(const dos::MtoolsRun& run) {
        leftovers_.clear();
        // A failed listing does not fail the open: the leftovers are emptied, and the stored name
        // and attributes stay as they were.
        if (!run.ok()) return;
        for (const Listed& entry : attribute_listing(run.output)) {
            if (dos::same_long_name(entry.name, own_name())) {
                stored_name_ = entry.name;
                attributes_ = entry.attributes;
            } else if (is_fresh_name(entry.name)) {
                leftovers_.push_back(entry.name);
            }
        }
    }

    // Where the table is not in the partition looked in: another FAT partition that has it.
    std::string elsewhere_hint() const {
        // A partition the user named is taken at their word, and no other is searched.
        if (choice_.partition_given) return {};
        for (const dos::FatPartition& partition : dos::fat_partitions(choice_.image)) {
            if (partition.offset == offset_) continue;
            // Listing the attributes of the exact path serves as a test for the file without
            // copying its bytes; the first partition that has it is the one named.
            const dos::MtoolsRun run = dos::run_mtools(
                dos::MtoolsJob{{"mattrib", "-i", dos::mtools_image(choice_.image, partition.offset),
                                "::" + inside_}},
                reading());
            if (run.ok()) {
                return "partition " + std::to_string(partition.number) +
                       " holds one: --partition " + std::to_string(partition.number);
            }
        }
        return {};
    }

    std::string fresh_name() const {
        // Process number and clock are mixed so that different runs tend to start at different
        // names. The product may overflow, which for unsigned numbers just wraps.
        uint64_t seed = (static_cast<uint64_t>(::getpid()) << 20) ^
                        static_cast<uint64_t>(::time(nullptr)) * 2654435761ULL;
        for (;;) {
            std::string name = dos::fresh_short_name(seed++, FRESH_EXTENSION);
            // The new file is written with overwriting on, so a name equal to the table's own
            // would destroy it before the check, and one equal to a leftover would destroy that.
            // The next seed is tried until neither matches.
            bool taken = dos::same_ignoring_case(name, own_name());
            for (const std::string& left : leftovers_) taken |= left == name;
            if (!taken) return name;
        }
    }

    // The attribute changes that give the fresh file the table's DOS attributes (it has A).
    std::vector<std::string> attribute_changes() const {
        // A table with R and H but no A gives -a +r +h; one with A alone gives nothing, and the
        // mattrib run is then left out.
        std::vector<std::string> changes;
        if (attributes_.find('A') == std::string::npos) changes.emplace_back("-a");
        for (const char flag : {'R', 'H', 'S'}) {
            if (attributes_.find(flag) != std::string::npos)
                changes.push_back(std::string("+") + static_cast<char>(flag - 'A' + 'a'));
        }
        return changes;
    }

    // The fresh file as the image now holds it: read by the editor where it can, else by mtools.
    Step read_back(const std::string& fresh, const dos::MtoolsSettings& with_stop,
                   std::string& bytes, std::string& reason) const {
        const std::string leaf = fresh.substr(fresh.rfind('/') + 1);
        dos::FatLook look = dos::look_into_fat(choice_.image, offset_, folder(), leaf);
        // A look that answers but does not find the file is not taken as final; mtools is asked as
        // well.
        if (look.answered && look.found) {
            bytes = std::move(look.bytes);
            return Step::DONE;
        }
        const dos::MtoolsRun back = dos::run_mtools(
            dos::MtoolsJob{{"mcopy", "-i", image_argument(), "::" + fresh, "-"}}, with_stop);
        if (back.stopped) return Step::STOPPED;
        if (!back.ok()) {
            reason = "cannot read the new table back from " + choice_.image + ":" +
                     with_backslashes(fresh) + ": " + dos::mtools_failure(back);
            return Step::FAILED;
        }
        bytes = back.output;
        return Step::DONE;
    }

    Step write_fresh(std::string_view bytes, const std::string& fresh,
                     const dos::MtoolsSettings& with_stop, std::string& reason) const {
        const std::string where = choice_.image + ":" + with_backslashes(fresh);
        // The source "-" is standard input, which carries the bytes, and the overwrite options
        // keep mcopy from stopping to ask about a name clash.
        dos::MtoolsJob write{{"mcopy", "-o", "-D", "o", "-i", image_argument(), "-", "::" + fresh}};
        write.input = bytes;
        write.short_names = true;
        const dos::MtoolsRun written = dos::run_mtools(write, with_stop);
        if (written.stopped) return Step::STOPPED;
        // mcopy ends with 0 when the image filled up under it: its words say so.
        if (written.errors.find(NO_SPACE) != std::string::npos) {
            reason = choice_.image + " is full: the new table does not fit into it";
            return Step::FAILED;
        }
        if (!written.ok()) {
            reason = "cannot write the new table into " + choice_.image + ": " +
                     dos::mtools_failure(written);
            return Step::FAILED;
        }
        std::string back_bytes;
        if (const Step step = read_back(fresh, with_stop, back_bytes, reason); step != Step::DONE)
            return step;
        // The whole content is compared before the old table is touched, so a write that ended
        // without an error but lost bytes is caught while the old table still stands.
        if (back_bytes != bytes) {
            reason = "the new table did not read back the same from " + where;
            return Step::FAILED;
        }
        // The attributes go on before the rename, so the table does not appear under its name
        // without them.
        if (const std::vector<std::string> changes = attribute_changes(); !changes.empty()) {
            std::vector<std::string> argv{"mattrib", "-i", image_argument()};
            argv.insert(argv.end(), changes.begin(), changes.end());
            argv.push_back("::" + fresh);
            const dos::MtoolsRun given = dos::run_mtools(dos::MtoolsJob{argv}, with_stop);
            if (given.stopped) return Step::STOPPED;
            if (!given.ok()) {
                reason = "cannot give the new table the attributes of " + name_ + ": " +
                         dos::mtools_failure(given);
                return Step::FAILED;
            }
        }
        // This is the step that replaces the old table. The target is a bare name, so the file
        // stays in its folder, and the clash with the old table is settled by overwriting.
        const dos::MtoolsRun renamed = dos::run_mtools(
            dos::MtoolsJob{{"mren", "-D", "o", "-i", image_argument(), "::" + fresh, stored_name_}},
            with_stop);
        if (renamed.stopped) return Step::STOPPED;
        if (!renamed.ok()) {
            reason = "cannot put the new table in place in " + choice_.image + ": " +
                     dos::mtools_failure(renamed);
            return Step::FAILED;
        }
        return Step::DONE;
    }

    SaveResult failed(std::string reason) const {
        SaveResult result;
        result.reason = std::move(reason);
        result.path = name_;
        return result;
    }

    ImageChoice choice_;
    std::string name_;
    std::string inside_;
    std::string stored_name_;
    uint64_t offset_ = 0;
    std::string unusable_;
    // The table as last read or saved, and the image at that moment.
    std::string bytes_;
    bool bytes_known_ = false;
    struct stat image_seen_ {};
    bool seen_ = false;
    // The new file has A from the start, so for a table whose folder was not listed no attribute
    // is changed.
    std::string attributes_ = "A";
    std::vector<std::string> leftovers_;
    TableLock lock_;
};

}  // namespace

std::unique_ptr<TableStore> make_image_store(const ImageChoice& choice, std::string& reason) {
    // The constructor leaves reason alone on success, so old text would otherwise pass for a
    // failure of this store.
    reason.clear();
    return std::make_unique<ImageStore>(choice, reason);
}

}  // namespace table
