/*
 * Exercises the main run loop: timers, queued and delayed performs, modes, stop and shutdown, and
 * calls from other threads. Work enters through addTimer, perform, performAfterDelay or the static
 * performOnMain, and is run by run, runUntil, runMode, drain or processPending on the thread that
 * owns the loop. The fixture makes the test thread the main thread, resets the shared loop around
 * each test and puts the clock in virtual time, so waits of seconds pass at once and times can be
 * compared exactly. Two tests switch to real time for themselves.
 */
#include "mac/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mac {
namespace {

using std::chrono::steady_clock;

// Limit in real time for tests that cover long virtual waits. Exceeding it means the loop really
// slept instead of moving the virtual clock.
constexpr auto kLoopPrompt = std::chrono::seconds(2);

// The test thread is the main thread; time is virtual unless a test says otherwise.
class MainLoopTest : public ::testing::Test {
protected:
    // The main thread is declared before the loop is used, since running a loop from a thread that
    // does not own it throws. The start time is taken last, so elapsed() counts from 0 for each
    // test.
    void SetUp() override {
        MainLoop::setMainThread();
        loop_.reset();
        start_ = Clock::monotonicMs();
    }
    // Handlers capture locals of the test body by reference, so nothing left in the shared loop
    // may outlive the test.
    void TearDown() override { loop_.reset(); }

    std::uint64_t elapsed() const { return Clock::monotonicMs() - start_; }

    // Declared first, so the clock is already virtual when the other members and SetUp use it, and
    // it stays virtual until after TearDown.
    ScopedClockMode virtualTime_{ClockMode::Virtual};
    MainLoop& loop_ = MainLoop::main();
    std::uint64_t start_ = 0;
    steady_clock::time_point realStart_ = steady_clock::now();
};

TEST_F(MainLoopTest, TimersFireOnlyInTheModesTheyAreRegisteredFor) {
    struct Case {
        RunLoopModes timerModes;
        std::string runMode;
        bool extraCommonMode;
        bool fires;
    } cases[] = {
        {{kDefaultRunLoopMode}, kDefaultRunLoopMode, false, true},
        {{kDefaultRunLoopMode}, kModalPanelRunLoopMode, false, false},
        {{kModalPanelRunLoopMode}, kModalPanelRunLoopMode, false, true},
        {{kModalPanelRunLoopMode}, kDefaultRunLoopMode, false, false},
        {{kCommonModes}, kDefaultRunLoopMode, false, true},
        {{kCommonModes}, kModalPanelRunLoopMode, false, true},
        {{kCommonModes}, "SheetMode", false, false},
        {{kCommonModes}, "SheetMode", true, true},
        {{"SheetMode"}, "SheetMode", false, true},
        {{"SheetMode", kDefaultRunLoopMode}, kDefaultRunLoopMode, false, true},
        {{kCommonModes}, kCommonModes, false, false},
    };
    // kCommonModes is a set of modes, not a mode to run in: it covers the default and modal modes,
    // takes in SheetMode only after addCommonMode, and a run in kCommonModes itself fires nothing.
    // The reset also drops the timer a case left unfired, whose handler refers to that case's
    // counter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timerModes.front() + " run in " + c.runMode);
        loop_.reset();
        if (c.extraCommonMode)
            loop_.addCommonMode("SheetMode");
        int fired = 0;
        loop_.addTimer(
            100, false, [&] { ++fired; }, c.timerModes);
        Clock::advance(100);

        // The deadline is the present moment, so runMode does not wait; it can only serve the
        // timer that the advance has just made due. Its result tells whether something was
        // handled.
        EXPECT_EQ(loop_.runMode(c.runMode, Clock::monotonicMs()), c.fires);
        EXPECT_EQ(fired, c.fires ? 1 : 0);
    }
}

TEST_F(MainLoopTest, RepeatingTimerTicksOnTimeWhileAWorkerSleeps) {
    std::vector<std::uint64_t> ticks;
    loop_.addTimer(100, true, [&] { ticks.push_back(elapsed()); });
    std::thread worker;
    // Started from inside the loop, so the loop already holds time at its timers.
    loop_.perform(
        [&] {
            // The worker sleeps to 1050, between the ticks at 1000 and 1100. Its waited perform
            // then stops the loop, so exactly ten ticks are seen and the clock ends at 1050.
            worker = std::thread([] {
                Clock::sleepMs(1050);
                MainLoop::performOnMain([] { MainLoop::main().stop(); }, true);
            });
        },
        false);

    loop_.run();
    worker.join();

    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
    EXPECT_EQ(elapsed(), 1050u);
    EXPECT_LT(steady_clock::now() - realStart_, kLoopPrompt);
}

