/*
 * Runs one program in a DOSBox child and finds out its errorlevel. try_in_dosbox leads: prepare
 * fills a scratch folder with a batch file, the configurations and a copy of the table's image,
 * start_dosbox forks, and wait_for polls until the child ends, is stopped or runs out of time. The
 * errorlevel comes back through a file that the batch file writes on the scratch drive, not
 * through DOSBox's exit status. The Scratch object removes the folder on every return, so that
 * file must be read while it still lives.
 */
#include "dos/dosbox_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "dos/batch_lines.h"
#include "dos/fat_media.h"
#include "dos/host_folders.h"
#include "dos/host_programs.h"
#include "dos/names.h"

extern char** environ;

namespace dos {

namespace {

// The pid of the editor and mkdtemp's suffix follow this in a folder's name; remove_stale_scratch
// reads the pid back from right after it, so prepare and that function must agree on the form.
constexpr std::string_view SCRATCH_PREFIX = "tavelo-try-";
constexpr std::string_view BATCH_NAME = "TAVTRY.BAT";
constexpr std::string_view RESULT_NAME = "RESULT.TXT";
constexpr std::string_view TABLE_IMAGE_COPY = "table.img";
constexpr int HIGHEST_ERRORLEVEL = 255;
constexpr auto WAIT_SLICE = std::chrono::milliseconds(20);
// DOSBox 0.74 mounts a hard disk image only with its geometry given: 512-byte sectors, 63 of
// them a track, 16 heads.
constexpr uint64_t CYLINDER_BYTES = 512ULL * 63 * 16;

// Only an absolute TMPDIR is taken, as the folder ends up in DOSBox's arguments and in a mount
// line; unset, empty or relative gives /tmp.
std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder == '/' ? folder : "/tmp";
}

// Called by nftw for each entry; a result other than 0 ends the walk, so the first entry that
// cannot be removed leaves the rest in place.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

void remove_tree(const std::string& folder) {
    // FTW_DEPTH hands over a folder after its contents, without which remove would fail on a
    // folder that is not empty. FTW_PHYS keeps the walk from following symbolic links: the link
    // goes, its target stays. An empty name is a Scratch that never got its folder.
    if (!folder.empty()) ::nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// What a try of an editor that was killed left: its folder, when that editor is gone.
void remove_stale_scratch(const std::string& parent) {
    DIR* listing = ::opendir(parent.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(SCRATCH_PREFIX)) continue;
        // strtol stops at the dash after the pid: tavelo-try-4321-Ab12Cd gives 4321. A name with
        // no number there gives 0 and is passed over below.
        const long pid =
            std::strtol(std::string(name.substr(SCRATCH_PREFIX.size())).c_str(), nullptr, 10);
        const std::string path = parent + "/" + std::string(name);
        struct stat info {};
        // lstat, so that a symbolic link does not count as a folder. A pid of 0 or less must not
        // reach kill, where it would mean a process group or every process.
        if (pid <= 0 || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; a refusal for lack of permission means it lives, and its folder stays.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) remove_tree(path);
    }
    ::closedir(listing);
}

bool write_file(const std::string& path, const std::string& text) {
    // O_EXCL makes this fail on a file that is already there rather than overwrite it; mode 0600
    // keeps the text to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    // A write that failed leaves done short of the size; close counts too, since some file systems
    // report a failed write only there.
    return ::close(fd) == 0 && done == text.size();
}

bool copy_file(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool fine = out >= 0;
    while (fine) {
        // With null offsets each call moves on both files' own positions, so the loop carries on
        // where the last call stopped, at most 1 GiB at a time. 0 is the end of the source: an
        // empty file gives an empty copy and true.
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied == 0) break;
        fine = copied > 0;
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0) fine = false;
    return fine;
}

// A host path in a mount line, quoted; false when DOSBox could not take it (a quote, a control
// character).
bool quoted_path(const std::string& path, std::string& quoted, std::string& reason) {
    for (const char c : path) {
        // The cast matters for UTF-8: where char is signed, bytes from 0x80 up would be negative
        // and count as control characters. A line break let through would start a new command in
        // [autoexec].
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
            reason = "DOSBox cannot mount a path with a quote or a control character: " + path;
            return false;
        }
    }
    quoted = "\"" + path + "\"";
    return true;
}

