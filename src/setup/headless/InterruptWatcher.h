#pragma once
// Ctrl-C for Setup (headless and the wizard): while a watcher lives, SIGINT (and SIGTERM) no longer end
// the process; each one is handed to the main loop as a call of onInterrupt with the signal's number. The signal
// handler only writes a byte to a pipe; a thread of the watcher reads it and performs onInterrupt on the main loop, so
// any thread may take the signal. The previous handlers are put back when the watcher ends, and a signal handed over
// but not yet run is dropped then. Made and ended on the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace headless {

class InterruptWatcher {
public:
    explicit InterruptWatcher(std::function<void(int signal)> onInterrupt);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // How many signals any watcher has handed to the main loop so far, and a wait (real time, at most
    // limit) until that many have been: for callers that must know a signal has reached the loop.
    static std::uint64_t handedOver();
    static bool waitUntilHandedOver(std::uint64_t count, std::chrono::milliseconds limit);

private:
    void watch();

    std::function<void(int signal)> onInterrupt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // read and written on the main thread
    int pipe_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace headless
