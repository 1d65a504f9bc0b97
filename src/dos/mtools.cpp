/*
 * Starts mtools programs as child processes and gathers what they print. run_mtools ignores
 * SIGPIPE, writes the configuration, spawns a child for each job, then hands them to exchange, one
 * poll loop that feeds and reads their pipes, and to finish, which reaps them and sets the exit
 * status. A job, its child and its run share one index throughout. The remaining functions build
 * or check mtools arguments or read its output, and keep no state.
 */
#include "dos/mtools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "dos/host_programs.h"

extern char** environ;

namespace dos {

namespace {

constexpr int STOP_SLICE_MS = 50;  // a stop is seen within this, even without a signal

// A started child, the ends of its pipes still open (-1 once closed), and how much of its
// input it took.
struct Child {
    // Stays -1 when the program did not start; run_mtools then leaves out finish for it.
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
    // A view of the job's bytes, not a copy: they must live until the run ends.
    std::string_view input;
    std::size_t fed = 0;
};

// Setting the end to -1 makes a second call harmless; closing the same number twice could close a
// descriptor opened since.
void close_end(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// mtools' own configuration for the run: the code page of short names, in a file that has no
// name (nothing is left behind) and that the child reads through /proc/self/fd.
struct Configuration {
    // -1 for code page 0 or when the file could not be made or filled; environment_for then leaves
    // the user's own MTOOLSRC in place.
    int fd = -1;
    explicit Configuration(int codepage) {
        if (codepage == 0) return;
        fd = ::memfd_create("tavelo-mtoolsrc", 0);  // inherited by the children
        const std::string text = "default_codepage=" + std::to_string(codepage) + "\n";
        if (fd >= 0 && ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            close_end(fd);
    }
    ~Configuration() { close_end(fd); }
    // A copy would close the same descriptor a second time.
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;
};

// The editor's environment with the variables set here taken out first, so that no inherited value
// stands beside or instead of the one chosen for this job.
std::vector<std::string> environment_for(const MtoolsJob& job, const Configuration& config) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        if (variable.starts_with("MTOOLS_SKIP_CHECK=") || variable.starts_with("MTOOLS_NO_VFAT=") ||
            (config.fd >= 0 && variable.starts_with("MTOOLSRC="))) {
            continue;
        }
        environment.emplace_back(variable);
    }
    environment.emplace_back("MTOOLS_SKIP_CHECK=1");
    if (job.short_names) environment.emplace_back("MTOOLS_NO_VFAT=1");
    // Opening this path gives each child a file position of its own at the start, though the write
    // left the descriptor's position at the end.
    if (config.fd >= 0)
        environment.push_back("MTOOLSRC=/proc/self/fd/" + std::to_string(config.fd));
    return environment;
}

// The null-terminated array that exec wants. It points into the strings, which must stay alive and
// unchanged during the spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& text : strings) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Standard input from the job's bytes through a pipe, or from /dev/null; a session of its own.
Child start(const MtoolsJob& job, const Configuration& config, MtoolsRun& run) {
    Child child;
    // Ends never opened stay -1, so that the clean-up below can run over them whatever failed.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const bool fed = !job.input.empty();
    // Close-on-exec keeps one child from inheriting another's pipes: a stray copy of a write end
    // would hold back the end of file. The copies that dup2 makes as 0, 1 and 2 stay open in the
    // child.
    const bool ready = (fed ? ::pipe2(in, O_CLOEXEC) == 0
                            : (in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) &&
                       ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
    if (ready) {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // An ignored signal stays ignored across exec, and run_mtools has SIGPIPE ignored at this
        // point: the child gets default actions and an empty mask instead.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        std::vector<std::string> argv = job.argv;
        std::vector<std::string> environment = environment_for(job, config);
        const std::string program = program_on_path(argv[0]);
        // A program not on PATH is given the same error as one that vanished before the spawn, so
        // both end in the NEEDS_MTOOLS message.
        const int spawned =
            program.empty() ? ENOENT
                            : ::posix_spawn(&child.pid, program.c_str(), &actions, &attributes,
                                            pointers(argv).data(), pointers(environment).data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            // A failed posix_spawn leaves the pid unspecified, and the test below relies on its
            // sign.
            child.pid = -1;
            run.ran = false;
            run.errors = spawned == ENOENT ? std::string(NEEDS_MTOOLS) : std::strerror(spawned);
        }
    } else {
        run.errors = std::strerror(errno);
    }
    // The child has its own copies. Were these kept open here, its output would never reach end of
    // file and exchange would not finish.
    for (int* end : {&in[0], &out[1], &err[1]}) close_end(*end);
    if (child.pid < 0) {
        for (int* end : {&in[1], &out[0], &err[0]}) close_end(*end);
        return child;
    }
    run.ran = true;
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    child.input = job.input;
    return child;
}

// Two lists in step: owners[w] gives the child's index and the descriptor field that fds[w] was
// made from.
struct Watched {
    std::vector<pollfd> fds;
    std::vector<std::pair<std::size_t, int*>> owners;
};

// Made anew for each poll, since ends close in between. The pointers lead into the children, so
// that vector must not grow while they are in use.
Watched watched_ends(std::vector<Child>& children) {
    Watched watched;
    for (std::size_t i = 0; i < children.size(); ++i) {
        for (int* fd : {&children[i].in, &children[i].out, &children[i].err}) {
            if (*fd < 0) continue;
            const short events = fd == &children[i].in ? POLLOUT : POLLIN;
            watched.fds.push_back({*fd, events, 0});
            watched.owners.emplace_back(i, fd);
        }
    }
    return watched;
}

void feed(Child& child) {
    const ssize_t wrote =
        ::write(child.in, child.input.data() + child.fed, child.input.size() - child.fed);
    if (wrote > 0) child.fed += static_cast<std::size_t>(wrote);
    // Closing the pipe after the last byte is what tells the child that its input ends. A child
    // that quit early gives EPIPE, which closes it too.
    if ((wrote < 0 && errno != EINTR && errno != EAGAIN) || child.fed == child.input.size())
        close_end(child.in);
}

void collect(int& fd, std::string& into) {
    std::array<char, 65536> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // An interrupted read leaves the end open for the next round; zero bytes or another error
    // closes it.
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
        close_end(fd);
        return;
    }
    into.append(buffer.data(), static_cast<std::size_t>(got));
}

// Feeds every child its input and collects their outputs until all of them are closed; false
// when the run was to end first.
bool exchange(std::vector<Child>& children, std::vector<MtoolsRun>& runs, bool (*stop)()) {
    for (;;) {
        if (stop != nullptr && stop()) return false;
        Watched watched = watched_ends(children);
        if (watched.fds.empty()) return true;
        const int ready = ::poll(watched.fds.data(), watched.fds.size(), STOP_SLICE_MS);
        if (ready < 0 && errno != EINTR) return true;
        // A timeout or a signal only leads back to the stop check.
        if (ready <= 0) continue;
        for (std::size_t w = 0; w < watched.fds.size(); ++w) {
            // Tested for any event, not just the one asked for: a hang-up or error has to reach
            // read or write, which then closes the end.
            if (watched.fds[w].revents == 0) continue;
            auto [i, fd] = watched.owners[w];
            Child& child = children[i];
            if (fd == &child.in) {
                feed(child);
            } else {
                collect(*fd, fd == &child.out ? runs[i].output : runs[i].errors);
            }
        }
    }
}

void finish(Child& child, MtoolsRun& run, bool stopped) {
    for (int* end : {&child.in, &child.out, &child.err}) close_end(*end);
    // The spawn made the child a session and group leader, so its negated pid names the whole
    // group. The kill comes before the wait, which would otherwise last until the program ended by
    // itself.
    if (stopped) {
        ::kill(-child.pid, SIGKILL);  // its session: the program and anything it started
        run.stopped = true;
    }
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal is given as shells give it: SIGKILL, number 9, becomes 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::vector<MtoolsRun> run_mtools(std::span<const MtoolsJob> jobs, const MtoolsSettings& settings) {
    std::vector<MtoolsRun> runs(jobs.size());
    // A child that dies while its input is fed must not end the editor.
    struct sigaction ignore {};
    struct sigaction kept {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &kept);
    const Configuration config(settings.codepage);
    std::vector<Child> children;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        children.push_back(start(jobs[i], config, runs[i]));
    // A stop counts for the whole run: each started child is then killed and marked stopped, even
    // one whose pipes had already closed.
    const bool whole = exchange(children, runs, settings.stop);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].pid > 0) finish(children[i], runs[i], !whole);
    }
    ::sigaction(SIGPIPE, &kept, nullptr);
    return runs;
}

