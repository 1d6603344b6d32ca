// Qel::Mutex, Qel::Semaphore and Qel::RunLoopWait.

#include "qel/Mutex.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    Qel::Mutex mutex;
    int inside = 0;
    int total = 0;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            // The second locker would hang here if the mutex were not recursive. Both are released
            // at the end of each pass, and only then may another thread enter.
            Qel::MutexLocker outer(mutex);
            Qel::MutexLocker again(mutex);
            // The counters are plain integers guarded by the mutex alone, so a second thread
            // inside would show as 2 here or as a total below 8000.
            EXPECT_EQ(++inside, 1);
            ++total;
            --inside;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(total, 8000);
}

TEST(Semaphore, ValuesStayWithinTheMaximum) {
    // The maximum is raised to at least 1 and the starting value is then kept between 0 and that
    // maximum: 5 of 2 becomes 2, and -1 of 0 becomes 0 of 1.
    struct Case {
        std::int32_t initial, maximum, value, kept;
    } cases[] = {{5, 2, 2, 2}, {-1, 0, 0, 1}, {1, 3, 1, 3}, {0, -4, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + ", " + std::to_string(c.maximum));
        Qel::Semaphore semaphore(c.initial, c.maximum);
        EXPECT_EQ(semaphore.GetValue(), c.value);
        EXPECT_EQ(semaphore.GetMaximum(), c.kept);
        // Ten signals fill the semaphore and the surplus is dropped. After that, counts of zero or
        // less change nothing, and waiting for them returns at once.
        semaphore.Signal(10);
        EXPECT_EQ(semaphore.GetValue(), c.kept);
        semaphore.Signal(0);
        semaphore.Signal(-3);
        semaphore.Wait(0);
        semaphore.Wait(-1);
        EXPECT_EQ(semaphore.GetValue(), c.kept);
    }
}

TEST(Semaphore, AWaitForThreeReturnsAfterThreeSignals) {
    Qel::Semaphore semaphore(0, 3);
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        semaphore.Wait(3);
        done = true;
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(done.load());
        // One signal at a time, each taken before the next: the waiter is inside Wait(3) throughout.
        semaphore.Signal();
        // The value falls back to 0 after each signal, so the waiter takes units as they come and
        // does not hold out for three at once.
        while (semaphore.GetValue() != 0)
            std::this_thread::yield();
    }
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(semaphore.GetValue(), 0);
}

// Each wait runs on a thread of its own, with the run loop that thread gets.
template <typename Body> void OnOwnLoop(Body body) {
    // The body is captured by reference, which works because the join comes before the function
    // returns.
    std::thread thread([&] { body(mac::MainLoop::current()); });
    thread.join();
}

TEST(RunLoopWait, ATimeOutOfZeroRunsOneSlice) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    OnOwnLoop([](mac::MainLoop& loop) {
        const std::uint64_t start = mac::Clock::monotonicMs();
        // Without a condition there is nothing that could be met, so the only outcome here is the
        // time-out.
        EXPECT_EQ(Qel::RunLoopWait(nullptr, 0), Qel::RunLoopWaitTimedOut);
        int ran = 0;
        loop.perform([&] { ++ran; }, false);
        EXPECT_EQ(Qel::RunLoopWait([] { return false; }, 0), Qel::RunLoopWaitTimedOut);
        EXPECT_EQ(ran, 1);
        loop.perform([&] { ++ran; }, false);
        // The condition is looked at again after the slice: ran is 1 on entry and becomes 2 during
        // it, so the wait succeeds despite a time-out of 0.
        EXPECT_EQ(Qel::RunLoopWait([&] { return ran == 2; }, 0), Qel::RunLoopWaitConditionMet);
        EXPECT_EQ(mac::Clock::monotonicMs(), start);
    });
}

TEST(RunLoopWait, EventsThatKeepArrivingDoNotHoldTheWaitOpen) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    OnOwnLoop([](mac::MainLoop& loop) {
        int fired = 0;
        loop.addTimer(100, true, [&] { ++fired; });
        const std::uint64_t start = mac::Clock::monotonicMs();
        EXPECT_EQ(Qel::RunLoopWait([] { return false; }, 500), Qel::RunLoopWaitTimedOut);
        EXPECT_EQ(mac::Clock::monotonicMs() - start, 500u);
        // The timer falls due at 100, 200, 300, 400 and 500, so the one at the very end of the
        // wait still fires.
        EXPECT_EQ(fired, 5);
    });
}

TEST(RunLoopWait, WithoutALimitUntilTheConditionOrTheEnd) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    OnOwnLoop([](mac::MainLoop& loop) {
        bool ready = false;
        loop.performAfterDelay(4500, [&] { ready = true; });
        const std::uint64_t start = mac::Clock::monotonicMs();
        // A negative time-out means no limit, and virtual time moves to the delayed call at 4500
        // without a real wait of that length.
        EXPECT_EQ(Qel::RunLoopWait([&] { return ready; }, -1), Qel::RunLoopWaitConditionMet);
        EXPECT_EQ(mac::Clock::monotonicMs() - start, 4500u);

        // With no limit and a condition that stays false, shutting the loop down is the only way
        // out, and the result says so. It comes last because it ends this thread's loop.
        loop.performAfterDelay(100, [&] { loop.shutdown(); });
        EXPECT_EQ(Qel::RunLoopWait([] { return false; }, -1), Qel::RunLoopWaitFinished);
    });
}

} // namespace
