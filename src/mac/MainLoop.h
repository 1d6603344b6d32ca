#pragma once
// The run loop (NSRunLoop stand-in). MainLoop::main() is the main thread's loop: windows, pages, the
// notification receiver and the progress timer live on it. Any other thread that needs a loop of its
// own gets one from MainLoop::current().
//
// Sources (performs) and timers are registered for a set of modes; the loop runs in one mode at a
// time and serves only what is registered for it. kCommonModes stands for every common mode
// (default, modal panel and event tracking, plus any added with addCommonMode).
//
// One iteration (processPending) runs, in this order: the performs queued before it began, the
// timers due when it began (by due time, then by creation), then it lets go of the objects handed to
// deferRelease. Work queued during an iteration waits for the next one ("after the current event").
//
// Waits and timers follow the clock seam. In virtual time an idle run() does not move time: timers
// fire when a sleeping thread or Clock::advance reaches them; runMode and runUntil move time towards
// their date like a sleep. While the loop runs, time does not pass a due timer (or queued work) until
// the loop has served it.
//
// Threads: everything may be called from any thread except running the loop (run, runMode,
// runUntil, drain, processPending), which belongs to the loop's thread (std::logic_error otherwise).
// A perform that waits for delivery is answered when the loop runs it, and released with false when
// the loop shuts down; the main thread never waits for a worker.

#include "mac/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mac {

inline constexpr const char* kDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr const char* kModalPanelRunLoopMode = "NSModalPanelRunLoopMode";
inline constexpr const char* kEventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";
// Not a mode to run in: what is registered for it runs in every common mode.
inline constexpr const char* kCommonModes = "kCFRunLoopCommonModes";

using RunLoopModes = std::vector<std::string>;
using TimerId = std::uint64_t; // 0 is never a timer

class MainLoop : public std::enable_shared_from_this<MainLoop> {
public:
    // Use main() or current(); a loop belongs to the thread that created it.
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // The main thread's loop. It is bound to the thread that calls setMainThread(), or else to the
    // first thread that runs it.
    static MainLoop& main();
    // The calling thread's loop: main() on the main thread, else one made for the thread and shut
    // down when it ends (keep it with shared_from_this() to post to it from elsewhere).
    static MainLoop& current();
    // Binds main() to the calling thread (a test may rebind it; not while it runs elsewhere).
    static void setMainThread();
    static bool isMainThread();

    // main().perform(...).
    static bool performOnMain(std::function<void()> fn, bool waitUntilDone, RunLoopModes modes = {kCommonModes});
    // Keeps object alive until the end of the calling thread's current (or next) loop iteration, the
    // stand-in for autorelease. A thread that never runs its loop lets go when it ends.
    static void deferRelease(std::shared_ptr<void> object);

    bool isLoopThread() const;
    // The thread the loop belongs to (none before a thread has taken it).
    std::thread::id loopThread() const;
    // The mode the loop is running in, none when it is not running (or handling an iteration).
    std::optional<std::string> currentMode() const;
    void addCommonMode(const std::string& mode);

    // Runs the default mode until stop() or shutdown().
    void run();
    // One pass in mode: waits until something is ready, runs one iteration and returns true; returns
    // false when untilMs (monotonic clock) comes first or the loop is shut down. Not ended by stop().
    bool runMode(const std::string& mode, std::uint64_t untilMs);
    // Runs mode until untilMs (the NSRunLoop runUntilDate: stand-in); not ended by stop().
    void runUntil(std::uint64_t untilMs, const std::string& mode = kDefaultRunLoopMode);
    // Ends the innermost run(). When no run() is active the next one returns at once, so that a stop
    // posted from a worker before the loop starts is not lost.
    void stop();

    // Fires intervalMs after now (repeating: every intervalMs, at least 1 ms; missed fires are
    // skipped, not bunched). Returns 0 after shutdown.
    TimerId addTimer(std::uint64_t intervalMs, bool repeats, std::function<void()> callback,
                     RunLoopModes modes = {kDefaultRunLoopMode});
    // True when the timer was still scheduled. Safe from inside its own callback.
    bool cancelTimer(TimerId id);
    // performSelector:afterDelay: - a one-shot timer that cancelPerforms can drop; target groups
    // the requests of one object (cancelPreviousPerformRequestsWithTarget:).
    TimerId performAfterDelay(std::uint64_t delayMs, std::function<void()> fn,
                              RunLoopModes modes = {kDefaultRunLoopMode}, const void* target = nullptr);
    // Drops the delayed performs of target, or all of them when target is null. Performs queued with
    // perform() are deliveries and are never dropped this way.
    void cancelPerforms(const void* target = nullptr);

    // Runs fn on the loop's thread. Asynchronous, or waiting until it has run (on the loop's own
    // thread it then runs at once). Returns whether fn ran (or was queued); false once the loop has
    // shut down. An exception from a waited-for fn is rethrown in the waiting thread.
    bool perform(std::function<void()> fn, bool waitUntilDone, RunLoopModes modes = {kCommonModes});

    // One iteration in mode, for an outside driver (a GLib main loop). Returns the next deadline on
    // the monotonic clock: now or earlier when work is ready, none when nothing is scheduled.
    std::optional<std::uint64_t> processPending(const std::string& mode = kDefaultRunLoopMode);
    // Tests: runs iterations until nothing is ready now; returns how many sources and timers ran.
    std::size_t drain(const std::string& mode = kDefaultRunLoopMode);
    // Called from any thread when work is queued or timers change, so that an outside driver can
    // wake up and call processPending. While it is set the loop counts as driven from outside in
    // drivenMode (or the mode processPending was last called for): between iterations its clock
    // alarm stays armed at that mode's next deadline, and in virtual time the
    // clock calls the handler too (under the clock's lock: it must only signal) when time reaches that
    // deadline. Null detaches the driver.
    void setWakeHandler(std::function<void()> handler, const std::string& drivenMode = kDefaultRunLoopMode);
    // For an outside driver: how run, runMode and runUntil wait when they run nested on the loop's
    // thread (the loop's lock let go): wait should iterate the outside loop once, blocking at most
    // the real time-out given (duration::max() for none) and returning early when the wake handler is
    // called, so that the outside loop's own work (drawing, input) goes on during the nested run.
    void setNestedWaitHandler(std::function<void(std::chrono::microseconds)> wait);

    // The application is quitting: drops every queued perform and timer, releases waiting
    // performers with false, ends run() and refuses new work.
    void shutdown();
    bool isShutDown() const;
    // Tests: forget everything (as shutdown) and accept work again. Not while the loop runs.
    void reset();

    struct State;

private:
    std::unique_ptr<State> s_;
};

} // namespace mac
