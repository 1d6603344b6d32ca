#include "engine/ProgressTimer.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using mac::Clock;

// The wizard's side: the bindings as last set, every title asked for, and the update requests.
struct WizardSide : ProgressTimerBindings, ProgressTimerResourceLoader, ProgressTimerWizardController {
    std::map<std::string, std::string> bindings;
    std::vector<std::int32_t> titlesAsked;
    int updates = 0;

    void setBinding(const std::string& name, const std::string& value) override { bindings[name] = value; }
    std::string localizedStringForID(std::int32_t id) override {
        titlesAsked.push_back(id);
        return "Title " + std::to_string(id);
    }
    void scheduleCurrentStateUpdate() override { ++updates; }
};

// The test thread is the main thread; the timer runs on its loop in virtual time, every 100 ms as the
// set-up pages start it.
class ProgressTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        loop_.reset();
        timer_.Initialize(&wizard_, &wizard_, &wizard_, tickingCallback(), 100);
    }
    // The pages' callback: one tick, counted.
    ProgressTimer::Callback tickingCallback() {
        return [this] {
            ++callbacks_;
            timer_.OnTimer();
        };
    }
    void TearDown() override {
        timer_.Stop();
        loop_.reset();
    }

    void runFor(std::uint64_t ms) { loop_.runUntil(Clock::monotonicMs() + ms); }
    // Brings the bar to a tick by a quick range from 0 that is then abandoned.
    void moveBarTo(std::uint16_t percent) {
        timer_.SetRange(0, percent, 1, 1);
        for (int i = 0; i < 1000 && timer_.currentTick() < percent * 10; ++i)
            timer_.OnTimer();
        ASSERT_EQ(timer_.currentTick(), percent * 10);
    }
    std::string binding(const char* name) { return wizard_.bindings[name]; }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    mac::MainLoop& loop_ = mac::MainLoop::main();
    WizardSide wizard_;
    ProgressTimer timer_;
    int callbacks_ = 0;
};

TEST_F(ProgressTimerTest, InitializePublishesAnEmptyHiddenBar) {
    EXPECT_EQ(binding(kProgressBarTextVisibleBinding), "false");
    EXPECT_EQ(binding(kProgressBarProgressBinding), "0");
    EXPECT_EQ(binding(kProgressBarPercentageTextBinding), "");
    EXPECT_EQ(binding(kProgressBarTitleTextBinding), "");
    EXPECT_EQ(wizard_.updates, 1);
    EXPECT_TRUE(timer_.isInitialized());
    EXPECT_FALSE(timer_.isTimerStarted());
}

