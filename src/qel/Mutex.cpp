/*
 * Blocks threads until a count or a condition lets them go on. Semaphore keeps its count under one
 * std::mutex, and a Signal wakes at most one waiter, as it adds a single unit. RunLoopWait instead
 * turns its own thread's run loop between checks.
 */
#include "qel/Mutex.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

#include <algorithm>

namespace Qel {

// ---- Semaphore ----

Semaphore::Semaphore(std::int32_t initialValue, std::int32_t maximumValue)
    : value_(0), maximum_(maximumValue <= 0 ? 1 : maximumValue) {
    // value_ is declared before maximum_ and so initialised first; clamping has to wait until
    // maximum_ is set.
    value_ = std::clamp(initialValue, 0, maximum_);
}

void Semaphore::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return value_ > 0; });
    --value_;
}

// Units are taken one by one, so other threads may take some in between.
void Semaphore::Wait(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        Wait();
}

void Semaphore::Signal() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (value_ < maximum_) {
        ++value_;
        available_.notify_one();
    }
}

void Semaphore::Signal(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        Signal();
}

std::int32_t Semaphore::GetValue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
}

// ---- Run-loop wait ----

int RunLoopWait(const std::function<bool()>& condition, std::int64_t timeoutMs) {
    static constexpr std::uint64_t kSliceMs = 2000;
    mac::MainLoop& loop = mac::MainLoop::current();
    const bool limited = timeoutMs >= 0;
    // The remaining time comes from the clock, so events that keep arriving cannot hold the wait open.
    const std::uint64_t deadline = limited ? mac::Clock::monotonicMs() + static_cast<std::uint64_t>(timeoutMs) : 0;
    for (;;) {
        const std::uint64_t now = mac::Clock::monotonicMs();
        // With a limit of 5000 ms, full slices end at about 2000, 4000 and 5000 ms.
        loop.runMode(mac::kDefaultRunLoopMode, limited ? std::min(deadline, now + kSliceMs) : now + kSliceMs);
        if (loop.isShutDown())
            return RunLoopWaitFinished;
        if (condition && condition())
            return RunLoopWaitConditionMet;
        // Tested last, so a condition that holds as time runs out still wins.
        if (limited && mac::Clock::monotonicMs() >= deadline)
            return RunLoopWaitTimedOut;
    }
}

} // namespace Qel
