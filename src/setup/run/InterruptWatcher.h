#pragma once
// Ctrl-C for Setup (headless and the wizard): while a watcher lives, SIGINT, SIGTERM and SIGHUP no longer end
// the process; each one is handed to the main loop as a call of onInterrupt with the signal's number. The signal
// handler only writes a byte to a pipe; a thread of the watcher reads it and performs onInterrupt on the main loop, so
// any thread may take the signal. The previous handlers are put back when the watcher ends, and a signal handed over
// but not yet run is dropped then. Made and ended on the main thread.
//
// One request to stop is handed over once, however many copies of it arrive:
// - a launcher that passes its own signals on (the demo's run script) sends Setup a copy of what its process group
//   got, and Setup, in that group, got the original too: a signal from the parent process and one from elsewhere
//   pair up (of each signal, as many are handed over as the larger of the two counts);
// - a hang-up is handed over once (the terminal's end reaches a process more than once: from the shell that
//   loses it and from the kernel).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace setuprun {

// The requests to stop among the signals that arrive (as above): fed each signal as it arrives, with whether the
// parent process sent it, it says how many requests it adds (0 or 1).
class InterruptCount {
public:
    int arrived(int signal, bool fromParent);

private:
    struct Count {
        unsigned fromParent = 0, fromElsewhere = 0, handedOver = 0;
    };
    std::map<int, Count> counts_;
};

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
    void handOver(int signal);

    std::function<void(int signal)> onInterrupt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // read and written on the main thread
    int pipe_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace setuprun
