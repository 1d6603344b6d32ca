// The stage machine in virtual time. A test that must act while a run sleeps holds virtual time with an
// alarm of its own at the moment it acts, and lets it go afterwards.

#include "services/StageMachine.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

#include "support/ServeMainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using mac::Clock;
using mac::MainLoop;

// Serves the main loop (without moving virtual time) until pred holds.
bool serveLoopUntil(const std::function<bool()>& pred) {
    return testsupport::serveMainLoopUntil(pred);
}

// A client whose stages record the virtual time (ms since the test began) and the thread they ran on.
class Client {
public:
    explicit Client(StageMachine& machine) : machine_(machine), start_(Clock::monotonicMs()) {
        machine.setStageMachineFinishedCallback([this] {
            std::lock_guard<std::mutex> hold(lock_);
            finishedOnMain_ = MainLoop::isMainThread();
            ++finished_;
        });
    }
    // Stage number answers the next stage (or none).
    void stage(std::int32_t number, std::optional<Stage> next) {
        machine_.registerSelector(
            [this, number, next] {
                std::lock_guard<std::mutex> hold(lock_);
                ran_.push_back({number, Clock::monotonicMs() - start_});
                onMain_ = onMain_ || MainLoop::isMainThread();
                return next;
            },
            number);
    }
    std::vector<std::pair<std::int32_t, std::uint64_t>> ran() const {
        std::lock_guard<std::mutex> hold(lock_);
        return ran_;
    }
    int finished() const {
        std::lock_guard<std::mutex> hold(lock_);
        return finished_;
    }
    bool finishedOnMain() const { return finishedOnMain_; }
    bool stageRanOnMain() const { return onMain_; }
    std::uint64_t start() const { return start_; }

private:
    StageMachine& machine_;
    const std::uint64_t start_;
    mutable std::mutex lock_;
    std::vector<std::pair<std::int32_t, std::uint64_t>> ran_;
    int finished_ = 0;
    bool finishedOnMain_ = false;
    bool onMain_ = false;
};

class StageMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    void TearDown() override { MainLoop::main().reset(); }

    // Waits until every run has ended.
    static bool allRunsEnded(const StageMachine& machine) {
        return serveLoopUntil([&] { return machine.activeRuns() == 0; });
    }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
};