// The mount line of a drive.
bool mount_line(char letter, const Drive& drive, std::string& line, std::string& reason) {
    std::string path;
    if (!quoted_path(drive.path, path, reason)) return false;
    const std::string name(1, letter);
    if (drive.kind == Drive::FOLDER) {
        line = "@mount " + name + " " + path;
    } else if (drive.kind == Drive::ISO_IMAGE) {
        // What is neither a folder nor an ISO image is a FAT image: with no partitions it is
        // mounted as a floppy, otherwise as a hard disk with its geometry worked out from the
        // file's size.
        line = "@imgmount " + name + " " + path + " -t iso";
    } else if (fat_partitions(drive.path).empty()) {
        line = "@imgmount " + name + " " + path + " -t floppy";
    } else {
        struct stat info {};
        if (::stat(drive.path.c_str(), &info) != 0) {
            reason = drive.path + ": " + std::strerror(errno);
            return false;
        }
        // Whole cylinders only, the remainder dropped: an image of 104857600 bytes over 516096 a
        // cylinder gives 203, hence -size 512,63,16,203.
        const uint64_t cylinders = static_cast<uint64_t>(info.st_size) / CYLINDER_BYTES;
        line = "@imgmount " + name + " " + path + " -size 512,63,16," + std::to_string(cylinders) +
               " -t hdd";
    }
    return true;
}

// The user's configuration with only the lines of its [autoexec] that set up drives and the
// keyboard: DOSBox runs every configuration's [autoexec], and the programs it starts, or its
// exit, must not run.
std::string user_configuration(const std::string& text) {
    std::string out;
    std::string section;
    for (const std::string& line : batch_lines(text)) {
        const std::string stripped = trimmed(line);
        if (stripped.starts_with("[")) section = upper_case(stripped);
        bool keep = true;
        // Only lines inside [autoexec] are sifted; its header and all other sections pass as they
        // are. "@mount c /dos" stays, "GAME.EXE" goes, and so do blank lines and comments there,
        // whose first word is none of the three.
        if (section == "[AUTOEXEC]" && !stripped.starts_with("[")) {
            const std::vector<std::string> words = words_of(stripped);
            std::string command = words.empty() ? std::string() : upper_case(words[0]);
            if (command.starts_with("@")) command.erase(0, 1);
            keep = command == "MOUNT" || command == "IMGMOUNT" || command == "KEYB";
        }
        if (keep) out += line + "\n";
    }
    return out;
}

// A free letter for the scratch drive, from Y down.
char scratch_letter(const DriveMap& map) {
    // Tries Y to D, 22 letters; Z is left out because DOSBox keeps its own drive there, A to C
    // because programs expect them to be ordinary drives. 0 when all are taken.
    for (char letter = 'Y'; letter > 'C'; --letter) {
        if (!map.drives.contains(letter)) return letter;
    }
    return 0;
}