// Where a range starts from the bar's position, and the speed it starts at.
TEST_F(ProgressTimerTest, ARangeStartsFromTheBarsPositionAtASpeedFromItsDuration) {
    struct Case {
        const char* name;
        std::uint16_t barPercent; // where the bar stands before the range
        std::uint16_t start, end, seconds;
        std::uint16_t tickAfter;
        std::uint32_t initialSpeed, currentSpeed;
    } cases[] = {
        {"from zero", 0, 0, 10, 10, 0, 100, 100},
        {"bar above the start jumps back", 30, 20, 45, 45, 200, 180, 180},
        {"bar below the start stays", 40, 50, 80, 30, 400, 75, 75},
        {"no suggested time runs at 1 ms per tick", 0, 0, 10, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timer_.Initialize(
            &wizard_, &wizard_, &wizard_, [this] { timer_.OnTimer(); }, 100);
        if (c.barPercent != 0)
            moveBarTo(c.barPercent);
        timer_.SetRange(c.start, c.end, c.seconds, 7);
        EXPECT_EQ(timer_.currentTick(), c.tickAfter);
        EXPECT_EQ(timer_.startTick(), c.start * 10);
        EXPECT_EQ(timer_.endTick(), c.end * 10);
        EXPECT_EQ(timer_.initialSpeed(), c.initialSpeed);
        EXPECT_EQ(timer_.currentSpeed(), c.currentSpeed);
        EXPECT_FALSE(timer_.isPaused());
        EXPECT_TRUE(timer_.isTimerStarted());
        EXPECT_EQ(binding(kProgressBarTextVisibleBinding), "true");
        EXPECT_EQ(binding(kProgressBarTitleTextBinding), "Title 7");
        EXPECT_EQ(binding(kProgressBarProgressBinding), std::to_string(c.tickAfter));
        EXPECT_EQ(binding(kProgressBarPercentageTextBinding), std::to_string(c.tickAfter / 10));
    }
}

TEST_F(ProgressTimerTest, TicksFollowTheSpeedAsVirtualTimeAdvancesAndSlowDownTowardsTheEnd) {
    timer_.SetRange(0, 10, 10, 1); // 100 ms per tick at first
    runFor(100);
    EXPECT_EQ(timer_.currentTick(), 0u) << "100 ms are not more than the speed: no tick yet";
    runFor(100);
    EXPECT_EQ(timer_.currentTick(), 1u);
    // 100 * (1/100 * 5 + 1) in single precision is just below 105, and truncated.
    EXPECT_EQ(timer_.currentSpeed(), 104u);
    EXPECT_EQ(binding(kProgressBarProgressBinding), "1");
    EXPECT_EQ(binding(kProgressBarPercentageTextBinding), "0");

    // The bar never passes the end, however long the range takes, and the speed at the end is six
    // times the initial one.
    runFor(120000);
    EXPECT_EQ(timer_.currentTick(), 100u);
    EXPECT_EQ(timer_.currentSpeed(), 600u);
    EXPECT_EQ(binding(kProgressBarPercentageTextBinding), "10");
    EXPECT_TRUE(timer_.isPaused()) << "the timer pauses itself at the end";

    // Halfway the bar is behind a straight line from start to end: it slows down.
    timer_.Initialize(
        &wizard_, &wizard_, &wizard_, [this] { timer_.OnTimer(); }, 100);
    moveBarTo(20);
    timer_.SetRange(20, 45, 45, 1);
    runFor(22500);
    EXPECT_GT(timer_.currentTick(), 200u);
    EXPECT_LT(timer_.currentTick(), 325u);
}

TEST_F(ProgressTimerTest, WithoutASuggestedTimeOneTickRushesAheadThenTheBarStandsStill) {
    timer_.SetRange(0, 10, 0, 1);
    runFor(100);
    EXPECT_EQ(timer_.currentTick(), 99u) << "1 ms per tick: 99 ticks in the first 100 ms";
    EXPECT_EQ(timer_.currentSpeed(), 0u);
    runFor(5000);
    EXPECT_EQ(timer_.currentTick(), 99u);
    EXPECT_FALSE(timer_.isPaused());
    // A new range moves it again.
    timer_.SetRange(10, 20, 10, 2);
    runFor(1000);
    EXPECT_GT(timer_.currentTick(), 99u);
}

TEST_F(ProgressTimerTest, PausedTicksChangeNothingUntilResumed) {
    timer_.SetRange(0, 50, 10, 1);
    runFor(1000);
    const std::uint16_t at = timer_.currentTick();
    ASSERT_GT(at, 0u);
    // The worker pauses and resumes from its own thread. Paused, the timer waits instead of calling the page
    // ten times a second for nothing; it stays started.
    std::thread([this] { timer_.Pause(); }).join();
    runFor(5000);
    EXPECT_EQ(timer_.currentTick(), at);
    EXPECT_TRUE(timer_.isTimerWaiting());
    EXPECT_TRUE(timer_.isTimerStarted());
    const int whilePaused = callbacks_;
    runFor(5000);
    EXPECT_EQ(callbacks_, whilePaused);
    std::thread([this] { timer_.Resume(); }).join();
    runFor(1000);
    EXPECT_GT(timer_.currentTick(), at);
    EXPECT_FALSE(timer_.isTimerWaiting());
    EXPECT_GE(callbacks_, whilePaused + 9);
}

// When the timer waits, and what starts it again.
TEST_F(ProgressTimerTest, APausedBarsTimerWaitsUntilResumedOrGivenARange) {
    // The end of a range pauses the bar: its timer waits until the next range.
    timer_.SetRange(0, 1, 1, 1);
    runFor(10000);
    EXPECT_EQ(timer_.currentTick(), 10u);
    ASSERT_TRUE(timer_.isPaused());
    EXPECT_TRUE(timer_.isTimerWaiting());
    int before = callbacks_;
    runFor(60000);
    EXPECT_EQ(callbacks_, before);
    timer_.SetRange(1, 2, 1, 2);
    EXPECT_FALSE(timer_.isTimerWaiting());
    runFor(10000);
    EXPECT_EQ(timer_.currentTick(), 20u);
    EXPECT_GT(callbacks_, before);

    // A resume on the main thread itself starts it at once; a pause undone before the next tick never
    // sets it aside.
    timer_.SetRange(2, 50, 100, 3);
    timer_.Pause();
    runFor(300);
    ASSERT_TRUE(timer_.isTimerWaiting());
    timer_.Resume();
    EXPECT_FALSE(timer_.isTimerWaiting());
    before = callbacks_;
    runFor(1000);
    EXPECT_EQ(callbacks_, before + 10);
    timer_.Pause();
    timer_.Resume();
    runFor(1000);
    EXPECT_EQ(callbacks_, before + 20);

    // Stopped while waiting: nothing waits or fires any more, and a resume starts nothing.
    timer_.Pause();
    runFor(300);
    ASSERT_TRUE(timer_.isTimerWaiting());
    timer_.Stop();
    EXPECT_FALSE(timer_.isTimerWaiting());
    EXPECT_FALSE(timer_.isTimerStarted());
    std::thread([this] { timer_.Resume(); }).join();
    before = callbacks_;
    runFor(1000);
    EXPECT_EQ(callbacks_, before);
}

// A resume from the worker's side may reach the main thread after the timer is gone.
TEST_F(ProgressTimerTest, AResumeFromAnotherThreadOutlivesNoTimer) {
    int calls = 0;
    {
        ProgressTimer short_lived;
        short_lived.Initialize(
            &wizard_, &wizard_, &wizard_,
            [&] {
                ++calls;
                short_lived.OnTimer();
            },
            100);
        short_lived.SetRange(0, 50, 10, 1);
        short_lived.Pause();
        runFor(300);
        ASSERT_TRUE(short_lived.isTimerWaiting());
        std::thread([&] { short_lived.Resume(); }).join();
    }
    const int before = calls;
    runFor(1000);
    EXPECT_EQ(calls, before);
}

TEST_F(ProgressTimerTest, AStartEqualToTheEndPausesWithoutTouchingRangeOrTitle) {
    moveBarTo(20);
    timer_.SetRange(20, 45, 45, 3);
    runFor(2000);
    const std::uint16_t at = timer_.currentTick();
    const std::size_t titles = wizard_.titlesAsked.size();
    timer_.SetRange(60, 60, 10, 9);
    EXPECT_TRUE(timer_.isPaused());
    EXPECT_EQ(timer_.startTick(), 200u);
    EXPECT_EQ(timer_.endTick(), 450u);
    EXPECT_EQ(timer_.titleId(), 3);
    EXPECT_EQ(wizard_.titlesAsked.size(), titles);
    EXPECT_EQ(binding(kProgressBarTitleTextBinding), "Title 3");
    runFor(5000);
    EXPECT_EQ(timer_.currentTick(), at);
    // ResetRange takes the stored range up again (the bar goes back to its start).
    timer_.ResetRange();
    EXPECT_FALSE(timer_.isPaused());
    EXPECT_EQ(timer_.currentTick(), 200u);
    EXPECT_EQ(timer_.initialSpeed(), 45000u / 250u);
}

TEST_F(ProgressTimerTest, RangesBeforeInitializeOrAfterStopDoNothing) {
    ProgressTimer fresh;
    fresh.SetRange(0, 10, 10, 1);
    EXPECT_FALSE(fresh.isTimerStarted());
    EXPECT_EQ(fresh.endTick(), 0u);

    timer_.SetRange(0, 10, 10, 1);
    runFor(1000);
    const std::string shown = binding(kProgressBarProgressBinding);
    timer_.Stop();
    EXPECT_FALSE(timer_.isInitialized());
    EXPECT_FALSE(timer_.isTimerStarted());
    const int updates = wizard_.updates;
    timer_.SetRange(0, 50, 10, 1);
    runFor(2000);
    EXPECT_FALSE(timer_.isTimerStarted());
    EXPECT_EQ(wizard_.updates, updates);
    EXPECT_EQ(binding(kProgressBarProgressBinding), shown) << "the bindings keep their last values";
}

} // namespace
