#pragma once
// The one clock seam. Everything that waits or reads time goes through it, so the long waits of a
// set-up (reboots, polling, retries) cost tests no real time.
//   Real    - the host's clocks.
//   Scaled  - waits are divided by the scale and the counters run that much faster (the demo).
//   Virtual - time stands still until a sleeping thread or the test moves it.
// In Virtual mode a sleeping thread moves time forward to its own deadline as soon as no other
// sleeper has an earlier one, so a five-minute sleep returns at once and two sleepers wake in
// deadline order. Timed condition waits do not move time; they end when it is moved past them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace mac {

enum class ClockMode { Real, Scaled, Virtual };

class Clock {
public:
    static void setMode(ClockMode mode, double scale = 1.0);
    static ClockMode mode();
    static double scale();

    static std::uint64_t monotonicMs();
    static double monotonicSeconds();
    static std::chrono::system_clock::time_point wallNow();

    static void sleepMs(std::uint64_t ms);

    // Virtual mode: moves time forward and wakes what is due.
    static void advance(std::uint64_t ms);
    static void setVirtualWallStart(std::chrono::system_clock::time_point start);

    // Waits on cv until pred holds or timeoutMs of clock time pass; returns pred().
    static bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t timeoutMs,
                          const std::function<bool()>& pred);

    // Registers a callback run (outside the clock's lock) whenever virtual time moves; the main
    // loop uses it to wake up. Returns an id for removal.
    static int addAdvanceListener(std::function<void()> listener);
    static void removeAdvanceListener(int id);
};

// Tests: switch mode for a scope, back to Real afterwards.
class ScopedClockMode {
public:
    explicit ScopedClockMode(ClockMode mode, double scale = 1.0) { Clock::setMode(mode, scale); }
    ~ScopedClockMode() { Clock::setMode(ClockMode::Real); }
    ScopedClockMode(const ScopedClockMode&) = delete;
    ScopedClockMode& operator=(const ScopedClockMode&) = delete;
};

} // namespace mac
