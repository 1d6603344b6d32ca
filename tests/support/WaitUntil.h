#pragma once
// The one way a test waits for what another thread or process brings about: it asks until the condition holds or
// a generous real-time deadline passes (the machine may be loaded), with a short pause between asks, or with work
// of its own between them (a main loop served). A time-out names what was awaited, so a failing assertion says
// what never came. Nothing here moves virtual time, and no wait sleeps whole seconds.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

struct Wait {
    std::chrono::steady_clock::duration deadline = std::chrono::seconds(60);
    std::chrono::steady_clock::duration pause = std::chrono::milliseconds(10);
    // Done between asks before the pause: work that may bring the condition about; true when it did some, and the
    // next ask then comes without a pause.
    std::function<bool()> between = {};
};

// Success once done() holds; after the deadline, a failure naming what was awaited ("what": "the helper to end").
inline ::testing::AssertionResult waitUntil(std::string_view what, const std::function<bool()>& done,
                                            const Wait& wait = {}) {
    const auto giveUp = std::chrono::steady_clock::now() + wait.deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return ::testing::AssertionFailure()
                   << "gave up after "
                   << std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline).count() / 1000.0
                   << " s waiting for " << what;
        if (!(wait.between && wait.between()))
            std::this_thread::sleep_for(wait.pause);
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
