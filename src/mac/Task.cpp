#include "mac/Task.h"

#include "mac/Clock.h"
#include "mac/Exception.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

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

namespace {

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The spawn's file actions and attributes, released however launch() leaves.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Pipe ends of the child, closed in this process once the child has them.
struct Pipe {
    int fds[2] = {-1, -1};
    ~Pipe() {
        closeFd(fds[0]);
        closeFd(fds[1]);
    }
    bool open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
    int take(int end) {
        int fd = fds[end];
        fds[end] = -1;
        return fd;
    }
};

// Writes to the child's input without letting a child that has gone raise SIGPIPE in this process:
// the signal is held for the write and a pending one it caused is taken away again.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t length) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = ::write(fd, data, length);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

} // namespace

Task::~Task() {
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    if (pid_ > 0 && !exited_ && !detached_) {
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
    }
}

void Task::launch() {
    if (pid_ > 0)
        throw Exception(kInvalidArgumentException, "task already launched");
    std::string error;
    std::filesystem::path program;
    if (hostLaunchPath_) {
        program = *hostLaunchPath_;
    } else {
        auto mapped = PlatformRoot::tryMap(launchPath_, &error);
        if (!mapped)
            throw Exception(kInvalidArgumentException, "launch path not accessible: " + error);
        program = *mapped;
    }
    const std::string shownPath = hostLaunchPath_ ? program.string() : launchPath_;
    if (::access(program.c_str(), X_OK) != 0)
        throw Exception(kInvalidArgumentException, "launch path not accessible: " + shownPath);
    std::optional<std::filesystem::path> cwd = hostCurrentDirectory_;
    if (!cwd && !currentDirectory_.empty()) {
        cwd = PlatformRoot::tryMap(currentDirectory_, &error);
        if (!cwd)
            throw Exception(kInvalidArgumentException, "working directory not accessible: " + error);
    }
    std::optional<std::filesystem::path> logFile;
    if (outputFile_) {
        logFile = PlatformRoot::tryMap(*outputFile_, &error);
        if (!logFile)
            throw Exception(kInvalidArgumentException, "output file not accessible: " + error);
    }

    Pipe inPipe, outPipe, errPipe;
    const bool captureOut = captureOut_ && !logFile;
    const bool captureErr = captureErr_ && !logFile;
    if ((input_ == Input::Text && !inPipe.open()) || (captureOut && !outPipe.open()) || (captureErr && !errPipe.open()))
        throw Exception(kInternalInconsistencyException, std::string("cannot create pipe: ") + std::strerror(errno));

    SpawnSetup spawn;
    if (input_ == Input::Text)
        posix_spawn_file_actions_adddup2(&spawn.actions, inPipe.fds[0], STDIN_FILENO);
    else if (input_ == Input::Null)
        posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (logFile) {
        posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, logFile->c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&spawn.actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (captureOut)
        posix_spawn_file_actions_adddup2(&spawn.actions, outPipe.fds[1], STDOUT_FILENO);
    if (captureErr)
        posix_spawn_file_actions_adddup2(&spawn.actions, errPipe.fds[1], STDERR_FILENO);
    if (cwd)
        posix_spawn_file_actions_addchdir_np(&spawn.actions, cwd->c_str());
    if (detached_)
        posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID);

    std::vector<std::string> argStore;
    argStore.push_back(program.string());
    for (const auto& a : arguments_)
        argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    ChildEnvironment env = environment_ ? ChildEnvironment(*environment_) : ChildEnvironment();

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), env.envp());
    if (rc != 0)
        throw Exception(kInvalidArgumentException, "launch failed for " + shownPath + ": " + std::strerror(rc));
    pid_ = pid;
    inFd_ = inPipe.take(1);
    outFd_ = outPipe.take(0);
    errFd_ = errPipe.take(0);
    if (inFd_ >= 0) {
        ::fcntl(inFd_, F_SETFL, O_NONBLOCK);
        if (inputText_.empty())
            closeFd(inFd_);
    }
}

bool Task::readToEnd(std::string* out, std::string* err, std::uint64_t deadlineMs) {
    char buf[65536];
    std::size_t written = 0;
    bool inTime = true;
    // Input is fed while output is read; with no output to read, until it is all written.
    auto open = [&] { return outFd_ >= 0 || errFd_ >= 0 || (inFd_ >= 0 && outFd_ < 0 && errFd_ < 0); };
    while (open()) {
        int waitMs = -1;
        if (deadlineMs != kNoDeadline) {
            if (Clock::monotonicMs() >= deadlineMs) {
                inTime = false;
                if (pid_ > 0 && !exited_)
                    ::kill(pid_, SIGKILL);
                break;
            }
            // The deadline is on the clock seam, which the descriptors know nothing of: look again soon.
            waitMs = 20;
        }
        pollfd fds[3];
        int* owners[3];
        std::string* sinks[3];
        nfds_t n = 0;
        if (inFd_ >= 0) {
            fds[n] = {inFd_, POLLOUT, 0};
            owners[n] = &inFd_;
            sinks[n++] = nullptr;
        }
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
        if (::poll(fds, n, waitMs) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (owners[i] == &inFd_) {
                ssize_t w = writeWithoutSigpipe(inFd_, inputText_.data() + written, inputText_.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == inputText_.size())
                    closeFd(inFd_);
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                if (sinks[i] && sinks[i]->size() < outputLimit_)
                    sinks[i]->append(buf, std::min(static_cast<std::size_t>(got), outputLimit_ - sinks[i]->size()));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(*owners[i]);
            }
        }
    }
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    return inTime;
}

void Task::recordStatus(int st) {
    exited_ = true;
    reason_ = WIFSIGNALED(st) ? TaskTerminationReason::UncaughtSignal : TaskTerminationReason::Exit;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : (WIFSIGNALED(st) ? WTERMSIG(st) : st);
}

void Task::waitUntilExit() {
    if (pid_ <= 0 || exited_)
        return;
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    recordStatus(st);
}

bool Task::isRunning() {
    if (pid_ <= 0 || exited_)
        return false;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        recordStatus(st);
        return false;
    }
    return true;
}

void Task::terminate() {
    if (pid_ > 0 && !exited_)
        ::kill(pid_, SIGTERM);
}

} // namespace mac
