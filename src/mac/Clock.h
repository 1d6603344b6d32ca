#pragma once
// The one clock seam. Everything that waits or reads time goes through it, so the long waits of a
// set-up (reboots, polling, retries) cost tests no real time.
//   Real    - the host's clocks (the default).
//   Scaled  - waits are divided by the scale and the counters run that much faster (the demo).
//   Virtual - time stands still until a sleeping thread or Clock::advance moves it.
//
// The monotonic counter carries on from its current value when the mode changes, so it never goes
// back. Deadlines are points on that counter.
//
// Virtual time, how it moves:
// - A thread in a clock wait keeps its deadline registered. Time only ever moves forward to the
//   earliest registered deadline, and not past a reached deadline until its waiter has woken and
//   left the wait. So of two sleepers the earlier deadline wakes first, at exactly its deadline.
// - Sleepers (sleepMs, sleepUntilMs, and a run loop running towards a date) move time themselves:
//   a five-minute sleep returns at once. Condition waits (waitUntil) and an idle run loop do not;
//   their time-outs pass only when something else moves time.
// - A run loop keeps an alarm at its next due timer, or at "now" while it has work queued. Time does
//   not pass a reached alarm until the loop has run what was due, so timers fire at their exact
//   time and the loop catches up before a sleeping worker moves on. A loop driven from outside (a
//   GLib main loop) keeps its alarm armed between iterations too; the clock wakes it through the
//   alarm's wake-up when time reaches the alarm.
// - What is not a clock wait (a plain mutex, join, I/O) is invisible to the clock. A thread that owns
//   a reached alarm and blocks that way holds virtual time until it is back: the main thread must
//   not block on a worker, which it never does.
// Mode changes are meant for start-up and tests; a wait that is in progress when the mode changes
// finishes its remaining time in the new mode.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace mac {

enum class ClockMode { Real, Scaled, Virtual };

// Whether a timed wait moves virtual time towards its own deadline (a sleep) or only waits for
// others to move it (a time-out).
enum class ClockWait { Passive, Sleep };

// How a condition wait blocks, in place of waiting on its condition variable: called with the
// caller's lock held and a real time-out (ClockBlocker::duration::max() for none); it must return
// when the condition variable is notified, or after the time-out, or sooner. A thread that serves
// an outside event loop while it waits (a GLib main loop) lets go of the lock and iterates that
// loop; its wake-ups arrive through that loop's own means.
using ClockBlocker = std::function<void(std::unique_lock<std::mutex>&, std::chrono::microseconds)>;

class ClockAlarm;

class Clock {
public:
    // A time-out or deadline that never comes.
    static constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();

    // Scale must be positive and finite (std::invalid_argument otherwise); it is ignored outside
    // Scaled mode. In Scaled and Virtual mode the wall clock carries on from its reading at the switch.
    static void setMode(ClockMode mode, double scale = 1.0);
    static ClockMode mode();
    static double scale();

    static std::uint64_t monotonicMs();
    static std::uint64_t monotonicUs();
    static double monotonicSeconds();
    static std::chrono::system_clock::time_point wallNow();
    // Virtual mode: wallNow() answers start from now on, plus the virtual time that passes.
    static void setVirtualWallStart(std::chrono::system_clock::time_point start);

    static void sleepMs(std::uint64_t ms);
    // Sleeps until the monotonic counter reaches deadlineMs; returns the counter when it woke.
    static std::uint64_t sleepUntilMs(std::uint64_t deadlineMs);

    // Virtual mode only (nothing otherwise): moves time forward by ms, stopping at every registered
    // deadline on the way until its waiter has woken, and returns once everything due at the new
    // time has woken (a run loop on another thread has run its due timers).
    static void advance(std::uint64_t ms);

    // Waits on cv until pred holds or timeoutMs of clock time pass; returns pred(). lock must hold
    // cv's mutex. kForever waits without a time-out.
    static bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t timeoutMs,
                          const std::function<bool()>& pred);
    // The same against a deadline on the monotonic counter. With an alarm, the alarm stands for this
    // wait in virtual time (a run loop's idle wait) and stays armed at deadlineMs afterwards.
    static bool waitUntilDeadline(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                  std::uint64_t deadlineMs, const std::function<bool()>& pred,
                                  ClockWait style = ClockWait::Passive, ClockAlarm* alarm = nullptr,
                                  const ClockBlocker& block = nullptr);

    // Diagnostics and tests: how many deadlines (waits and armed alarms) virtual time is tracking.
    static std::size_t virtualWaiterCount();
};

// A deadline a thread keeps while it has work due then: a run loop's next timer, or 0 ("now") while
// it has queued work. See the rules above. The first arm() makes the calling thread the owner.
class ClockAlarm {
public:
    // wake is notified whenever virtual time moves or the waits it tracks change.
    explicit ClockAlarm(std::condition_variable& wake);
    ~ClockAlarm();
    ClockAlarm(const ClockAlarm&) = delete;
    ClockAlarm& operator=(const ClockAlarm&) = delete;

    void arm(std::uint64_t deadlineMs);
    // Arms the alarm on behalf of owner, the thread that will act on it (a run loop's thread that
    // has work on its way), rather than the calling thread.
    void armFor(std::thread::id owner, std::uint64_t deadlineMs);
    // Any thread: brings an armed alarm's deadline forward; nothing when it is disarmed.
    void lowerTo(std::uint64_t deadlineMs);
    void disarm();
    bool armed() const;
    // For an owner that waits outside the clock (a thread in a GLib poll rather than on the condition
    // variable): called whenever virtual time moves and the alarm is armed and reached. It runs under
    // the clock's lock on the thread that moved time, so it must only signal (no clock calls, no lock
    // that is held while calling the clock). Null stops it; once set to null it is no longer called.
    void setWakeUp(std::function<void()> wakeUp);

    struct Entry;

private:
    friend class Clock;
    std::unique_ptr<Entry> entry_;
};

// Tests: switch mode for a scope, back to the previous mode (Real unless nested) afterwards.
class ScopedClockMode {
public:
    explicit ScopedClockMode(ClockMode mode, double scale = 1.0)
        : previousMode_(Clock::mode()), previousScale_(Clock::scale()) {
        Clock::setMode(mode, scale);
    }
    ~ScopedClockMode() { Clock::setMode(previousMode_, previousScale_); }
    ScopedClockMode(const ScopedClockMode&) = delete;
    ScopedClockMode& operator=(const ScopedClockMode&) = delete;

private:
    ClockMode previousMode_;
    double previousScale_;
};

} // namespace mac
