/*
 * Carries a signal from the handler, which may run on whichever thread took it, to a callback on
 * the main loop. The handler writes one byte to a pipe, the watcher's thread blocks in watch()
 * reading it, and each signal byte is queued on the main loop and then counted. The pipe end and
 * the previous signal actions are shared by the whole process, so watchers must not overlap. The
 * count is process-wide too and carries on from one watcher to the next.
 */
#include "setup/headless/InterruptWatcher.h"

#include "mac/MainLoop.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace headless {

namespace {

// The write end of the current watcher's pipe, for the handler.
std::atomic<int> gSignalPipe{-1};
struct sigaction gPreviousInt, gPreviousTerm;

std::mutex gHandedOverLock;
std::condition_variable gHandedOverChanged;
std::uint64_t gHandedOver = 0;

// A signal is written as its number (SIGINT 2, SIGTERM 15); the watcher's end as a byte no signal has.
constexpr char kStop = 'q';

void onSignal(int signal) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = gSignalPipe.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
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
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &gPreviousInt);
    ::sigaction(SIGTERM, &action, &gPreviousTerm);
    thread_ = std::thread([this] { watch(); });
}

InterruptWatcher::~InterruptWatcher() {
    *alive_ = false;
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    // The handlers are put back first; then the stop byte wakes the blocked read, and the join
    // comes before the closes so that the thread never reads a closed descriptor.
    gSignalPipe.store(-1);
    const char byte = kStop;
    [[maybe_unused]] ssize_t n = ::write(pipe_[1], &byte, 1);
    thread_.join();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void InterruptWatcher::watch() {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(pipe_[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == kStop)
            return;
        // Copies, because the queued call may run after the watcher is gone.
        auto handler = onInterrupt_;
        auto alive = alive_;
        const int signal = byte;
        mac::MainLoop::performOnMain(
            [handler, alive, signal] {
                if (*alive)
                    handler(signal);
            },
            false);
        {
            // Counted after the call is queued, so a waiter that sees the count knows the call is
            // in the loop, though perhaps not yet run.
            std::lock_guard<std::mutex> lock(gHandedOverLock);
            ++gHandedOver;
        }
        gHandedOverChanged.notify_all();
    }
}

std::uint64_t InterruptWatcher::handedOver() {
    std::lock_guard<std::mutex> lock(gHandedOverLock);
    return gHandedOver;
}

bool InterruptWatcher::waitUntilHandedOver(std::uint64_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(gHandedOverLock);
    return gHandedOverChanged.wait_for(lock, limit, [count] { return gHandedOver >= count; });
}

} // namespace headless
