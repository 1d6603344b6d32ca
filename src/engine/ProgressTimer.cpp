/*
 * Drives a progress bar that creeps from one percentage to another at an estimated pace.
 * Initialize stores the collaborators, SetRange sets the range and starts a main-loop timer, and
 * each firing runs the caller's callback; OnTimer then advances the position and publishes it
 * through the bindings. Positions are held in ticks of a tenth of a percent. Pausing makes the
 * timer cancel itself at its next firing, and Resume starts it again.
 */
#include "engine/ProgressTimer.h"

#include "mac/MainLoop.h"

#include <algorithm>

// The timer's closure holds a bare pointer to this object, so the timer has to be cancelled before
// the object goes.
ProgressTimer::~ProgressTimer() {
    Stop();
}

// Only forgets the timer number and does not cancel the timer, so StopTimer has to run first;
// otherwise the timer would go on with nothing left to cancel it by.
void ProgressTimer::clearFields() {
    bindings_ = nullptr;
    resourceLoader_ = nullptr;
    wizardController_ = nullptr;
    callback_ = nullptr;
    timer_ = 0;
    timerLoop_.reset();
    waiting_.store(false);
    isInitialized_ = false;
    isTimerStarted_ = false;
    isPaused_.store(false);
    startProgressTick_ = 0;
    endProgressTick_ = 0;
    currentProgressTick_ = 0;
    suggestedElapsedTimeInSeconds_ = 0;
    titleId_ = 0;
    initialSpeed_ = 0;
    currentSpeed_ = 0;
    frameElapsedTimeMS_ = 0;
    refreshRateMS_ = 0;
}

void ProgressTimer::setBinding(const char* name, const std::string& value) {
    if (bindings_)
        bindings_->setBinding(name, value);
}

void ProgressTimer::scheduleUpdate() {
    if (wizardController_)
        wizardController_->scheduleCurrentStateUpdate();
}

void ProgressTimer::Initialize(ProgressTimerBindings* bindings, ProgressTimerResourceLoader* resourceLoader,
                               ProgressTimerWizardController* wizardController, Callback callback,
                               std::uint32_t refreshRateMS) {
    StopTimer();
    clearFields();
    isInitialized_ = true;
    bindings_ = bindings;
    resourceLoader_ = resourceLoader;
    wizardController_ = wizardController;
    callback_ = std::move(callback);
    refreshRateMS_ = refreshRateMS;
    setBinding(kProgressBarTextVisibleBinding, "false");
    setBinding(kProgressBarProgressBinding, "0");
    setBinding(kProgressBarPercentageTextBinding, "");
    setBinding(kProgressBarTitleTextBinding, "");
    scheduleUpdate();
}

void ProgressTimer::SetRange(std::uint16_t startPercent, std::uint16_t endPercent, std::uint16_t suggestedSeconds,
                             std::int32_t titleId) {
    if (!isInitialized_)
        return;
    // An empty or reversed range only pauses; the previous range and position stay.
    if (startPercent >= endPercent) {
        isPaused_.store(true);
        return;
    }
    frameElapsedTimeMS_ = 0;
    startProgressTick_ = static_cast<std::uint16_t>(startPercent * 10);
    endProgressTick_ = static_cast<std::uint16_t>(endPercent * 10);
    titleId_ = titleId;
    suggestedElapsedTimeInSeconds_ = suggestedSeconds;
    // A bar already past the new start drops back to it, while one below it stays and has the gap
    // to cover as well. At tick 100, a range of 20 to 50 percent in 30 seconds leaves 400 ticks,
    // so 30000 / 400 = 75 ms per tick.
    if (startProgressTick_ < currentProgressTick_)
        currentProgressTick_ = startProgressTick_;
    // The current tick is now at or below the start, so the range ahead is never empty; ticks that
    // the 16-bit fields wrapped are guarded all the same.
    const std::uint32_t ahead = endProgressTick_ > currentProgressTick_
                                    ? static_cast<std::uint32_t>(endProgressTick_ - currentProgressTick_)
                                    : 1;
    initialSpeed_ = static_cast<std::uint32_t>(suggestedSeconds) * 1000u / ahead;
    currentSpeed_ = initialSpeed_ != 0 ? initialSpeed_ : 1;
    if (timer_ == 0)
        startTimer();
    setBinding(kProgressBarTextVisibleBinding, "true");
    setBinding(kProgressBarTitleTextBinding, resourceLoader_ ? resourceLoader_->localizedStringForID(titleId) : "");
    isPaused_.store(false);
    PublishProgress();
}