// %% in a batch file is one %: the parameters reach the program as typed.
std::string batch_text(std::string_view parameters) {
    std::string out;
    for (const char c : parameters) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

// The batch file goes to the row's drive and folder, sets PATH, calls the program, then finds its
// errorlevel by a ladder of tests and writes it to the scratch drive as E and the number.
std::string batch_file(const TryRow& row, char scratch, bool headless) {
    const std::string result = std::string(1, scratch) + ":\\" + std::string(RESULT_NAME);
    std::vector<std::string> lines{"@ECHO OFF", std::string(1, row.drive) + ":"};
    if (!row.path.empty()) lines.push_back("CD " + row.path);
    if (!row.search_path.empty()) lines.push_back("SET PATH=" + row.search_path);
    // CALL, because a program that is itself a batch file would otherwise not return here, and the
    // tests below would never run.
    std::string call = "CALL " + row.program;
    if (!row.parameters.empty()) call += " " + batch_text(row.parameters);
    lines.push_back(call);
    // DOSBox's own exit status says nothing of the program's: IF ERRORLEVEL learns it, one
    // GOTO a line (a redirection on an IF line is made whether the IF holds or not).
    for (int level = HIGHEST_ERRORLEVEL; level > 0; --level)
        lines.push_back("IF ERRORLEVEL " + std::to_string(level) + " GOTO L" +
                        std::to_string(level));
    // IF ERRORLEVEL n holds for n and above, so the tests run from 255 down and the first that
    // holds is exact: for 3, those from 255 to 4 fail and the next goes to L3. Level 0 has no
    // test; control falls through to :L0, which must therefore be the first label.
    for (int level = 0; level <= HIGHEST_ERRORLEVEL; ++level) {
        lines.push_back(":L" + std::to_string(level));
        lines.push_back("ECHO E" + std::to_string(level) + ">" + result);
        lines.push_back("GOTO END");
    }
    lines.push_back(":END");
    // After :END, so the result is on disk before the wait. Headless there is nobody to press a
    // key, and the run would only hit its time limit.
    if (row.pause && !headless) lines.push_back("PAUSE");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Owns the scratch folder from mkdtemp on. Pass it by reference only: the destructor of a copy
// would remove the folder while it is still in use.
struct Scratch {
    std::string folder;
    ~Scratch() { remove_tree(folder); }
};

// The editor's own configuration: the drives DOSBox's own does not mount, the table's image
// from its copy, the scratch drive, and the batch file CALLed (or DOSBox never returns to
// exit).
bool own_configuration(const TrySetting& setting, const Scratch& scratch, char letter,
                       std::string& text, std::string& reason) {
    text = "[autoexec]\n@echo off\n";
    for (const auto& [drive_letter, drive] : setting.map->drives) {
        Drive mounted = drive;
        // Compared as text, so the drive's path and table_image have to be spelled alike for the
        // copy to take the image's place.
        const bool table_image = drive.image() && drive.path == setting.table_image;
        if (table_image) mounted.path = scratch.folder + "/" + std::string(TABLE_IMAGE_COPY);
        // The user's configuration, which DOSBox runs first, has mounted this one already. The
        // table's image is the exception: it has to be mounted again, from the copy.
        if (drive.from_dosbox && !table_image) continue;
        // DOSBox refuses a second mount of a letter, so whatever the user's configuration may have
        // put there is unmounted first. With no such configuration the letter is still free.
        if (drive.from_dosbox || !setting.map->config.empty())
            text += "@mount -u " + std::string(1, drive_letter) + "\n";
        std::string line;
        if (!mount_line(drive_letter, mounted, line, reason)) return false;
        text += line + "\n";
    }
    std::string drive;
    // The drive is a folder inside the scratch folder, which keeps the configurations and the
    // image's copy out of the DOS program's sight.
    if (!quoted_path(scratch.folder + "/drive", drive, reason)) return false;
    text += "@mount " + std::string(1, letter) + " " + drive + "\n";
    text += "@CALL " + std::string(1, letter) + ":\\" + std::string(BATCH_NAME) + "\n@exit\n";
    return true;
}

std::vector<std::string> child_environment(bool headless) {
    std::vector<std::string> environment;
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string_view entry = *at;
        // Existing entries are left out before the dummy ones are added: with two of the same
        // name, which one counts would depend on who reads them.
        if (headless &&
            (entry.starts_with("SDL_VIDEODRIVER=") || entry.starts_with("SDL_AUDIODRIVER=")))
            continue;
        environment.emplace_back(entry);
    }
    if (headless) {
        environment.emplace_back("SDL_VIDEODRIVER=dummy");
        environment.emplace_back("SDL_AUDIODRIVER=dummy");
    }
    return environment;
}

// DOSBox as a child of its own process group, ended with the editor, never given its
// terminal; -1 with why.
pid_t start_dosbox(const std::string& program, const std::vector<std::string>& arguments,
                   bool headless, std::string& reason) {
    // argv and envp only point into arguments and environment, which must stay unchanged until
    // execve. Both are built before the fork, so that the child allocates no memory, which is not
    // allowed there if the editor has other threads.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = child_environment(headless);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; one that died before shows
        // here as another parent pid.
        if (::getppid() != parent) ::_exit(127);
        // The copies made by dup2 do not carry O_CLOEXEC, so these three stay open in DOSBox while
        // null itself closes at execve.
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (null >= 0) ::close(null);
    if (child < 0) reason = std::string("cannot start DOSBox: ") + std::strerror(errno);
    // The child does the same for itself. Whichever runs first, the group exists before wait_for
    // can send a signal to it.
    if (child > 0) ::setpgid(child, child);
    return child;
}

// Waits for DOSBox within the time limit, asking stop between the slices.
TryResult wait_for(pid_t child, const TrySetting& setting) {
    TryResult result;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        result.seconds = seconds;
        // waitpid gives 0 while the child runs. An error other than EINTR means there is no child
        // left to wait for, which counts as ended too; the exit status is not used.
        if (done == child || (done < 0 && errno != EINTR)) {
            result.kind = TryResult::ENDED;
            return result;
        }
        // Looked at only after waitpid, so a run that has just ended counts as ended. An empty
        // stop is tested first, as calling it would throw.
        const bool stopped = setting.stop && setting.stop();
        // The negative pid kills the whole process group, along with anything DOSBox started in
        // it; the waitpid after it then blocks until the child is reaped, so no zombie remains. A
        // stop wins over a time limit passed in the same slice.
        if (stopped || seconds > setting.time_limit) {
            ::kill(-child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.kind = stopped ? TryResult::STOPPED : TryResult::TIMED_OUT;
            return result;
        }
        std::this_thread::sleep_for(WAIT_SLICE);
    }
}

// "E3" and a line end gives 3, as the digits stop at the first other character. An empty text or
// an E with no digit gives -1, which the caller takes as the program not having run.
int errorlevel_in(const std::string& text) {
    if (text.size() < 2 || text[0] != 'E') return -1;
    int level = 0;
    std::size_t at = 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        level = level * 10 + (text[at] - '0');
    return at > 1 ? level : -1;
}

bool prepare(const TryRow& row, const TrySetting& setting, Scratch& scratch,
             std::vector<std::string>& arguments, std::string& reason) {
    const std::string parent = temporary_folder();
    remove_stale_scratch(parent);
    std::string folder =
        parent + "/" + std::string(SCRATCH_PREFIX) + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so folder holds the real path from here
    // on.
    if (::mkdtemp(folder.data()) == nullptr) {
        reason = "cannot make a folder for DOSBox in " + parent + ": " + std::strerror(errno);
        return false;
    }
    // Handed over at once, so that every failure below still removes the folder.
    scratch.folder = folder;
    const char letter = scratch_letter(*setting.map);
    // With no letter left, mkdir is not tried, and the reason is chosen by the same test.
    if (letter == 0 || ::mkdir((folder + "/drive").c_str(), 0700) != 0) {
        reason = letter == 0
                     ? "no drive letter is left for DOSBox's scratch drive"
                     : "cannot make DOSBox's scratch drive: " + std::string(std::strerror(errno));
        return false;
    }
    if (!setting.table_image.empty() &&
        !copy_file(setting.table_image, folder + "/" + std::string(TABLE_IMAGE_COPY))) {
        reason = "cannot copy " + setting.table_image + " for DOSBox: " + std::strerror(errno);
        return false;
    }
    std::string own;
    if (!own_configuration(setting, scratch, letter, own, reason)) return false;
    if (!write_file(folder + "/drive/" + std::string(BATCH_NAME),
                    batch_file(row, letter, setting.headless)) ||
        !write_file(folder + "/own.conf", own)) {
        reason = "cannot write DOSBox's configuration: " + std::string(std::strerror(errno));
        return false;
    }
    arguments = {"dosbox"};
    if (!setting.map->config.empty()) {
        if (!write_file(folder + "/user.conf", user_configuration(small_file_text(
                                                   setting.map->config, MAX_CONFIG_BYTES)))) {
            reason = "cannot copy " + setting.map->config + " for DOSBox";
            return false;
        }
        // user.conf has to come before own.conf: the latter's lines count on the user's mounts
        // being made, and end with exit, after which nothing more would run.
        arguments.insert(arguments.end(), {"-conf", folder + "/user.conf"});
    }
    arguments.insert(arguments.end(), {"-conf", folder + "/own.conf"});
    return true;
}

}  // namespace