TEST_F(MainLoopTest, MissedRepeatsAreSkippedNotBunched) {
    std::vector<std::uint64_t> ticks;
    TimerId id = loop_.addTimer(100, true, [&] { ticks.push_back(elapsed()); });
    // The repeats of 100, 200 and 300 have all passed, yet the drain fires once, at 350. The timer
    // keeps its original grid: the next tick is due at 400, not 450, so nothing happens at 399 and
    // one more millisecond fires it.
    Clock::advance(350);
    loop_.drain();
    Clock::advance(49);
    loop_.drain();
    Clock::advance(1);
    loop_.drain();

    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{350, 400}));
    EXPECT_TRUE(loop_.cancelTimer(id));
    // Cancelling reports whether the timer existed, so the second call with the same id returns
    // false.
    EXPECT_FALSE(loop_.cancelTimer(id));
}

TEST_F(MainLoopTest, TimerCanCancelItselfAndLaterTimersOfTheSameIteration) {
    int selfCancelling = 0, cancelledByOther = 0;
    TimerId self = 0, victim = 0;
    // The handler captures self by reference because the id is known only once addTimer has
    // returned. It fires at 100, 200 and 300, then cancels itself from inside its own call.
    self = loop_.addTimer(100, true, [&] {
        if (++selfCancelling == 3)
            loop_.cancelTimer(self);
    });
    // Both timers are due at 500 and the earlier added one runs first. The loop must therefore
    // notice a cancellation made during the iteration, even for a timer that is already due.
    loop_.addTimer(500, false, [&] { loop_.cancelTimer(victim); });
    victim = loop_.addTimer(500, false, [&] { ++cancelledByOther; });

    loop_.runUntil(start_ + 1000);

    EXPECT_EQ(selfCancelling, 3);
    EXPECT_EQ(cancelledByOther, 0);
    EXPECT_EQ(elapsed(), 1000u);
}

TEST_F(MainLoopTest, DelayedPerformsRunByDeadlineThenInCallOrder) {
    std::vector<std::pair<std::string, std::uint64_t>> order;
    auto note = [&](const char* name) { return [&order, this, name] { order.emplace_back(name, elapsed()); }; };
    int target = 0;
    loop_.performAfterDelay(300, note("c"));
    loop_.performAfterDelay(100, note("a"));
    loop_.performAfterDelay(0, note("now"));
    loop_.performAfterDelay(100, note("b"));
    loop_.performAfterDelay(200, note("dropped"), {kDefaultRunLoopMode}, &target);
    loop_.performAfterDelay(250, note("dropped too"), {kDefaultRunLoopMode}, &target);
    // The address of target serves as a key: the two performs registered with it are dropped,
    // while those without a target stay.
    loop_.cancelPerforms(&target);

    loop_.runUntil(start_ + 1000);

    using Entry = std::pair<std::string, std::uint64_t>;
    // The entries for 100 keep their call order, a before b, and the perform without delay runs at
    // 0 although it was requested third.
    EXPECT_EQ(order, (std::vector<Entry>{{"now", 0}, {"a", 100}, {"b", 100}, {"c", 300}}));
    EXPECT_LT(steady_clock::now() - realStart_, kLoopPrompt);
}

TEST_F(MainLoopTest, CancelPerformsLeavesTimersAndDeliveriesAlone) {
    int timer = 0, delivery = 0, delayed = 0;
    loop_.addTimer(10, false, [&] { ++timer; });
    loop_.perform([&] { ++delivery; }, false);
    loop_.performAfterDelay(10, [&] { ++delayed; });
    // Without a target every delayed perform is cancelled. The timer and the queued delivery are
    // other kinds of work and still run.
    loop_.cancelPerforms();
    Clock::advance(10);
    loop_.drain();
    EXPECT_EQ(std::make_tuple(timer, delivery, delayed), std::make_tuple(1, 1, 0));
}

