#include "macgtk/GLibLoopDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "guirobot/XvfbDisplay.h"

namespace macgtk {
namespace {

struct TimeoutCase {
    const char* name;
    mac::ClockMode mode;
    double scale;
    std::optional<std::uint64_t> deadline;
    int expected;
};

class RealTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(RealTimeoutTest, TheLoopsDeadlineBecomesGLibsTimeout) {
    const TimeoutCase& c = GetParam();
    mac::ScopedClockMode mode(c.mode, c.scale);
    EXPECT_EQ(GLibLoopDriver::realTimeoutMs(c.deadline, 1000), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealTimeoutTest,
    ::testing::Values(TimeoutCase{"NothingScheduled", mac::ClockMode::Real, 1, std::nullopt, -1},
                      TimeoutCase{"DueNow", mac::ClockMode::Real, 1, 1000, 0},
                      TimeoutCase{"Overdue", mac::ClockMode::Scaled, 4, 10, 0},
                      TimeoutCase{"RealTime", mac::ClockMode::Real, 1, 1250, 250},
                      TimeoutCase{"ScaledFourTimes", mac::ClockMode::Scaled, 4, 1250, 63},
                      TimeoutCase{"ScaledSlower", mac::ClockMode::Scaled, 0.5, 1250, 500},
                      TimeoutCase{"VirtualWaitsForTheClock", mac::ClockMode::Virtual, 1, 1000000, -1},
                      TimeoutCase{"CappedAtAMinute", mac::ClockMode::Real, 1, 1000 + 3600000, 60000}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });

// The main thread's loop, driven from GLib for the test and left empty afterwards.
class DrivenLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        loop_.reset();
    }
    void TearDown() override {
        driver_.reset();
        loop_.reset();
    }
    void drive() { driver_ = std::make_unique<GLibLoopDriver>(loop_); }

    mac::MainLoop& loop_ = mac::MainLoop::main();
    std::unique_ptr<GLibLoopDriver> driver_;
};

TEST_F(DrivenLoopTest, InVirtualTimeATimerFiresAtEachStepOfAnAdvance) {
    mac::ScopedClockMode mode(mac::ClockMode::Virtual);
    drive();
    const std::uint64_t start = mac::Clock::monotonicMs();
    std::vector<std::uint64_t> fires;
    loop_.addTimer(100, true, [&] { fires.push_back(mac::Clock::monotonicMs() - start); });
    const auto realStart = std::chrono::steady_clock::now();
    // Another thread moves time, as a sleeping worker does; the clock wakes GLib at each due timer and waits
    // until the loop has served it.
    std::atomic<bool> advanced{false};
    std::thread mover([&] {
        mac::Clock::advance(1000);
        advanced = true;
        g_main_context_wakeup(nullptr);
    });
    while (!advanced)
        g_main_context_iteration(nullptr, TRUE);
    mover.join();
    const auto real = std::chrono::steady_clock::now() - realStart;
    EXPECT_EQ(fires, (std::vector<std::uint64_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
    EXPECT_LT(real, std::chrono::seconds(1));
}

TEST_F(DrivenLoopTest, ScaledTimeRunsAtItsScale) {
    // Ten times faster: a 100 ms timer is due every 10 ms of real time.
    constexpr double kScale = 10;
    constexpr std::uint64_t kFires = 20;
    mac::ScopedClockMode mode(mac::ClockMode::Scaled, kScale);
    drive();
    const std::uint64_t start = mac::Clock::monotonicMs();
    std::vector<std::uint64_t> fires;
    loop_.addTimer(100, true, [&] { fires.push_back(mac::Clock::monotonicMs() - start); });
    ASSERT_TRUE(test::iterateUntil([&] { return fires.size() >= kFires; }));
    // Never early by the clock (fires missed under load are skipped, not bunched)...
    for (std::size_t i = 0; i < fires.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(fires[i], 100 * (i + 1));
        if (i > 0) {
            EXPECT_GT(fires[i], fires[i - 1]);
        }
    }
    // ...and counted against the clock's own reading, most fires come in their own period: a driver that
    // waited 100 ms of real time (unscaled) would reach only one fire per 1000 ms of clock time. The bound
    // leaves room for 30 ms of real lateness per fire on a loaded machine.
    EXPECT_LT(fires.back(), kFires * 100 * 4);
}

// GLib's poll, counting the waits that something cut short (a readable descriptor: with no window open, only
// the context's wake-up).
int gInterruptedPolls = 0;
gint countingPoll(GPollFD* fds, guint count, gint timeout) {
    const gint ready = g_poll(fds, count, timeout);
    if (ready > 0)
        ++gInterruptedPolls;
    return ready;
}

// Work the main thread queues while it serves the loop needs no wake-up: the next iteration finds it. Work from
// another thread still ends a wait that has no deadline.
TEST_F(DrivenLoopTest, OnlyWorkFromAnotherThreadInterruptsGLibsWait) {
    drive();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GMainContext* context = g_main_context_default();
    GPollFunc original = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, countingPoll);
    constexpr int kChain = 20;
    int served = 0;
    std::function<void()> next = [&] {
        if (++served < kChain)
            loop_.perform(next, false);
    };
    // The first comes from outside any iteration, as a worker's would, and wakes GLib once.
    loop_.perform(next, false);
    gInterruptedPolls = 0;
    int iterations = 0;
    for (; iterations < 10 * kChain && served < kChain; ++iterations)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(served, kChain);
    EXPECT_LE(gInterruptedPolls, 1) << "each perform queued from the loop's own thread woke GLib again";
    // A few of the loop's iterations per dispatch: the work each queued for after itself is served at once.
    EXPECT_LE(iterations, kChain / 4 + 1);

    bool fromWorker = false;
    // Whether it comes before the main thread waits or while it does (with nothing due), the wake-up ends the
    // wait.
    std::thread worker([&] { loop_.perform([&] { fromWorker = true; }, false); });
    gInterruptedPolls = 0;
    while (!fromWorker)
        g_main_context_iteration(nullptr, TRUE);
    worker.join();
    EXPECT_GE(gInterruptedPolls, 1);
    g_main_context_set_poll_func(context, original);
}

// Work that queues more work for after itself without end still leaves GLib's other sources of its priority their
// turn: GTK's input is not starved.
TEST_F(DrivenLoopTest, EndlessWorkOfTheLoopLeavesGLibItsTurn) {
    drive();
    int served = 0;
    bool stop = false;
    std::function<void()> again = [&] {
        ++served;
        if (!stop)
            loop_.perform(again, false);
    };
    loop_.perform(again, false);
    int idles = 0;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer ran) {
            ++*static_cast<int*>(ran);
            return G_SOURCE_REMOVE;
        },
        &idles, nullptr);
    for (int i = 0; i < 20 && idles == 0; ++i)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(idles, 1);
    EXPECT_GT(served, 0);
    stop = true;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Work queued while GLib's other sources run (GTK handling an event) is served before GLib's next event: of two
// keys typed in quick succession, the second goes where the first one's work sent the focus. The events' source
// comes before the driver's in GLib's list at their priority, as GDK's does.
TEST_F(DrivenLoopTest, WorkQueuedByAnEventRunsBeforeTheNextEvent) {
    struct Events {
        mac::MainLoop* loop = nullptr;
        std::vector<std::string> ran;
        int left = 3;
    } events;
    events.loop = &loop_;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            auto* e = static_cast<Events*>(data);
            const std::string n = std::to_string(e->left);
            e->ran.push_back("event " + n);
            e->loop->perform([e, n] { e->ran.push_back("work " + n); }, false);
            return --e->left > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        &events, nullptr);
    drive();
    for (int i = 0; i < 20 && events.ran.size() < 6; ++i)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(events.ran, (std::vector<std::string>{"event 3", "work 3", "event 2", "work 2", "event 1", "work 1"}));
}

