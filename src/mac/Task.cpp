/*
 * Starts programs with posix_spawn, exchanges text with them over pipes, collects how they ended,
 * and answers questions about processes from /proc. launch() settles program, folder and streams
 * and leaves this process's pipe ends in the task. After it, readToEnd() moves the data until the
 * pipes close, and waitUntilExit() or isRunning() reaps the child and records its status. Captured
 * output should be read before waiting, as a child stuck on a full pipe does not exit. The
 * variables given to each child are what processLocation() reads back from other processes.
 */
#include "mac/Task.h"

#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/ConfinedTree.h"
#include "mac/Exception.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace mac {

namespace {
constexpr std::string_view kRootVariable = "RS_PLATFORM_ROOT";
constexpr std::string_view kLaunchPathVariable = "RS_MAC_LAUNCH_PATH";

// Whether an environment entry "NAME=value" sets a variable this process decides for its children.
bool isOwnVariable(std::string_view entry) {
    // The test for '=' right after the name keeps longer names apart: "RS_PLATFORM_ROOT_X=1" is
    // not one of ours.
    for (std::string_view name : {kRootVariable, kLaunchPathVariable})
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return true;
    return false;
}
} // namespace

ChildEnvironment::ChildEnvironment(const std::string& macLaunchPath) {
    // Inherited values of our own variables are left out, so the child finds one entry for each,
    // the one finish() adds.
    for (char** e = environ; e && *e; ++e)
        if (!isOwnVariable(*e))
            entries_.emplace_back(*e);
    finish(macLaunchPath);
}

ChildEnvironment::ChildEnvironment(const std::map<std::string, std::string>& replacement,
                                   const std::string& macLaunchPath) {
    for (const auto& [k, v] : replacement)
        if (k != kRootVariable && k != kLaunchPathVariable)
            entries_.push_back(k + "=" + v);
    finish(macLaunchPath);
}

// Pointers are taken only after the last entry is in: a growing vector moves its strings, and
// short ones keep their characters inside the string object.
void ChildEnvironment::finish(const std::string& macLaunchPath) {
    entries_.push_back(std::string(kRootVariable) + "=" + PlatformRoot::path().string());
    if (!macLaunchPath.empty())
        entries_.push_back(std::string(kLaunchPathVariable) + "=" + macLaunchPath);
    for (auto& e : entries_)
        pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
}

namespace {

// Resets the descriptor to -1, the mark for "not open" throughout the task, so a second call does
// nothing.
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
    // Passes ownership of one end to the caller; the destructor then finds -1 there and leaves it
    // open.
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
    // A SIGPIPE that was pending before the write is not ours to remove, so it is noted first and
    // left in place.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = ::write(fd, data, length);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        // A zero time-out only collects what is pending. This must happen before the old mask
        // returns, or the signal would be delivered then.
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The calls since the write may have changed errno, and readToEnd() decides by it whether to
    // keep the input open.
    errno = writeError;
    return written;
}

} // namespace

