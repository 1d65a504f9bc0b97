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

void close_both(int pipe_ends[2]) {
    if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
}

// In the child: the session, the descriptors, then the program.
[[noreturn]] void become(const std::vector<std::string>& argv, int in, int out, int err,
                         bool short_names) {
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    if (short_names) ::setenv("MTOOLS_NO_VFAT", "1", 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(CANNOT_RUN);
}

// Feeds input to the child and collects its two outputs until both end.
void exchange(int to_child, int from_out, int from_err, std::string_view input, MtoolsRun& run) {
    std::size_t fed = 0;
    if (input.empty() && to_child >= 0) {
        ::close(to_child);
        to_child = -1;
    }
    std::array<char, 65536> buffer{};
    while (from_out >= 0 || from_err >= 0 || to_child >= 0) {
        pollfd watched[3] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (::poll(watched, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? from_out : from_err;
            if (fd < 0 || watched[i].revents == 0) continue;
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ::close(fd);
                fd = -1;
                continue;
            }
            (i == 0 ? run.output : run.errors).append(buffer.data(), static_cast<std::size_t>(got));
        }
        if (to_child >= 0 && watched[2].revents != 0) {
            const ssize_t wrote = ::write(to_child, input.data() + fed, input.size() - fed);
            if (wrote > 0) fed += static_cast<std::size_t>(wrote);
            if (wrote < 0 && errno != EINTR && errno != EAGAIN) fed = input.size();
            if (fed == input.size()) {
                ::close(to_child);
                to_child = -1;
            }
        }
    }
}

// A started child and what is still to be read from it.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

Child start_reader(const std::vector<std::string>& argv, MtoolsRun& run) {
    Child child;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        run.errors = std::strerror(errno);
        close_both(out), close_both(err);
        if (null >= 0) ::close(null);
        return child;
    }
    child.pid = ::fork();
    if (child.pid == 0) become(argv, null, out[1], err[1], false);
    ::close(null);
    ::close(out[1]);
    ::close(err[1]);
    if (child.pid < 0) {
        run.errors = std::strerror(errno);
        ::close(out[0]);
        ::close(err[0]);
        return child;
    }
    child.out = out[0];
    child.err = err[0];
    return child;
}

void finish(Child& child, MtoolsRun& run) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.ran = run.status != CANNOT_RUN;
}

}  // namespace

std::vector<MtoolsRun> run_mtools_together(const std::vector<std::vector<std::string>>& argvs) {
    std::vector<MtoolsRun> runs(argvs.size());
    std::vector<Child> children;
    for (std::size_t i = 0; i < argvs.size(); ++i)
        children.push_back(start_reader(argvs[i], runs[i]));
    std::array<char, 65536> buffer{};
    for (;;) {
        std::vector<pollfd> watched;
        std::vector<std::pair<std::size_t, int*>> owners;
        for (std::size_t i = 0; i < children.size(); ++i) {
            for (int* fd : {&children[i].out, &children[i].err}) {
                if (*fd < 0) continue;
                watched.push_back({*fd, POLLIN, 0});
                owners.emplace_back(i, fd);
            }
        }
        if (watched.empty()) break;
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t w = 0; w < watched.size(); ++w) {
            if (watched[w].revents == 0) continue;
            auto [i, fd] = owners[w];
            const ssize_t got = ::read(*fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ::close(*fd);
                *fd = -1;
                continue;
            }
            std::string& into = fd == &children[i].out ? runs[i].output : runs[i].errors;
            into.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].pid > 0) finish(children[i], runs[i]);
    }
    return runs;
}

MtoolsRun run_mtools(const std::vector<std::string>& argv, std::string_view input,
                     bool short_names) {
    MtoolsRun run;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool piped = (input.empty() || ::pipe2(in, O_CLOEXEC) == 0) &&
                       ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
    if (!piped || null < 0) {
        run.errors = std::strerror(errno);
        close_both(in), close_both(out), close_both(err);
        if (null >= 0) ::close(null);
        return run;
    }
    // A child that dies while its input is fed must not end the editor.
    struct sigaction ignore {
    }, kept{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &kept);
    const pid_t child = ::fork();
    if (child == 0) become(argv, input.empty() ? null : in[0], out[1], err[1], short_names);
    ::close(null);
    if (in[0] >= 0) ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0) {
        run.errors = std::strerror(errno);
        close_both(out), close_both(err);
        if (in[1] >= 0) ::close(in[1]);
        ::sigaction(SIGPIPE, &kept, nullptr);
        return run;
    }
    exchange(input.empty() ? -1 : in[1], out[0], err[0], input, run);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGPIPE, &kept, nullptr);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.ran = run.status != CANNOT_RUN;
    return run;
}

std::string mtools_failure(const MtoolsRun& run) {
    if (!run.ran) return std::string(NEEDS_MTOOLS);
    std::string reason = run.errors;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    const std::size_t line = reason.rfind('\n');
    if (line != std::string::npos) reason.erase(0, line + 1);
    if (reason.empty()) reason = "mtools failed with status " + std::to_string(run.status);
    return reason;
}

}  // namespace table