// A video driver already chosen in SDL_VIDEODRIVER counts as a display, whichever it is. Variables
// that are set but empty count as unset.
bool no_display() {
    const char* video = std::getenv("SDL_VIDEODRIVER");
    if (video != nullptr && *video != '\0') return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return false;
    }
    return true;
}

std::string dosbox_program() {
    return program_on_path("dosbox");
}

TryResult try_in_dosbox(const TryRow& row, const TrySetting& setting) {
    // Starts out as FAILED with errorlevel -1, so the early returns below need only a reason.
    TryResult result;
    const std::string program = dosbox_program();
    if (program.empty()) {
        result.reason = "DOSBox is not installed (Debian package dosbox)";
        return result;
    }
    // Its folder goes when this function returns, by which time wait_for has reaped DOSBox.
    Scratch scratch;
    std::vector<std::string> arguments;
    if (!prepare(row, setting, scratch, arguments, result.reason)) return result;
    const pid_t child = start_dosbox(program, arguments, setting.headless, result.reason);
    if (child < 0) return result;
    result = wait_for(child, setting);
    if (result.kind != TryResult::ENDED) return result;
    result.errorlevel = errorlevel_in(
        small_file_text(scratch.folder + "/drive/" + std::string(RESULT_NAME), MAX_CONFIG_BYTES));
    // No result file, or none that can be read, ends up here. So does an execve that failed: the
    // child then exits with 127, which wait_for reports as ENDED.
    if (result.errorlevel < 0) {
        result.kind = TryResult::FAILED;
        result.reason = "DOSBox ended without running the program (a drive it could not mount?)";
    }
    return result;
}

}  // namespace dos
