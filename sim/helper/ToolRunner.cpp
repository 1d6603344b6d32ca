#include "ToolRunner.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"
#include "mac/Task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace helper {

namespace {

constexpr std::size_t kOutputLimit = 16u << 20;

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ToolRun runTool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::optional<std::filesystem::path>& workingFolder, const std::string& standardInput,
                std::uint64_t timeLimitMs) {
    ToolRun run;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        for (int* p : {in, out, err}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (workingFolder)
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());

    std::vector<std::string> argStore{program.string()};
    argStore.insert(argStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    mac::ChildEnvironment env;

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.envp());
    posix_spawn_file_actions_destroy(&actions);
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    if (rc != 0) {
        closeFd(in[1]);
        closeFd(out[0]);
        closeFd(err[0]);
        return run;
    }
    run.started = true;

    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    if (standardInput.empty())
        closeFd(in[1]);
    const std::uint64_t deadline = mac::Clock::monotonicMs() + timeLimitMs;
    char buf[65536];
    while (out[0] >= 0 || err[0] >= 0) {
        if (mac::Clock::monotonicMs() >= deadline) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int* owners[3];
        std::string* sinks[3];
        nfds_t n = 0;
        if (in[1] >= 0) {
            fds[n] = {in[1], POLLOUT, 0};
            owners[n] = &in[1];
            sinks[n++] = nullptr;
        }
        if (out[0] >= 0) {
            fds[n] = {out[0], POLLIN, 0};
            owners[n] = &out[0];
            sinks[n++] = &run.standardOut;
        }
        if (err[0] >= 0) {
            fds[n] = {err[0], POLLIN, 0};
            owners[n] = &err[0];
            sinks[n++] = &run.standardError;
        }
        if (::poll(fds, n, 20) < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (!sinks[i]) {
                ssize_t w = ::write(in[1], standardInput.data() + written, standardInput.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == standardInput.size())
                    closeFd(in[1]);
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                if (sinks[i]->size() < kOutputLimit)
                    sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(*owners[i]);
            }
        }
    }
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitStatus = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace helper