// What the loop's work leaves for GTK's next iteration is done at the end of its dispatch: the hooks run after the
// loop's work, in the order they were added, once per dispatch; one that removes another (or itself) is safe.
TEST_F(DrivenLoopTest, DispatchEndHooksRunAfterTheLoopsWork) {
    drive();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::vector<std::string> ran;
    std::uint64_t second = 0;
    const std::uint64_t first = addDispatchEndHook([&] {
        ran.push_back("first");
        removeDispatchEndHook(second);
    });
    second = addDispatchEndHook([&] { ran.push_back("second"); });
    std::uint64_t self = 0;
    self = addDispatchEndHook([&] {
        ran.push_back("self");
        removeDispatchEndHook(self);
    });
    loop_.perform([&] { ran.push_back("work"); }, false);
    for (int i = 0; i < 10 && ran.empty(); ++i)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran, (std::vector<std::string>{"work", "first", "self"}));
    ran.clear();
    loop_.perform([&] { ran.push_back("work"); }, false);
    for (int i = 0; i < 10 && ran.empty(); ++i)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran, (std::vector<std::string>{"work", "first"}));
    removeDispatchEndHook(first);
}

// A modal wait run from inside a dispatch of the driven loop: GLib's own sources (here an idle; on screen,
// drawing and input) go on, and work of the driven mode waits until the modal run ends.
TEST_F(DrivenLoopTest, ANestedRunIteratesGLib) {
    drive();
    int glibRan = 0;
    int defaultRan = 0;
    bool modalEnded = false;
    int defaultRanDuringModal = -1;
    bool done = false;
    std::pair<int*, bool*> idleData{&glibRan, &modalEnded};
    loop_.perform(
        [&] {
            g_idle_add(
                [](gpointer data) {
                    auto* test = static_cast<std::pair<int*, bool*>*>(data);
                    ++*test->first;
                    mac::MainLoop::main().perform([ended = test->second] { *ended = true; }, false,
                                                  {mac::kModalPanelRunLoopMode});
                    return G_SOURCE_REMOVE;
                },
                &idleData);
            loop_.perform([&] { ++defaultRan; }, false, {mac::kDefaultRunLoopMode});
            // A generous real deadline: without GLib iterations the idle would never run.
            const std::uint64_t deadline = mac::Clock::monotonicMs() + 60000;
            while (!modalEnded && mac::Clock::monotonicMs() < deadline)
                loop_.runMode(mac::kModalPanelRunLoopMode, deadline);
            defaultRanDuringModal = defaultRan;
            done = true;
        },
        false);
    ASSERT_TRUE(test::iterateUntil([&] { return done; }));
    EXPECT_TRUE(modalEnded);
    EXPECT_EQ(glibRan, 1);
    EXPECT_EQ(defaultRanDuringModal, 0);
    EXPECT_TRUE(test::iterateUntil([&] { return defaultRan == 1; }));
}

} // namespace
} // namespace macgtk
