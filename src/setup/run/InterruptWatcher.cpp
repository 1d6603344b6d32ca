/*
 * Turns signals, which may arrive on any thread at any moment, into ordinary calls on the main
 * loop. onSignal writes one byte to the pipe named by gSignalPipe; the watcher's thread blocks in
 * watch(), asks InterruptCount how many requests the byte adds, and handOver() posts that many
 * calls. The pipe slot and the saved previous handlers are process-wide, so the lifetimes of two
 * watchers must not overlap.
 */
#include "setup/run/InterruptWatcher.h"

#include "mac/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace setuprun {

namespace {

// The write end of the current watcher's pipe, for the handler.
std::atomic<int> gSignalPipe{-1};
struct sigaction gPreviousInt, gPreviousTerm, gPreviousHup;

// Shared by all watchers and never reset, so a caller takes handedOver() first and then waits for
// a higher count.
std::mutex gHandedOverLock;
std::condition_variable gHandedOverChanged;
std::uint64_t gHandedOver = 0;

// A signal is written as its number (SIGHUP 1, SIGINT 2, SIGTERM 15), with kFromParent added when the parent
// process sent it; the watcher's end as a byte no signal has.
constexpr char kFromParent = 0x40;
constexpr char kStop = 'q';

void onSignal(int signal, siginfo_t* info, void*) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = gSignalPipe.load();
    if (fd >= 0) {
        // si_pid names a sender only for codes such as SI_USER; a Ctrl-C typed at the terminal
        // comes from the kernel and counts as from elsewhere.
        const bool fromParent = info && info->si_code == SI_USER && info->si_pid == ::getppid();
        // SIGINT from the parent becomes 0x42, from elsewhere 0x02.
        const char byte = static_cast<char>(signal | (fromParent ? kFromParent : 0));
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

InterruptWatcher::InterruptWatcher(std::function<void(int signal)> onInterrupt) : onInterrupt_(std::move(onInterrupt)) {
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the interrupt pipe");
    // Stored before the handlers are installed, so the first signal already finds the pipe.
    gSignalPipe.store(pipe_[1]);
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(SIGINT, &action, &gPreviousInt);
    ::sigaction(SIGTERM, &action, &gPreviousTerm);
    ::sigaction(SIGHUP, &action, &gPreviousHup);
    thread_ = std::thread([this] { watch(); });
}

InterruptWatcher::~InterruptWatcher() {
    *alive_ = false;
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::sigaction(SIGHUP, &gPreviousHup, nullptr);
    gSignalPipe.store(-1);
    const char byte = kStop;
    [[maybe_unused]] ssize_t n = ::write(pipe_[1], &byte, 1);
    // The thread must have left read() before the descriptors are closed.
    thread_.join();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

int InterruptCount::arrived(int signal, bool fromParent) {
    Count& count = counts_[signal];
    ++(fromParent ? count.fromParent : count.fromElsewhere);
    // SIGTERM from the parent gives counts 1 and 0, so one request; its copy from elsewhere gives
    // 1 and 1, so none; another from elsewhere gives 1 and 2, so one more.
    unsigned requests = std::max(count.fromParent, count.fromElsewhere);
    if (signal == SIGHUP)
        requests = std::min(requests, 1u);
    const int more = static_cast<int>(requests - count.handedOver);
    count.handedOver = requests;
    return more;
}

void InterruptWatcher::watch() {
    InterruptCount counts;
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(pipe_[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == kStop)
            return;
        const int signal = byte & ~kFromParent;
        for (int more = counts.arrived(signal, (byte & kFromParent) != 0); more > 0; --more)
            handOver(signal);
    }
}

void InterruptWatcher::handOver(int signal) {
    auto handler = onInterrupt_;
    // The posted call may run after the watcher is gone, so it holds its own handler and a share
    // of the flag the destructor clears.
    auto alive = alive_;
    mac::MainLoop::performOnMain(
        [handler, alive, signal] {
            if (*alive)
                handler(signal);
        },
        false);
    {
        // Counted after the call is posted: a waiter learns that it was handed over, not that it
        // has run.
        std::lock_guard<std::mutex> lock(gHandedOverLock);
        ++gHandedOver;
    }
    gHandedOverChanged.notify_all();
}

std::uint64_t InterruptWatcher::handedOver() {
    std::lock_guard<std::mutex> lock(gHandedOverLock);
    return gHandedOver;
}

bool InterruptWatcher::waitUntilHandedOver(std::uint64_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(gHandedOverLock);
    return gHandedOverChanged.wait_for(lock, limit, [count] { return gHandedOver >= count; });
}

} // namespace setuprun