TEST_F(StageMachineTest, SequencesRunWithTheirDelaysAndEndWithTheFinishedCallbackOnTheMainThread) {
    using Ran = std::vector<std::pair<std::int32_t, std::uint64_t>>;
    const struct {
        const char* name;
        std::map<std::int32_t, std::optional<Stage>> stages;
        std::int32_t first;
        Ran ran;
    } cases[] = {
        {"no selector for the first stage", {{1, std::nullopt}}, 7, {}},
        {"one stage", {{1, std::nullopt}}, 1, {{1, 0}}},
        {"a delay of 2.5 s", {{1, Stage::stage(2, 2.5)}, {2, std::nullopt}}, 1, {{1, 0}, {2, 2500}}},
        {"zero and negative delays run at once",
         {{1, Stage::stage(2, 0)}, {2, Stage::stage(3, -4)}, {3, std::nullopt}},
         1,
         {{1, 0}, {2, 0}, {3, 0}}},
        {"a stage without a selector ends the sequence", {{1, Stage::stage(5, 1)}, {2, std::nullopt}}, 1, {{1, 0}}},
        {"stages repeat and the delays add up",
         {{1, Stage::stage(2, 1)}, {2, Stage::stage(3, 0.25)}, {3, Stage::stage(9, 3)}},
         2,
         {{2, 0}, {3, 250}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StageMachine machine;
        Client client(machine);
        for (const auto& [number, next] : c.stages)
            client.stage(number, next);
        machine.startWithStageNumber(c.first);
        ASSERT_TRUE(serveLoopUntil([&] { return client.finished() == 1; }));
        EXPECT_TRUE(client.finishedOnMain());
        EXPECT_FALSE(client.stageRanOnMain());
        EXPECT_EQ(client.ran(), c.ran);
        ASSERT_TRUE(allRunsEnded(machine));
        EXPECT_FALSE(machine.running());
    }
}

TEST_F(StageMachineTest, WithoutAFinishedCallbackARunJustEnds) {
    StageMachine machine;
    int ran = 0;
    machine.registerSelector([&] { return ++ran < 3 ? std::optional<Stage>(Stage::stage(1, 1)) : std::nullopt; }, 1);
    machine.startWithStageNumber(1);
    ASSERT_TRUE(allRunsEnded(machine));
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(MainLoop::main().drain(), 0u);
}

// Holds virtual time at a point until released, so the test acts while a run sleeps past it.
class TimeGate {
public:
    explicit TimeGate(std::uint64_t atMs) : alarm_(wake_) { alarm_.arm(atMs); }
    ~TimeGate() { release(); }
    void release() { alarm_.disarm(); }

private:
    std::condition_variable wake_;
    mac::ClockAlarm alarm_;
};

bool reaches(std::uint64_t atMs) {
    return serveLoopUntil([&] { return Clock::monotonicMs() >= atMs; });
}

TEST_F(StageMachineTest, AStopDuringADelayEndsTheRunWhenTheSleepEnds) {
    StageMachine machine;
    Client client(machine);
    client.stage(1, Stage::stage(2, 10));
    client.stage(2, std::nullopt);
    TimeGate gate(client.start() + 4000);
    machine.startWithStageNumber(1);
    ASSERT_TRUE(reaches(client.start() + 4000));
    EXPECT_TRUE(machine.running());
    machine.stop();
    gate.release();
    ASSERT_TRUE(allRunsEnded(machine));
    EXPECT_GE(Clock::monotonicMs(), client.start() + 10000);
    EXPECT_EQ(client.ran(), (std::vector<std::pair<std::int32_t, std::uint64_t>>{{1, 0}}));
    EXPECT_EQ(MainLoop::main().drain(), 0u);
    EXPECT_EQ(client.finished(), 0);
    EXPECT_FALSE(machine.running());
}

TEST_F(StageMachineTest, AStopRightAfterAStartIsNotLost) {
    StageMachine machine;
    Client client(machine);
    client.stage(1, Stage::stage(2, 10));
    client.stage(2, std::nullopt);
    // The new run may get through its first, immediate stage before the stop; time is held so that it
    // cannot get past its delay before the stop has been made.
    TimeGate gate(client.start() + 1);
    machine.startWithStageNumber(1);
    machine.stop();
    gate.release();
    ASSERT_TRUE(allRunsEnded(machine));
    const auto ran = client.ran();
    EXPECT_TRUE(ran.empty() || ran == (std::vector<std::pair<std::int32_t, std::uint64_t>>{{1, 0}}))
        << testing::PrintToString(ran);
    EXPECT_EQ(MainLoop::main().drain(), 0u);
    EXPECT_EQ(client.finished(), 0);
    EXPECT_FALSE(machine.running());
}

TEST_F(StageMachineTest, ARestartRunsTheNewSequenceAtOnceAndTheOldRunEndsAtItsNextCheck) {
    StageMachine machine;
    Client client(machine);
    client.stage(1, Stage::stage(2, 10));
    client.stage(2, std::nullopt);
    client.stage(3, Stage::stage(4, 20));
    client.stage(4, std::nullopt);
    TimeGate first(client.start() + 4000);
    TimeGate second(client.start() + 15000);
    machine.startWithStageNumber(1);
    ASSERT_TRUE(reaches(client.start() + 4000));

    machine.restartWithStageNumber(3);
    ASSERT_TRUE(serveLoopUntil([&] { return client.ran().size() == 2; }));
    EXPECT_EQ(client.ran().back(), (std::pair<std::int32_t, std::uint64_t>{3, 4000}));
    first.release();

    // The old run wakes at 10 s, sees its flag and ends; the new one still sleeps and stays the run.
    ASSERT_TRUE(reaches(client.start() + 15000));
    ASSERT_TRUE(serveLoopUntil([&] { return machine.activeRuns() == 1; }));
    EXPECT_TRUE(machine.running());
    EXPECT_EQ(client.ran().size(), 2u);

    // So a stop still reaches it.
    machine.stop();
    second.release();
    ASSERT_TRUE(allRunsEnded(machine));
    EXPECT_EQ(client.ran(), (std::vector<std::pair<std::int32_t, std::uint64_t>>{{1, 0}, {3, 4000}}));
    EXPECT_EQ(MainLoop::main().drain(), 0u);
    EXPECT_EQ(client.finished(), 0);
    EXPECT_FALSE(machine.running());
}

TEST_F(StageMachineTest, DestroyingTheMachineStopsItsRun) {
    std::optional<StageMachine> machine(std::in_place);
    std::atomic<int> ran{0};
    machine->registerSelector(
        [&] {
            ++ran;
            return std::optional<Stage>(Stage::stage(1, 5));
        },
        1);
    TimeGate gate(Clock::monotonicMs() + 1000);
    const std::uint64_t start = Clock::monotonicMs();
    machine->startWithStageNumber(1);
    ASSERT_TRUE(reaches(start + 1000));
    machine.reset();
    gate.release();
    // The run sleeps to 5 s, sees the flag and ends; nothing else runs the stage again.
    ASSERT_TRUE(reaches(start + 5000));
    ASSERT_TRUE(serveLoopUntil([&] { return Clock::virtualWaiterCount() == 0; }));
    EXPECT_EQ(ran.load(), 1);
}

} // namespace
