#include "mac/Task.h"

#include "mac/Exception.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mac {

ChildEnvironment::ChildEnvironment() {
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "RS_PLATFORM_ROOT=", 17) != 0)
            entries_.emplace_back(*e);
    finish();
}

ChildEnvironment::ChildEnvironment(const std::map<std::string, std::string>& replacement) {
    for (const auto& [k, v] : replacement)
        if (k != "RS_PLATFORM_ROOT")
            entries_.push_back(k + "=" + v);
    finish();
}

void ChildEnvironment::finish() {
    entries_.push_back("RS_PLATFORM_ROOT=" + PlatformRoot::path().string());
    for (auto& e : entries_)
        pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
}

Task::~Task() {
    if (outFd_ >= 0)
        ::close(outFd_);
    if (errFd_ >= 0)
        ::close(errFd_);
    if (pid_ > 0 && !exited_) {
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
}

void Task::launch() {
    if (pid_ > 0)
        throw Exception(kInvalidArgumentException, "task already launched");
    std::string error;
    auto program = PlatformRoot::tryMap(launchPath_, &error);
    if (!program)
        throw Exception(kInvalidArgumentException, "launch path not accessible: " + error);
    if (::access(program->c_str(), X_OK) != 0)
        throw Exception(kInvalidArgumentException, "launch path not accessible: " + launchPath_);
    std::optional<std::filesystem::path> cwd;
    if (!currentDirectory_.empty()) {
        cwd = PlatformRoot::tryMap(currentDirectory_, &error);
        if (!cwd)
            throw Exception(kInvalidArgumentException, "working directory not accessible: " + error);
    }

    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if ((captureOut_ && ::pipe2(outPipe, O_CLOEXEC) != 0) || (captureErr_ && ::pipe2(errPipe, O_CLOEXEC) != 0))
        throw Exception(kInternalInconsistencyException, std::string("cannot create pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOut_)
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    if (captureErr_)
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (cwd)
        posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());

    std::vector<std::string> argStore;
    argStore.push_back(program->string());
    for (const auto& a : arguments_)
        argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    ChildEnvironment env = environment_ ? ChildEnvironment(*environment_) : ChildEnvironment();

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), env.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (captureOut_)
        ::close(outPipe[1]);
    if (captureErr_)
        ::close(errPipe[1]);
    if (rc != 0) {
        if (captureOut_)
            ::close(outPipe[0]);
        if (captureErr_)
            ::close(errPipe[0]);
        throw Exception(kInvalidArgumentException, "launch failed for " + launchPath_ + ": " + std::strerror(rc));
    }
    pid_ = pid;
    outFd_ = captureOut_ ? outPipe[0] : -1;
    errFd_ = captureErr_ ? errPipe[0] : -1;
}

void Task::readToEnd(std::string* out, std::string* err) {
    char buf[65536];
    while (outFd_ >= 0 || errFd_ >= 0) {
        pollfd fds[2];
        int n = 0;
        int* owners[2];
        std::string* sinks[2];
        if (outFd_ >= 0) {
            fds[n] = {outFd_, POLLIN, 0};
            owners[n] = &outFd_;
            sinks[n++] = out;
        }
        if (errFd_ >= 0) {
            fds[n] = {errFd_, POLLIN, 0};
            owners[n] = &errFd_;
            sinks[n++] = err;
        }
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                if (sinks[i])
                    sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(*owners[i]);
                *owners[i] = -1;
            }
        }
    }
}

void Task::waitUntilExit() {
    if (pid_ <= 0 || exited_)
        return;
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : (WIFSIGNALED(st) ? WTERMSIG(st) : st);
}

bool Task::isRunning() {
    if (pid_ <= 0 || exited_)
        return false;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : (WIFSIGNALED(st) ? WTERMSIG(st) : st);
        return false;
    }
    return true;
}

void Task::terminate() {
    if (pid_ > 0 && !exited_)
        ::kill(pid_, SIGTERM);
}

} // namespace mac
