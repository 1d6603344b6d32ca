#pragma once
// Serves the main loop from a test's main thread, without moving virtual time, until a condition holds
// or a generous real-time limit passes (then false).

#include "mac/MainLoop.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <functional>

namespace testsupport {

inline bool serveMainLoopUntil(const std::function<bool()>& pred,
                               std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
    return waitUntil("the condition, the main loop served", pred,
                     {.deadline = limit, .pause = std::chrono::milliseconds(1), .between = [] {
                          return mac::MainLoop::main().drain() > 0;
                      }});
}

} // namespace testsupport