TEST_F(MainLoopTest, RunModeReturnsAfterOneIterationOrAtItsDeadline) {
    // With nothing to serve, the wait moves the virtual clock right up to the deadline.
    EXPECT_FALSE(loop_.runMode(kDefaultRunLoopMode, start_ + 500));
    EXPECT_EQ(elapsed(), 500u);

    int fired = 0;
    loop_.addTimer(200, false, [&] { ++fired; });
    // The timer is due at 500 + 200 = 700. runMode returns once it has fired and does not wait for
    // the deadline at 5000.
    EXPECT_TRUE(loop_.runMode(kDefaultRunLoopMode, start_ + 5000));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(elapsed(), 700u);
    EXPECT_FALSE(loop_.currentMode().has_value());
    EXPECT_LT(steady_clock::now() - realStart_, kLoopPrompt);
}

TEST_F(MainLoopTest, WorkerWaitsUntilItsPerformHasRunOnTheMainThread) {
    bool ranOnMain = false;
    int value = 0;
    std::promise<int> seenByWorker;
    std::thread worker([&] {
        EXPECT_FALSE(MainLoop::isMainThread());
        // The worker blocks here until the block has run, so it may read value afterwards without
        // a lock.
        bool delivered = MainLoop::performOnMain(
            [&] {
                ranOnMain = MainLoop::isMainThread();
                value = 42;
            },
            true);
        EXPECT_TRUE(delivered);
        seenByWorker.set_value(value);
        // Posted without waiting, so the worker can finish even though the loop is about to stop.
        MainLoop::performOnMain([] { MainLoop::main().stop(); }, false);
    });

    loop_.run();
    worker.join();

    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(seenByWorker.get_future().get(), 42);
}

TEST_F(MainLoopTest, ExceptionOfAWaitedPerformReachesTheWaiter) {
    std::thread worker([] {
        // The exception is carried to the thread that waits and rethrown there. It must not escape
        // from run on the main thread, where it was thrown.
        EXPECT_THROW(MainLoop::performOnMain([] { throw std::runtime_error("boom"); }, true), std::runtime_error);
        MainLoop::performOnMain([] { MainLoop::main().stop(); }, false);
    });
    EXPECT_NO_THROW(loop_.run());
    worker.join();
}

TEST_F(MainLoopTest, PerformOnTheMainThreadRunsAtOnceWhenWaiting) {
    std::vector<std::string> order;
    EXPECT_TRUE(MainLoop::performOnMain([&] { order.push_back("queued"); }, false));
    // Queuing and then waiting on the loop's own thread would block for good, so a waited perform
    // runs directly, ahead of the one queued before it.
    EXPECT_TRUE(MainLoop::performOnMain([&] { order.push_back("at once"); }, true));
    EXPECT_EQ(order, std::vector<std::string>{"at once"});
    EXPECT_EQ(loop_.drain(), 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "queued"}));
}

TEST_F(MainLoopTest, WaitingWorkerIsReleasedWhenTheLoopShutsDown) {
    std::atomic<bool> ran{false};
    std::promise<bool> result;
    std::thread worker([&] { result.set_value(MainLoop::performOnMain([&] { ran = true; }, true)); });
    // The worker is in its (virtual-time) wait for delivery.
    auto giveUp = steady_clock::now() + std::chrono::seconds(10);
    // The shutdown must come after the worker has begun to wait; otherwise it would meet a loop
    // already closed and the release of a waiter would go untested. The real deadline keeps a
    // failure from spinning forever.
    while (Clock::virtualWaiterCount() == 0 && steady_clock::now() < giveUp)
        std::this_thread::yield();

    loop_.shutdown();
    worker.join();

    EXPECT_FALSE(result.get_future().get());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(MainLoop::performOnMain([&] { ran = true; }, false));
    // A loop that is shut down accepts no timers, and 0 stands for no timer.
    EXPECT_EQ(loop_.addTimer(10, false, [] {}), 0u);
    loop_.run(); // returns at once
    EXPECT_FALSE(loop_.runMode(kDefaultRunLoopMode, Clock::kForever));
    EXPECT_FALSE(ran);
}