MtoolsRun run_mtools(const MtoolsJob& job, const MtoolsSettings& settings) {
    return run_mtools(std::span<const MtoolsJob>(&job, 1), settings).front();
}

// With offset 32256, disk.img becomes disk.img@@32256.
std::string mtools_image(const std::string& image, uint64_t offset) {
    return offset == 0 ? image : image + "@@" + std::to_string(offset);
}

std::vector<std::string> listed_names(std::string_view listing) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        std::string_view line = listing.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '/')) line.remove_suffix(1);
        // The line ::/GAMES/DOOM/ has lost its last slash by now and gives DOOM. Without a slash
        // rfind gives npos, and npos + 1 is 0: the whole line.
        if (!line.empty()) names.emplace_back(line.substr(line.rfind('/') + 1));
        start = end + 1;
    }
    return names;
}

std::string mtools_failure(const MtoolsRun& run) {
    if (!run.ran) return run.errors.empty() ? std::string(NEEDS_MTOOLS) : run.errors;
    std::string reason = run.errors;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    // Only the last line of standard error is kept, once its line ends are off.
    const std::size_t line = reason.rfind('\n');
    if (line != std::string::npos) reason.erase(0, line + 1);
    if (reason.empty()) reason = "mtools failed with status " + std::to_string(run.status);
    return reason;
}

// The result is a view into path, so it must not outlive it: A[1].TXT gives the bracket after A.
std::string_view special_to_mtools(std::string_view path) {
    const std::size_t at = path.find_first_of("*?[]");
    return at == std::string_view::npos ? std::string_view() : path.substr(at, 1);
}

}  // namespace dos