// The pipes are closed before the wait, so a child still reading sees end of file and one still
// writing gets an error instead of blocking for good.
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
    // pid_ stays set after the child has ended, so a task object launches one program at most.
    if (pid_ > 0)
        throw Exception(kInvalidArgumentException, "task already launched");
    std::string error;
    std::filesystem::path program;
    // A descriptor wins over a host path, and a host path over the Mac path; only the last is
    // mapped through the root.
    if (launchDescriptor_ >= 0) {
        program = descriptorPath(launchDescriptor_);
    } else if (hostLaunchPath_) {
        program = *hostLaunchPath_;
    } else {
        auto mapped = PlatformRoot::tryMap(launchPath_, &error);
        if (!mapped)
            throw Exception(kInvalidArgumentException, "launch path not accessible: " + error);
        program = *mapped;
    }
    const std::string shownPath = hostLaunchPath_ && launchDescriptor_ < 0 ? program.string() : launchPath_;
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

    // Both ends are close-on-exec, so the child keeps just the copies made by dup2. If it also
    // held the writing end of its own input, it would not see end of file there.
    Pipe inPipe, outPipe, errPipe;
    // An output file takes precedence over capturing; no output pipe is made then, and readToEnd()
    // has nothing to collect.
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
        // Standard error shares the open file of standard output, so the order of this action
        // after the open matters.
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
    // A descriptor duplicated onto itself loses close-on-exec in the child only.
    if (launchDescriptor_ >= 0)
        posix_spawn_file_actions_adddup2(&spawn.actions, launchDescriptor_, launchDescriptor_);

    // All arguments are stored before any pointer is taken, for the same reason as in finish().
    // The first is the program's host path, also when a Mac path was set.
    std::vector<std::string> argStore;
    argStore.push_back(program.string());
    for (const auto& a : arguments_)
        argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child knows the Mac path it runs as, also where a wrapper hands over to a program of the host.
    std::string macLaunchPath;
    // For a host program the path stays empty, and the child gets no launch path variable, not
    // even one this process inherited.
    if (launchDescriptor_ >= 0) {
        macLaunchPath = launchPath_;
    } else if (!hostLaunchPath_) {
        auto resolved = FileManager::makeRef(launchPath_);
        macLaunchPath = resolved ? resolved->path : launchPath_;
    }
    ChildEnvironment env =
        environment_ ? ChildEnvironment(*environment_, macLaunchPath) : ChildEnvironment(macLaunchPath);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), env.envp());
    // posix_spawn returns the error number itself rather than setting errno.
    if (rc != 0)
        throw Exception(kInvalidArgumentException, "launch failed for " + shownPath + ": " + std::strerror(rc));
    // Set only after a successful start, so a launch that threw leaves nothing to wait for.
    pid_ = pid;
    // This process keeps the writing end of the input and the reading ends of the outputs; an
    // unopened pipe yields -1. The child's ends close as the Pipe objects go, without which
    // reading would not reach end of file.
    inFd_ = inPipe.take(1);
    outFd_ = outPipe.take(0);
    errFd_ = errPipe.take(0);
    // Non-blocking, so that a child slow to read cannot hold up the loop that must also drain its
    // output.
    if (inFd_ >= 0) {
        ::fcntl(inFd_, F_SETFL, O_NONBLOCK);
        // With no text to feed, closing at once gives the child its end of file even if
        // readToEnd() is not called.
        if (inputText_.empty())
            closeFd(inFd_);
    }
}

// Does not reap the child, not even one killed at the deadline: waitUntilExit() or isRunning()
// must follow for the status.
bool Task::readToEnd(std::string* out, std::string* err, std::uint64_t deadlineMs) {
    char buf[65536];
    std::size_t written = 0;
    bool inTime = true;
    // Input is fed while output is read; with no output to read, until it is all written.
    auto open = [&] { return outFd_ >= 0 || errFd_ >= 0 || (inFd_ >= 0 && outFd_ < 0 && errFd_ < 0); };
    // Runs until all three descriptors are closed: the input once its text is written or the child
    // stops reading, the outputs at end of file.
    while (open()) {
        int waitMs = -1;
        if (deadlineMs != kNoDeadline) {
            if (Clock::monotonicMs() >= deadlineMs) {
                inTime = false;
                // Once the child is reaped its number may belong to another process, so exited_
                // guards the kill.
                if (pid_ > 0 && !exited_)
                    ::kill(pid_, SIGKILL);
                break;
            }
            // The deadline is on the clock seam, which the descriptors know nothing of: look again soon.
            waitMs = 20;
        }
        // Rebuilt each round from what is still open. owners leads from a slot back to the member
        // to close, sinks to the string to fill; the input has no sink.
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
            // Hang-up and error flags count too; the read or write that follows then reports what
            // happened.
            if (!fds[i].revents)
                continue;
            if (owners[i] == &inFd_) {
                // A write may take only part: if 4096 of 10000 bytes go in, the next round offers
                // the remaining 5904.
                ssize_t w = writeWithoutSigpipe(inFd_, inputText_.data() + written, inputText_.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                // A full pipe or an interruption leaves the input open for another round; any
                // other error, such as the child having closed its end, gives up the rest.
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == inputText_.size())
                    closeFd(inFd_);
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                // With a limit of 10, 8 bytes kept and 5 read, 2 are appended. The size test comes
                // first so that the subtraction cannot wrap; a null sink drains the pipe without
                // keeping anything.
                if (sinks[i] && sinks[i]->size() < outputLimit_)
                    sinks[i]->append(buf, std::min(static_cast<std::size_t>(got), outputLimit_ - sinks[i]->size()));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(*owners[i]);
            }
        }
    }
    // After a deadline or a failed poll some may still be open.
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    return inTime;
}

