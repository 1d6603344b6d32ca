#pragma once
// Serves the main loop from a test's main thread, without moving virtual time, until a condition holds
// or a generous real-time limit passes (then false).

#include "mac/MainLoop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

inline bool serveMainLoopUntil(const std::function<bool()>& pred,
                               std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        if (mac::MainLoop::main().drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
