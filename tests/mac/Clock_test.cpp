#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace mac {
namespace {

using std::chrono::steady_clock;

// Real time a test may spend on something that should take none; far above what it really takes,
// even under the sanitizers on a loaded machine, and far below the virtual spans the tests cover (a
// minute and more).
constexpr auto kPrompt = std::chrono::seconds(20);

// Spins (without sleeping) until the clock tracks count deadlines; fails rather than hangs.
void waitForWaiters(std::size_t count) {
    auto giveUp = steady_clock::now() + std::chrono::seconds(10);
    while (Clock::virtualWaiterCount() < count && steady_clock::now() < giveUp)
        std::this_thread::yield();
    ASSERT_EQ(Clock::virtualWaiterCount(), count);
}

TEST(ClockTest, VirtualSleepOfFiveMinutesTakesNoRealTime) {
    ScopedClockMode virtualTime(ClockMode::Virtual);
    auto wallStart = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    Clock::setVirtualWallStart(wallStart);
    std::uint64_t start = Clock::monotonicMs();
    auto realStart = steady_clock::now();

    Clock::sleepMs(5 * 60 * 1000);

    EXPECT_LT(steady_clock::now() - realStart, kPrompt);
    EXPECT_EQ(Clock::monotonicMs() - start, 5u * 60 * 1000);
    EXPECT_EQ(Clock::wallNow(), wallStart + std::chrono::minutes(5));
    EXPECT_EQ(Clock::virtualWaiterCount(), 0u);
}

TEST(ClockTest, VirtualTimeStandsStillUntilAdvanced) {
    ScopedClockMode virtualTime(ClockMode::Virtual);
    auto wallStart = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000'000));
    Clock::setVirtualWallStart(wallStart);
    std::uint64_t start = Clock::monotonicMs();
    std::uint64_t startUs = Clock::monotonicUs();
    double startSeconds = Clock::monotonicSeconds();
    EXPECT_EQ(Clock::wallNow(), wallStart);
    EXPECT_EQ(Clock::monotonicUs(), startUs);

    Clock::advance(1250);

    EXPECT_EQ(Clock::monotonicMs(), start + 1250);
    EXPECT_DOUBLE_EQ(Clock::monotonicSeconds() - startSeconds, 1.25);
    EXPECT_EQ(Clock::wallNow(), wallStart + std::chrono::milliseconds(1250));
}

TEST(ClockTest, ScaledModeShortensWaitsAndSpeedsTheCounter) {
    constexpr double kScale = 1000;
    ScopedClockMode scaled(ClockMode::Scaled, kScale);
    EXPECT_EQ(Clock::mode(), ClockMode::Scaled);
    EXPECT_EQ(Clock::scale(), kScale);

    auto realStart = steady_clock::now();
    std::uint64_t start = Clock::monotonicMs();
    auto wallStart = Clock::wallNow();
    Clock::sleepMs(3000); // 3 ms of real time
    std::uint64_t elapsed = Clock::monotonicMs() - start;
    auto wallElapsed = Clock::wallNow() - wallStart;
    auto realElapsed = steady_clock::now() - realStart;

    EXPECT_GE(elapsed, 3000u);
    EXPECT_LT(realElapsed, std::chrono::milliseconds(3000)) << "the wait was not shortened";
    // The counter was read inside the real interval, so it cannot have run more than scale times it.
    auto realUs = std::chrono::duration_cast<std::chrono::microseconds>(realElapsed).count();
    EXPECT_LE(elapsed, static_cast<std::uint64_t>(realUs * kScale / 1000) + 1);
    EXPECT_GE(wallElapsed, std::chrono::milliseconds(3000));
}

TEST(ClockTest, CounterNeverGoesBackAcrossModeChanges) {
    std::uint64_t before = Clock::monotonicMs();
    {
        ScopedClockMode virtualTime(ClockMode::Virtual);
        Clock::advance(10 * 60 * 1000);
        before = Clock::monotonicMs();
        {
            ScopedClockMode scaled(ClockMode::Scaled, 50);
            EXPECT_GE(Clock::monotonicMs(), before);
            before = Clock::monotonicMs();
        }
        EXPECT_EQ(Clock::mode(), ClockMode::Virtual);
        EXPECT_GE(Clock::monotonicMs(), before);
        before = Clock::monotonicMs();
    }
    EXPECT_EQ(Clock::mode(), ClockMode::Real);
    EXPECT_GE(Clock::monotonicMs(), before);
}

TEST(ClockTest, RejectsAScaleThatIsNotPositive) {
    for (double scale : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(scale);
        EXPECT_THROW(Clock::setMode(ClockMode::Scaled, scale), std::invalid_argument);
        EXPECT_EQ(Clock::mode(), ClockMode::Real);
    }
}

TEST(ClockTest, AdvanceDoesNothingOutsideVirtualTime) {
    std::uint64_t before = Clock::monotonicMs();
    Clock::advance(60 * 60 * 1000);
    EXPECT_LT(Clock::monotonicMs() - before, 60u * 1000);
}

TEST(ClockTest, TwoVirtualSleepersWakeInDeadlineOrder) {
    ScopedClockMode virtualTime(ClockMode::Virtual);
    std::uint64_t start = Clock::monotonicMs();
    // A reached alarm owned by this (busy) thread keeps time still until both sleepers are waiting.
    std::condition_variable unused;
    ClockAlarm gate(unused);
    gate.arm(0);

    std::uint64_t lateWokeAt = 0, earlyWokeAt = 0;
    std::thread late([&] { lateWokeAt = Clock::sleepUntilMs(start + 300); });
    std::thread early([&] { earlyWokeAt = Clock::sleepUntilMs(start + 100); });
    waitForWaiters(3);
    EXPECT_EQ(Clock::monotonicMs(), start);
    gate.disarm();
    late.join();
    early.join();

    EXPECT_EQ(earlyWokeAt, start + 100);
    EXPECT_EQ(lateWokeAt, start + 300);
    EXPECT_EQ(Clock::monotonicMs(), start + 300);
}

TEST(ClockTest, AlarmArmedForAnotherThreadHoldsOnlyWhileThatThreadIsBusy) {
    ScopedClockMode virtualTime(ClockMode::Virtual);
    const std::uint64_t start = Clock::monotonicMs();
    std::condition_variable unused;
    ClockAlarm work(unused);
    std::mutex lock;
    std::condition_variable go;
    bool busyDone = false;
    // The owner is busy (not in a clock wait): the alarm holds time for it.
    std::thread owner([&] {
        std::unique_lock<std::mutex> lk(lock);
        go.wait(lk, [&] { return busyDone; });
        lk.unlock();
        Clock::sleepMs(2000); // now in a clock wait of its own: the alarm no longer holds
    });
    work.armFor(owner.get_id(), start);
    std::uint64_t sleeperWokeAt = 0;
    std::thread sleeper([&] { sleeperWokeAt = Clock::sleepUntilMs(start + 1000); });
    // A sleeper registers its deadline and tries to move time in one step under the clock's lock: once it
    // counts, it has tried, and the reached alarm of the busy owner has held it.
    waitForWaiters(2);
    EXPECT_EQ(Clock::monotonicMs(), start);
    {
        std::lock_guard<std::mutex> g(lock);
        busyDone = true;
    }
    go.notify_all();
    sleeper.join();
    EXPECT_EQ(sleeperWokeAt, start + 1000);
    work.disarm(); // before the owner ends: a finished owner counts as busy
    owner.join();
    EXPECT_EQ(Clock::monotonicMs(), start + 2000);
}

TEST(ClockTest, SleeperStopsAtAnEarlierConditionTimeOut) {
    ScopedClockMode virtualTime(ClockMode::Virtual);
    std::uint64_t start = Clock::monotonicMs();
    std::mutex m;
    std::condition_variable cv;
    bool timedOut = false;
    // The last look at the predicate happens while the wait still holds time at its deadline.
    std::uint64_t lastLookAt = 0;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lk(m);
        timedOut = !Clock::waitUntilDeadline(lk, cv, start + 200, [&] {
            lastLookAt = Clock::monotonicMs();
            return false;
        });
    });
    waitForWaiters(1);

    std::uint64_t sleeperWokeAt = Clock::sleepUntilMs(start + 1000);
    waiter.join();

    EXPECT_TRUE(timedOut);
    EXPECT_EQ(lastLookAt, start + 200);
    EXPECT_EQ(sleeperWokeAt, start + 1000);
}