// An exit code of 3 gives status 3 with Exit, a death by SIGKILL gives 9 with UncaughtSignal; the
// number alone does not tell them apart.
void Task::recordStatus(int st) {
    exited_ = true;
    reason_ = WIFSIGNALED(st) ? TaskTerminationReason::UncaughtSignal : TaskTerminationReason::Exit;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : (WIFSIGNALED(st) ? WTERMSIG(st) : st);
}

// A child can be reaped once only, so later calls return at once and the recorded status stands.
void Task::waitUntilExit() {
    if (pid_ <= 0 || exited_)
        return;
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    recordStatus(st);
}

// Also reaps: when it finds the child ended, the status is recorded and terminationStatus() is
// valid without a further wait.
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

// Only asks the child to end; it still has to be waited for.
void Task::terminate() {
    if (pid_ > 0 && !exited_)
        ::kill(pid_, SIGTERM);
}

// ---- Processes ----

namespace {

namespace fs = std::filesystem;

// Reads to the end of the stream, as files in /proc do not tell their size beforehand. One that
// cannot be opened gives an empty string.
std::string procFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of a variable in a NUL-separated environment block.
std::optional<std::string> environmentValue(const std::string& block, std::string_view name) {
    std::size_t pos = 0;
    while (pos < block.size()) {
        std::size_t end = block.find('\0', pos);
        if (end == std::string::npos)
            end = block.size();
        std::string_view entry(block.data() + pos, end - pos);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
        // Steps over the NUL: in "A=1", NUL, "B=2" the second entry starts at 4. The first entry
        // with the name wins.
        pos = end + 1;
    }
    return std::nullopt;
}

// The environment block of a process. A process in the middle of an exec (a child just spawned, a
// wrapper script handing over with exec) briefly shows no environment, and no arguments either until
// the exec sets them up, while its executable is already known; such a read is repeated until the
// exec is done (a short real wait: this is the kernel's own step, not a time-out of the Mac's). A
// process with arguments and an empty environment is looked at only a few times more. Kernel threads
// and processes that have ended have no executable and are read once.
std::string processEnvironment(pid_t pid) {
    const std::string exeLink = "/proc/" + std::to_string(pid) + "/exe";
    constexpr int kExecSettleRounds = 2000; // at most about two seconds
    constexpr int kStartedRounds = 3;
    for (int round = 0;; ++round) {
        std::string environment = procFile(pid, "environ");
        // Rounds 0 to 2 pause on any empty environment; from round 3 on, arguments being present
        // ends the wait, after about 3 ms.
        if (!environment.empty() || round == kExecSettleRounds ||
            (round >= kStartedRounds && !procFile(pid, "cmdline").empty()))
            return environment;
        // A link that cannot be read (an empty answer) means that the process is gone.
        std::error_code ec;
        if (fs::read_symlink(exeLink, ec).empty())
            return environment;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

// The Mac path of the process's executable when that lies inside the root.
std::string executableInRoot(pid_t pid) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : FileManager::macPathOfHostItem(exe).value_or(std::string());
}

// The bundle "<...>.app" whose Contents/MacOS folder holds the executable, else the executable.
std::string bundleOrExecutable(const std::string& executable) {
    static constexpr std::string_view kMacOS = ".app/Contents/MacOS/";
    // For "/Applications/A.app/Contents/MacOS/tool" the bundle is "/Applications/A.app": the match
    // starts at the dot, and 4 more characters keep ".app". The last match is used, so an
    // application nested in another yields the inner one.
    const std::size_t at = executable.rfind(kMacOS);
    // The executable must lie directly in the MacOS folder; one in a subfolder is returned as it
    // is.
    if (at != std::string::npos && executable.find('/', at + kMacOS.size()) == std::string::npos) {
        const std::string bundle = executable.substr(0, at + 4);
        bool isFolder = false;
        if (FileManager::fileExistsAtPath(bundle, &isFolder) && isFolder)
            return bundle;
    }
    return executable;
}

} // namespace

pid_t Task::currentProcessIdentifier() {
    return ::getpid();
}

ProcessState Task::processState(pid_t pid) {
    if (pid <= 0)
        return ProcessState::None;
    const std::string stat = procFile(pid, "stat");
    // The command name in parentheses may itself hold spaces and parentheses, so the last ')' is
    // sought. In "42 (sh) S 1" it is at 6 and the state letter at 8.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return ProcessState::None;
    switch (stat[close + 2]) {
    case 'Z':
        return ProcessState::Zombie;
    case 'X':
    case 'x':
        return ProcessState::None;
    default:
        return ProcessState::Alive;
    }
}

std::string Task::processLocation(pid_t pid) {
    if (pid <= 0)
        return {};
    // This process needs no check of its root variable. The launch path comes first, then an
    // executable inside the root, then the main bundle if it exists.
    if (pid == ::getpid()) {
        if (const char* launched = std::getenv(kLaunchPathVariable.data()); launched && *launched)
            return bundleOrExecutable(launched);
        if (std::string executable = executableInRoot(pid); !executable.empty())
            return bundleOrExecutable(executable);
        auto bundle = Bundle::main();
        return bundle->exists() ? bundle->bundlePath() : std::string();
    }
    const std::string environment = processEnvironment(pid);
    // Another process's launch path counts only if it names the same root, since the same Mac path
    // under another root is a different file. A missing variable compares unequal.
    if (environmentValue(environment, kRootVariable) == PlatformRoot::path().string())
        if (auto launched = environmentValue(environment, kLaunchPathVariable); launched && !launched->empty())
            return bundleOrExecutable(*launched);
    const std::string executable = executableInRoot(pid);
    return executable.empty() ? executable : bundleOrExecutable(executable);
}

std::vector<pid_t> Task::processesOfThisMac() {
    std::vector<pid_t> found;
    std::error_code ec;
    // The error code form ends the walk on a failure instead of throwing.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // The state is asked first, so zombies are passed over without the pauses
        // processEnvironment() may take.
        if (processState(pid) == ProcessState::Alive && !processLocation(pid).empty())
            found.push_back(pid);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void Task::waitForProcessToEnd(pid_t pid) {
    if (processState(pid) != ProcessState::Alive)
        return;
    // The descriptor becomes readable when the process ends, also for one that is not our child,
    // and polling it does not reap.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd ready{fd, POLLIN, 0};
        while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(fd);
        return;
    }
    // Kernels without process descriptors: look again every 50 ms.
    while (processState(pid) == ProcessState::Alive) {
        const timespec interval{0, 50'000'000};
        ::nanosleep(&interval, nullptr);
    }
}

bool Task::debuggerAttached() {
    const std::string status = procFile(::getpid(), "status");
    const std::size_t at = status.find("TracerPid:");
    // The number starts 10 characters on, after "TracerPid:", and atol skips the tab; 0 means that
    // nobody is tracing.
    return at != std::string::npos && std::atol(status.c_str() + at + 10) != 0;
}

} // namespace mac
