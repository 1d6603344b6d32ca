#include "services/StageMachine.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/ProgramThreads.h"
#include "mac/ThreadDictionary.h"

#include <cmath>
#include <map>
#include <mutex>
#include <thread>

struct StageMachine::State {
    mutable std::mutex lock;
    std::map<std::int32_t, StageSelector> selectorsByStage;
    FinishedSelector finished;
    // The flags of the recorded run (its thread dictionary), and which run it is.
    std::shared_ptr<mac::ThreadDictionary> bgThread;
    std::uint64_t recordedRun = 0;
    std::uint64_t nextRun = 1;
    int activeRuns = 0;
};

namespace {

using State = StageMachine::State;

bool terminated(const mac::ThreadDictionary& thread) {
    return thread.getBool(StageMachine::kTerminateKey);
}

std::optional<Stage> runStageNumber(State& state, std::int32_t number) {
    StageMachine::StageSelector selector;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        const auto found = state.selectorsByStage.find(number);
        if (found == state.selectorsByStage.end())
            return std::nullopt;
        selector = found->second;
    }
    return selector();
}

void stageMachineFinishedCall(State& state) {
    StageMachine::FinishedSelector finished;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        finished = state.finished;
    }
    if (finished)
        mac::MainLoop::performOnMain(std::move(finished), false);
}

// Answers whether the sequence ended by itself (not stopped).
bool runFromStage(State& state, const mac::ThreadDictionary& thread, std::int32_t number) {
    std::optional<Stage> stage = Stage::stage(number, 0);
    while (stage) {
        if (terminated(thread))
            return false;
        if (!stage->isImmediate()) {
            const double ms = std::ceil(stage->delay * 1000.0);
            mac::Clock::sleepMs(ms >= 1.8e19 ? mac::Clock::kForever - 1 : static_cast<std::uint64_t>(ms));
        }
        if (terminated(thread))
            return false;
        stage = runStageNumber(state, stage->stageNumber);
    }
    return true;
}

// The body of a run thread; the run was recorded when it was started.
void restartRunFromStage(const std::shared_ptr<State>& state, const std::shared_ptr<mac::ThreadDictionary>& thread,
                         std::uint64_t run, std::int32_t number) {
    if (runFromStage(*state, *thread, number))
        stageMachineFinishedCall(*state);
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->recordedRun == run)
        state->bgThread.reset();
    --state->activeRuns;
}

} // namespace

StageMachine::StageMachine() : state_(std::make_shared<State>()) {}

StageMachine::~StageMachine() {
    stop();
}

void StageMachine::setStageMachineFinishedCallback(FinishedSelector finished) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->finished = std::move(finished);
}

void StageMachine::registerSelector(StageSelector selector, std::int32_t stageNumber) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->selectorsByStage[stageNumber] = std::move(selector);
}

void StageMachine::startWithStageNumber(std::int32_t stageNumber) {
    // The run's flags are made and recorded here rather than by the new thread, so a stop() that
    // follows at once reaches the new run.
    auto thread = std::make_shared<mac::ThreadDictionary>();
    thread->setBool(kTerminateKey, false);
    std::uint64_t run = 0;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        if (state_->bgThread)
            state_->bgThread->setBool(kTerminateKey, true);
        run = state_->nextRun++;
        state_->bgThread = thread;
        state_->recordedRun = run;
        ++state_->activeRuns;
    }
    // One of the program's threads: the exit stops the run as stop() does (at its next look at the flag).
    mac::ProgramThreads::start(
        [state = state_, thread, run, stageNumber] { restartRunFromStage(state, thread, run, stageNumber); },
        [thread] { thread->setBool(kTerminateKey, true); });
}

void StageMachine::restartWithStageNumber(std::int32_t stageNumber) {
    startWithStageNumber(stageNumber);
}

void StageMachine::stop() {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->bgThread)
        state_->bgThread->setBool(kTerminateKey, true);
}

bool StageMachine::running() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->bgThread != nullptr;
}

int StageMachine::activeRuns() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->activeRuns;
}
