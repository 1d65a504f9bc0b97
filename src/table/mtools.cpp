/*
 * Runs mtools programs as child processes and collects their output, error text and exit status.
 * All jobs of a call are started first, then one poll loop feeds and drains their pipes together,
 * and the children are waited for last; waiting earlier could hang on a child blocked by a full
 * pipe. The other functions build the image argument or turn mtools' text into file names and a
 * one-line reason.
 */
#include "table/mtools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace table {

namespace {

constexpr int CANNOT_RUN = 127;

// One program to run: its arguments, the bytes for its standard input, whether a new name
// gets no long name entry.
struct Job {
    // argv[0] is the program, looked up in PATH, so argv must not be empty. input is only a view:
    // its bytes have to outlive the run.
    std::vector<std::string> argv;
    std::string_view input;
    bool short_names = false;
};

// A started child, the ends of its pipes still open (-1 once closed), and how much of its
// input it took.
struct Child {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
    std::string_view input;
    std::size_t fed = 0;
};

// Setting -1 makes a second close harmless and takes the end out of the poll loop.
void close_end(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// In the child: the session, the descriptors, then the program.
[[noreturn]] void become(const Job& job, int in, int out, int err) {
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // Set after the fork, so it changes the child's environment and not the editor's.
    if (job.short_names) ::setenv("MTOOLS_NO_VFAT", "1", 1);
    std::vector<char*> args;
    for (const std::string& arg : job.argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(CANNOT_RUN);
}

// Standard input from the job's bytes through a pipe, or from /dev/null.
Child start(const Job& job, MtoolsRun& run) {
    Child child;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const bool fed = !job.input.empty();
    // Stops at the first failure, leaving later ends at -1 for close_end to skip. O_CLOEXEC keeps
    // these ends out of the programs started, while the copies made by dup2 stay open; otherwise a
    // later child could hold another's input pipe open and its end of input would not come.
    const bool ready = (fed ? ::pipe2(in, O_CLOEXEC) == 0
                            : (in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) &&
                       ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
    if (ready) child.pid = ::fork();
    if (child.pid == 0) become(job, in[0], out[1], err[1]);
    // Read before the closes below, which could change errno.
    if (!ready || child.pid < 0) run.errors = std::strerror(errno);
    // The parent has to give up the child's ends: while it held out[1], reading out[0] would not
    // reach an end and exchange would not finish.
    for (int* end : {&in[0], &out[1], &err[1]}) close_end(*end);
    if (child.pid < 0) {
        for (int* end : {&in[1], &out[0], &err[0]}) close_end(*end);
        return child;
    }
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    child.input = job.input;
    return child;
}

// Feeds every child its input and collects their outputs until all of them are closed.
void exchange(std::vector<Child>& children, std::vector<MtoolsRun>& runs) {
    std::array<char, 65536> buffer{};
    for (;;) {
        std::vector<pollfd> watched;
        // Says whose descriptor each watched entry is. The pointers lead into children, which must
        // not grow or shrink during the loop.
        std::vector<std::pair<std::size_t, int*>> owners;
        for (std::size_t i = 0; i < children.size(); ++i) {
            for (int* fd : {&children[i].in, &children[i].out, &children[i].err}) {
                if (*fd < 0) continue;
                watched.push_back(
                    {*fd, static_cast<short>(fd == &children[i].in ? POLLOUT : POLLIN), 0});
                owners.emplace_back(i, fd);
            }
        }
        if (watched.empty()) return;
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (std::size_t w = 0; w < watched.size(); ++w) {
            // A hangup or error also sets revents; the read or write below then meets the end or
            // the failure and closes the descriptor.
            if (watched[w].revents == 0) continue;
            auto [i, fd] = owners[w];
            Child& child = children[i];
            if (fd == &child.in) {
                const ssize_t wrote =
                    ::write(*fd, child.input.data() + child.fed, child.input.size() - child.fed);
                if (wrote > 0) child.fed += static_cast<std::size_t>(wrote);
                // Closing after the last byte is what tells the child its input is complete. A
                // child that has gone away gives EPIPE, which closes the end too.
                if ((wrote < 0 && errno != EINTR && errno != EAGAIN) ||
                    child.fed == child.input.size()) {
                    close_end(*fd);
                }
                continue;
            }
            const ssize_t got = ::read(*fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close_end(*fd);
                continue;
            }
            std::string& into = fd == &child.out ? runs[i].output : runs[i].errors;
            into.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
}

void finish(const Child& child, MtoolsRun& run) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 1 gives 1, a death by signal 9 gives 137. 127 is what become exits with when
    // the program cannot be started, so it counts as not run.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.ran = run.status != CANNOT_RUN;
}

std::vector<MtoolsRun> run_all(const std::vector<Job>& jobs) {
    std::vector<MtoolsRun> runs(jobs.size());
    // A child that dies while its input is fed must not end the editor.
    struct sigaction ignore {};
    struct sigaction kept {};
    // While SIGPIPE is ignored, writing to a dead child fails with EPIPE instead. The setting
    // holds for the whole process, so the old one is put back at the end.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &kept);
    std::vector<Child> children;
    for (std::size_t i = 0; i < jobs.size(); ++i) children.push_back(start(jobs[i], runs[i]));
    exchange(children, runs);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A job that did not start has pid -1, and waitpid(-1) would wait for any child at all.
        if (children[i].pid > 0) finish(children[i], runs[i]);
    }
    ::sigaction(SIGPIPE, &kept, nullptr);
    return runs;
}

}  // namespace

MtoolsRun run_mtools(const std::vector<std::string>& argv, std::string_view input,
                     bool short_names) {
    return run_all({Job{argv, input, short_names}}).front();
}

std::vector<MtoolsRun> run_mtools_together(const std::vector<std::vector<std::string>>& argvs) {
    std::vector<Job> jobs;
    for (const auto& argv : argvs) jobs.push_back(Job{argv, {}, false});
    return run_all(jobs);
}

std::string mtools_image(const std::string& image, uint64_t offset) {
    // An offset of 32256 in d.img gives d.img@@32256; at 0 the plain name is enough.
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
        // ::/DATA/ has lost its last slash by now and gives DATA. In a line without a slash, npos
        // + 1 is 0 and the whole line is kept.
        if (!line.empty()) names.emplace_back(line.substr(line.rfind('/') + 1));
        start = end + 1;
    }
    return names;
}

std::string mtools_failure(const MtoolsRun& run) {
    if (!run.ran) return std::string(NEEDS_MTOOLS);
    std::string reason = run.errors;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    // Keeps the last line only: of a warning followed by an error, the error is shown. With no
    // error text at all the status has to serve as the reason.
    const std::size_t line = reason.rfind('\n');
    if (line != std::string::npos) reason.erase(0, line + 1);
    if (reason.empty()) reason = "mtools failed with status " + std::to_string(run.status);
    return reason;
}

}  // namespace table
