#include "WifiToolServer.h"

#include "wifitool/WifiToolServe.h"

#include "mac/Clock.h"
#include "mac/ConfinedTree.h"
#include "mac/Task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace helper {

namespace {

// How long a tool whose input has ended gets to leave before it is killed (it leaves at once; its
// leak check at exit takes a moment in a sanitizer build).
constexpr auto kExitGrace = std::chrono::seconds(10);
// The clock seam's deadline is looked at this often while the tool has not answered.
constexpr int kPollSliceMs = 20;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits for an event on fd until the deadline on the clock seam; false when it passed.
bool waitFor(int fd, short events, std::uint64_t deadlineMs) {
    for (;;) {
        if (mac::Clock::monotonicMs() >= deadlineMs)
            return false;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, kPollSliceMs);
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

WifiToolServer::~WifiToolServer() {
    stop();
}

WifiToolServer::Answer WifiToolServer::ask(int tool, const std::vector<std::string>& arguments,
                                           const std::string& input, std::uint64_t timeLimitMs) {
    Answer answer;
    struct stat identity {};
    if (::fstat(tool, &identity) != 0)
        return answer;
    if (pid_ > 0 && !sameFile(identity, identity_))
        stop();
    if (pid_ <= 0 && !start(tool, identity))
        return answer;
    answer.started = true;

    mac::Array args;
    for (const auto& a : arguments)
        args.emplace_back(a);
    mac::Value request = mac::Value::dictionary({{"Arguments", mac::Value(std::move(args))}});
    if (!input.empty())
        request.set("Input", input);
    const std::uint64_t deadline = mac::Clock::monotonicMs() + timeLimitMs;
    mac::Value reply;
    if (!writeAll(wifitool::encodeFrame(request), deadline) || !readAnswer(&reply, deadline)) {
        // A tool that did not answer is not asked again: the next relay starts a new one.
        stop();
        return answer;
    }
    answer.reply = std::move(reply);
    return answer;
}

bool WifiToolServer::start(int tool, const struct stat& identity) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    // The child runs the opened file through its descriptor, which it inherits for that.
    ::fcntl(tool, F_SETFD, 0);
    const std::string program = mac::descriptorPath(tool);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(wifitool::kServeCommand), nullptr};
    mac::ChildEnvironment environment;
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    ::fcntl(tool, F_SETFD, FD_CLOEXEC);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    pid_ = pid;
    toTool_ = in[1];
    fromTool_ = out[0];
    pending_.clear();
    identity_ = identity;
    return true;
}

void WifiToolServer::stop() {
    if (pid_ <= 0)
        return;
    // The end of its input ends the tool; one that stays is killed.
    closeFd(toTool_);
    closeFd(fromTool_);
    const auto until = std::chrono::steady_clock::now() + kExitGrace;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    pending_.clear();
}

bool WifiToolServer::writeAll(const std::string& bytes, std::uint64_t deadlineMs) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (!waitFor(toTool_, POLLOUT, deadlineMs))
            return false;
        ssize_t n = ::write(toTool_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WifiToolServer::fill(std::uint64_t deadlineMs) {
    if (!waitFor(fromTool_, POLLIN, deadlineMs))
        return false;
    char buffer[65536];
    ssize_t n;
    do
        n = ::read(fromTool_, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool WifiToolServer::readAnswer(mac::Value* reply, std::uint64_t deadlineMs) {
    std::size_t newline;
    while ((newline = pending_.find('\n')) == std::string::npos)
        if (pending_.size() > 16 || !fill(deadlineMs))
            return false;
    auto length = wifitool::frameLength(pending_.substr(0, newline));
    if (!length)
        return false;
    while (pending_.size() - newline - 1 < *length)
        if (!fill(deadlineMs))
            return false;
    auto parsed = mac::tryParsePlist(pending_.substr(newline + 1, *length));
    pending_.erase(0, newline + 1 + *length);
    if (!parsed || !parsed->isDictionary())
        return false;
    *reply = std::move(*parsed);
    return true;
}

} // namespace helper