TEST_F(MainLoopTest, StopIsRememberedUntilTheNextRun) {
    // The stop arrives before any run, so the first run uses it up and returns. The second run
    // serves its queue until a perform stops it again.
    std::thread([] { MainLoop::main().stop(); }).join();
    loop_.run(); // returns at once

    int ran = 0;
    loop_.perform([&] { ++ran; }, false);
    loop_.perform([&] { loop_.stop(); }, false);
    loop_.run();
    EXPECT_EQ(ran, 1);
}

TEST_F(MainLoopTest, ModalRunInsideAHandlerServesOnlyModalSources) {
    std::vector<std::string> order;
    loop_.perform(
        [&] {
            order.push_back("outer in " + loop_.currentMode().value_or("none"));
            // Queued for the default mode while the modal drain is about to run, so it is passed
            // over there and waits for the outer drain, which picks it up last.
            loop_.perform([&] { order.push_back("default only"); }, false, {kDefaultRunLoopMode});
            loop_.perform([&] { order.push_back("modal in " + loop_.currentMode().value_or("none")); }, false,
                          {kModalPanelRunLoopMode});
            loop_.drain(kModalPanelRunLoopMode);
            order.push_back("outer again in " + loop_.currentMode().value_or("none"));
        },
        false);

    loop_.drain();

    EXPECT_EQ(order, (std::vector<std::string>{"outer in kCFRunLoopDefaultMode", "modal in NSModalPanelRunLoopMode",
                                               "outer again in kCFRunLoopDefaultMode", "default only"}));
    EXPECT_FALSE(loop_.currentMode().has_value());
}

TEST_F(MainLoopTest, DeferredReleaseLastsUntilTheEndOfTheIteration) {
    std::weak_ptr<int> watched;
    bool aliveLaterInTheIteration = false;
    loop_.perform(
        [&] {
            auto object = std::make_shared<int>(7);
            watched = object;
            // The local pointer ends with this handler, so from here the deferred release alone
            // keeps the object alive. The next perform of the same iteration still finds it, and
            // it is gone when drain returns.
            MainLoop::deferRelease(object);
        },
        false);
    loop_.perform([&] { aliveLaterInTheIteration = !watched.expired(); }, false);

    EXPECT_EQ(loop_.drain(), 2u);
    EXPECT_TRUE(aliveLaterInTheIteration);
    EXPECT_TRUE(watched.expired());
}

TEST_F(MainLoopTest, ProcessPendingTellsAnOutsideDriverWhenToComeBack) {
    int wakes = 0;
    loop_.setWakeHandler([&] { ++wakes; });
    // The result is the time of the next due work, or nothing when there is none. An outside
    // driver can sleep until then or until the wake handler calls.
    EXPECT_FALSE(loop_.processPending().has_value());

    loop_.addTimer(250, false, [] {});
    EXPECT_EQ(loop_.processPending(), start_ + 250);

    int ran = 0;
    std::thread([&] { MainLoop::performOnMain([&] { ++ran; }, false); }).join();
    // The loop has been given a timer and a worker's perform since the handler was set, one wake
    // for each.
    EXPECT_EQ(wakes, 2);
    EXPECT_LE(loop_.processPending(), start_ + 250); // ran the perform
    EXPECT_EQ(ran, 1);
    Clock::advance(250);
    EXPECT_FALSE(loop_.processPending().has_value());
}

