#pragma once
// A sequence of numbered stages run on a background thread. The client registers one callable per
// stage number; each does its work and answers the next Stage (a number and a delay) or none to end the
// sequence. The machine sleeps for the delay (on the clock seam), runs the next stage, and when the
// sequence ends performs the finished callback on the main thread without waiting. A run is stopped, or
// superseded by a restart, through the flag "TerminateBackgroundThread" of its run dictionary (made and
// recorded when the run starts, so a stop right after a start is not lost); the
// run sees the flag before each stage and after each sleep, so a stage that takes long delays a stop.
//
// The record of the current run is kept under a lock, and a run clears it only while it is still the
// recorded one, so a superseded run that ends late never hides the newer run from stop() and running().
// The runs share the machine's state: destroying the machine stops the current run, which ends at its
// next check; a stage already under way still runs to its end, so the client outlives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct Stage {
    std::int32_t stageNumber = 0;
    // Seconds to wait before running the stage; 0 or less runs it at once.
    double delay = 0;

    static Stage stage(std::int32_t number, double afterInterval) { return Stage{number, afterInterval}; }
    bool isImmediate() const { return delay <= 0; }
};

class StageMachine {
public:
    // A stage: runs on the run thread and answers the next stage, or none to end the sequence.
    using StageSelector = std::function<std::optional<Stage>()>;
    using FinishedSelector = std::function<void()>;

    static inline constexpr const char* kTerminateKey = "TerminateBackgroundThread";

    StageMachine();
    // Stops the current run (it ends at its next check).
    ~StageMachine();
    StageMachine(const StageMachine&) = delete;
    StageMachine& operator=(const StageMachine&) = delete;

    // Performed on the main thread when a run ends without being stopped; none by default.
    void setStageMachineFinishedCallback(FinishedSelector finished);
    // Maps the number to the stage, replacing an earlier mapping.
    void registerSelector(StageSelector selector, std::int32_t stageNumber);

    // Start a new run from that stage on a thread of its own (one of the program's threads) and answer at once; a run
    // under way is told to stop.
    void startWithStageNumber(std::int32_t stageNumber);
    void restartWithStageNumber(std::int32_t stageNumber);
    // Tells the current run to stop; does not wait.
    void stop();
    // A run is recorded (from its start until it ends, is stopped and ends, or is superseded).
    bool running() const;
    // Runs whose threads have not ended yet, superseded and stopped ones included (diagnostics, tests).
    int activeRuns() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