// The closure gets its own copy of the callback, so a later change to callback_ does not reach a
// running timer. The loop is remembered weakly, so that cancelling goes to the loop that owns the
// timer without keeping it alive.
void ProgressTimer::startTimer() {
    mac::MainLoop& loop = mac::MainLoop::current();
    Callback callback = callback_;
    waiting_.store(false);
    timer_ = loop.addTimer(refreshRateMS_, true, [this, callback] {
        if (isPaused_.load()) {
            waitWhilePaused();
            return;
        }
        if (callback)
            callback();
    });
    timerLoop_ = loop.weak_from_this();
    isTimerStarted_ = timer_ != 0;
}

void ProgressTimer::waitWhilePaused() {
    // Marked before the flag is read again: a Resume on the worker's side either finds the mark (and has the
    // timer started again) or is seen here (and the timer goes on).
    waiting_.store(true);
    if (!isPaused_.load()) {
        waiting_.store(false);
        return;
    }
    if (std::shared_ptr<mac::MainLoop> loop = timerLoop_.lock())
        loop->cancelTimer(timer_);
    timer_ = 0;
}

// Clearing the pause before reading the mark mirrors the order in waitWhilePaused; swapping either
// pair could leave the timer cancelled with nobody to restart it.
void ProgressTimer::Resume() {
    isPaused_.store(false);
    if (!waiting_.load())
        return;
    if (mac::MainLoop::isMainThread()) {
        startTimerIfWaiting();
        return;
    }
    // The object may be gone by the time the posted block runs; the weak token then fails to lock
    // and this is not touched.
    std::weak_ptr<char> alive = alive_;
    mac::MainLoop::performOnMain(
        [this, alive] {
            if (alive.lock())
                startTimerIfWaiting();
        },
        false);
}

void ProgressTimer::startTimerIfWaiting() {
    // Tested again because things may have moved on since Resume: a new pause, a StopTimer that
    // cleared the mark, or a SetRange that already started a timer.
    if (waiting_.load() && !isPaused_.load() && timer_ == 0)
        startTimer();
}

void ProgressTimer::SetRangeFromRecord(const ProgressRange& range) {
    SetRange(range.startPercent, range.endPercent, range.suggestedSeconds, range.titleId);
}

// Dividing by 10 restores the percentages given to SetRange. Before any range is set both are 0,
// so the call just pauses.
void ProgressTimer::ResetRange() {
    SetRange(static_cast<std::uint16_t>(startProgressTick_ / 10), static_cast<std::uint16_t>(endProgressTick_ / 10),
             suggestedElapsedTimeInSeconds_, titleId_);
}

void ProgressTimer::OnTimer() {
    if (isPaused_.load() || !isInitialized_ || currentSpeed_ == 0)
        return;
    if (currentProgressTick_ >= endProgressTick_) {
        isPaused_.store(true);
        return;
    }
    // Adds the nominal interval, not measured time. At 75 ms per tick and a 200 ms interval, the
    // first call moves 2 ticks and carries 50 ms over; the next has 250 ms and moves 3.
    frameElapsedTimeMS_ += refreshRateMS_;
    std::uint32_t count = 0;
    while (frameElapsedTimeMS_ > currentSpeed_) {
        frameElapsedTimeMS_ -= currentSpeed_;
        ++count;
    }
    // Stops the bar exactly at the end of the range; the call after that one sets the pause.
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(endProgressTick_ - currentProgressTick_));
    if (count == 0)
        return;
    currentProgressTick_ = static_cast<std::uint16_t>(currentProgressTick_ + count);
    if (currentProgressTick_ > startProgressTick_) {
        const float done = static_cast<float>(currentProgressTick_ - startProgressTick_) /
                           static_cast<float>(endProgressTick_ - startProgressTick_);
        // Past the start each tick takes longer: 100 ms at first becomes 350 ms halfway and 600 ms
        // at the end.
        currentSpeed_ = static_cast<std::uint32_t>(static_cast<float>(initialSpeed_) * (done * 5.0f + 1.0f));
    }
    PublishProgress();
}

void ProgressTimer::StopTimer() {
    // A timer waiting while paused has nothing to cancel, but stops waiting.
    if (timer_ != 0) {
        if (std::shared_ptr<mac::MainLoop> loop = timerLoop_.lock())
            loop->cancelTimer(timer_);
    }
    timer_ = 0;
    timerLoop_.reset();
    isTimerStarted_ = false;
    waiting_.store(false);
}

// Also drops the initialized mark, so SetRange does nothing until Initialize is called again.
void ProgressTimer::Stop() {
    StopTimer();
    clearFields();
}

// The bar gets the raw tick and the text whole percents, rounded down: tick 457 gives "457" and
// "45".
void ProgressTimer::PublishProgress() {
    setBinding(kProgressBarProgressBinding, std::to_string(currentProgressTick_));
    setBinding(kProgressBarPercentageTextBinding, std::to_string(currentProgressTick_ / 10));
    scheduleUpdate();
}