// An outside driver stands in for GLib here: the wake handler signals it, and it runs processPending.
TEST_F(MainLoopTest, ADrivenLoopHoldsVirtualTimeAtEachDueTimerAndIsWokenThere) {
    std::mutex lock;
    std::condition_variable signalled;
    bool woken = false;
    loop_.setWakeHandler([&] {
        std::lock_guard<std::mutex> g(lock);
        woken = true;
        signalled.notify_all();
    });
    std::vector<std::uint64_t> fires;
    loop_.addTimer(100, true, [&] { fires.push_back(elapsed()); });
    std::atomic<bool> advanced{false};
    // The mover asks for 300 in one step, but the clock has to stop at 100, 200 and 300 until the
    // driver has run the timer due there.
    std::thread mover([&] {
        Clock::advance(300);
        advanced = true;
        // Taking the lock before notifying closes the gap between the driver's check of advanced
        // and its wait, so the last signal cannot be missed.
        std::lock_guard<std::mutex> g(lock);
        signalled.notify_all();
    });
    // Each wake is followed by one iteration; a generous real deadline only guards against a hang.
    const auto deadline = steady_clock::now() + std::chrono::seconds(60);
    while (!advanced && steady_clock::now() < deadline) {
        {
            std::unique_lock<std::mutex> lk(lock);
            signalled.wait_until(lk, deadline, [&] { return woken || advanced.load(); });
            // Cleared before the iteration, so a wake that arrives while processPending runs
            // causes another pass.
            woken = false;
        }
        loop_.processPending();
    }
    mover.join();
    EXPECT_EQ(fires, (std::vector<std::uint64_t>{100, 200, 300}));
    // Detached, the loop no longer holds time for another thread (its timer is still due at 400).
    loop_.setWakeHandler(nullptr);
    // With the timer due at 400 still in place, this advance would be held there if the loop still
    // counted as driven. It must pass freely, ending at 300 + 1000 = 1300.
    auto later = std::async(std::launch::async, [] { Clock::advance(1000); });
    const bool moved = later.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!moved)
        loop_.reset(); // lets the mover go
    EXPECT_TRUE(moved);
    later.wait();
    EXPECT_EQ(elapsed(), 1300U);
}

TEST_F(MainLoopTest, OnlyTheOwningThreadRunsALoop) {
    std::thread([] {
        EXPECT_THROW(MainLoop::main().run(), std::logic_error);
        EXPECT_THROW(MainLoop::main().drain(), std::logic_error);
    }).join();
}

TEST_F(MainLoopTest, AThreadLoopServesItsThreadAndShutsDownWithIt) {
    std::promise<std::shared_ptr<MainLoop>> published;
    std::promise<void> posted;
    std::vector<std::string> ranOn;
    std::thread worker([&] {
        MainLoop& own = MainLoop::current();
        EXPECT_NE(&own, &MainLoop::main());
        EXPECT_EQ(&own, &MainLoop::current());
        // The shared pointer keeps the loop object alive after its thread has ended, so the test
        // can still ask it about its state.
        published.set_value(own.shared_from_this());
        // Waiting here makes sure the perform is queued before the one drain this thread makes.
        posted.get_future().wait();
        own.drain();
    });
    auto workerLoop = published.get_future().get();
    workerLoop->perform([&] { ranOn.push_back(workerLoop->isLoopThread() ? "worker" : "elsewhere"); }, false);
    posted.set_value();
    worker.join();

    EXPECT_EQ(ranOn, std::vector<std::string>{"worker"});
    EXPECT_TRUE(workerLoop->isShutDown());
    // The thread's end shut the loop down, so even a waited perform returns false at once instead
    // of blocking.
    EXPECT_FALSE(workerLoop->perform([] {}, true));
    EXPECT_EQ(&MainLoop::current(), &MainLoop::main());
}

TEST_F(MainLoopTest, RealTimeLoopRunsDelayedWork) {
    // Overrides the fixture's virtual clock for the rest of this test.
    ScopedClockMode realTime(ClockMode::Real);
    std::vector<int> order;
    auto realStart = steady_clock::now();
    loop_.performAfterDelay(1, [&] { order.push_back(1); });
    loop_.performAfterDelay(3, [&] {
        order.push_back(2);
        loop_.stop();
    });
    loop_.run();
    EXPECT_GE(steady_clock::now() - realStart, std::chrono::milliseconds(3));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MainLoopTest, APerformWithoutADelayIsDueAtOnceInRealTimeAndATimerNeverEarly) {
    ScopedClockMode realTime(ClockMode::Real);
    int performed = 0, timed = 0;
    const std::uint64_t before = Clock::monotonicUs();
    loop_.performAfterDelay(0, [&] { ++performed; });
    loop_.addTimer(1, false, [&] { ++timed; });
    // One iteration, at once, wherever within its millisecond the clock is: waiting for the next whole one would
    // hold the perform back.
    loop_.processPending();
    // Measured after the iteration: on a slow machine a whole millisecond may have gone by, in
    // which case the timer was allowed to fire and the check is skipped.
    const bool withinAMillisecond = Clock::monotonicUs() < before + 1000;
    EXPECT_EQ(performed, 1);
    if (withinAMillisecond)
        EXPECT_EQ(timed, 0) << "a timer of a millisecond fired early";
}

} // namespace
} // namespace mac