struct WaitCase {
    const char* name;
    bool notify;
    bool expectResult;
};

class ClockWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ClockWaitTest, ConditionWaitInVirtualTime) {
    const WaitCase& c = GetParam();
    ScopedClockMode virtualTime(ClockMode::Virtual);
    std::uint64_t start = Clock::monotonicMs();
    std::mutex m;
    std::condition_variable cv;
    bool flag = false;
    std::atomic<bool> returned{false};
    bool result = false;
    auto realStart = steady_clock::now();
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lk(m);
        result = Clock::waitUntil(lk, cv, 60'000, [&] { return flag; });
        returned = true;
    });
    waitForWaiters(1);

    Clock::advance(59'999);
    EXPECT_FALSE(returned) << "the time-out passed early";
    if (c.notify) {
        std::lock_guard<std::mutex> g(m);
        flag = true;
        cv.notify_all();
    } else {
        Clock::advance(1);
    }
    waiter.join();

    EXPECT_EQ(result, c.expectResult);
    EXPECT_EQ(Clock::monotonicMs(), start + (c.notify ? 59'999 : 60'000));
    EXPECT_LT(steady_clock::now() - realStart, kPrompt);
    EXPECT_EQ(Clock::virtualWaiterCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ClockWaitTest,
                         ::testing::Values(WaitCase{"Notified", true, true}, WaitCase{"TimedOut", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockTest, ConditionWaitInRealAndScaledTime) {
    struct Case {
        ClockMode mode;
        double scale;
        std::uint64_t timeoutMs;
    } cases[] = {{ClockMode::Real, 1, 2}, {ClockMode::Scaled, 1000, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ScopedClockMode mode(c.mode, c.scale);
        std::mutex m;
        std::condition_variable cv;
        std::unique_lock<std::mutex> lk(m);
        std::uint64_t start = Clock::monotonicMs();
        EXPECT_FALSE(Clock::waitUntil(lk, cv, c.timeoutMs, [] { return false; }));
        EXPECT_GE(Clock::monotonicMs() - start, c.timeoutMs);
        EXPECT_TRUE(Clock::waitUntil(lk, cv, Clock::kForever, [] { return true; }));
    }
}

TEST(ClockTest, WaitStartedInVirtualTimeFinishesAfterSwitchingToReal) {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> returned{false};
    std::thread waiter;
    {
        ScopedClockMode virtualTime(ClockMode::Virtual);
        waiter = std::thread([&] {
            std::unique_lock<std::mutex> lk(m);
            Clock::waitUntil(lk, cv, 3, [] { return false; });
            returned = true;
        });
        waitForWaiters(1);
        EXPECT_FALSE(returned);
    }
    // Back in real time the remaining 3 ms pass for real.
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(Clock::virtualWaiterCount(), 0u);
}

// In real time an alarm's deadline matters to nobody else: a run loop that re-arms its alarm on every pass must not
// wake every other thread that waits on the clock.
TEST(ClockTest, ArmingAnAlarmInRealTimeWakesNoOtherWaiter) {
    ScopedClockMode realTime(ClockMode::Real);
    std::mutex m;
    std::condition_variable waiterWake;
    ClockAlarm waiterAlarm(waiterWake);
    std::atomic<int> looks{0};
    bool done = false;
    std::thread waiter([&] {
        waiterAlarm.arm(Clock::kForever);
        std::unique_lock<std::mutex> lk(m);
        Clock::waitUntilDeadline(
            lk, waiterWake, Clock::kForever,
            [&] {
                ++looks;
                return done;
            },
            ClockWait::Passive, &waiterAlarm);
    });
    const auto giveUp = steady_clock::now() + kPrompt;
    while (looks == 0 && steady_clock::now() < giveUp)
        std::this_thread::yield();
    std::condition_variable otherWake;
    ClockAlarm other(otherWake);
    for (std::uint64_t deadline = 1; deadline <= 300; ++deadline) {
        other.arm(Clock::monotonicMs() + 1000 + deadline);
        other.lowerTo(Clock::monotonicMs() + 500);
        std::this_thread::yield();
    }
    other.disarm();
    const int looksWhileArming = looks;
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
    }
    waiterWake.notify_all();
    waiter.join();
    // The first look, and a few spurious wake-ups the system may give; not one per arm.
    EXPECT_LT(looksWhileArming, 30);
}

} // namespace
} // namespace mac
