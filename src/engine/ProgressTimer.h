#pragma once
// The progress bar of the connecting pages. The set-up worker reports progress in coarse ranges (from
// 20 % to 45 % in about 45 s, with a title); the timer moves the bar smoothly inside each range: it
// starts at a speed derived from the suggested duration, slows down towards the end of the range so
// that it never gets there before the worker does, and stops at the end. Position, percentage text
// and title are published as wizard bindings.
//
// A tick is a tenth of a percent: positions run from 0 to 1000. Everything runs on the run loop of the
// thread that set the range (the main thread), except Pause and Resume, which may be called from the
// worker's side. While the bar is paused its ticks would change nothing, and the timer waits instead of
// firing for nothing (for the rest of the program, once the set-up is done): Resume, or a new range,
// starts it again.
//
// The timer talks to three objects of the wizard it does not own: the bindings it writes, the resource
// loader that gives a title for a string id, and the wizard controller whose current state it asks for
// an update after each change.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mac {
class MainLoop;
}

// Where the four progress bindings are set (the wizard's global bindings).
class ProgressTimerBindings {
public:
    virtual ~ProgressTimerBindings() = default;
    virtual void setBinding(const std::string& name, const std::string& value) = 0;
};

// The title text for a string id.
class ProgressTimerResourceLoader {
public:
    virtual ~ProgressTimerResourceLoader() = default;
    virtual std::string localizedStringForID(std::int32_t stringId) = 0;
};

// Asks the wizard's current state to update itself.
class ProgressTimerWizardController {
public:
    virtual ~ProgressTimerWizardController() = default;
    virtual void scheduleCurrentStateUpdate() = 0;
};

// One range as the worker posts it.
struct ProgressRange {
    std::uint16_t startPercent = 0;
    std::uint16_t endPercent = 0;
    std::uint16_t suggestedSeconds = 0;
    std::int32_t titleId = 0;
};

inline constexpr const char* kProgressBarTextVisibleBinding = "ProgressBarTextVisible";
inline constexpr const char* kProgressBarProgressBinding = "ProgressBarProgress";
inline constexpr const char* kProgressBarPercentageTextBinding = "ProgressBarPercentageText";
inline constexpr const char* kProgressBarTitleTextBinding = "ProgressBarTitleText";

class ProgressTimer {
public:
    // What the repeating timer calls each period (the pages forward it to OnTimer).
    using Callback = std::function<void()>;

    ProgressTimer() = default;
    ~ProgressTimer();
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;

    // Clears everything, keeps the six arguments and publishes the empty bar.
    void Initialize(ProgressTimerBindings* bindings, ProgressTimerResourceLoader* resourceLoader,
                    ProgressTimerWizardController* wizardController, Callback callback, std::uint32_t refreshRateMS);
    // A range in percent. Start not below end pauses the bar and keeps the range. Nothing happens
    // before Initialize or after Stop.
    void SetRange(std::uint16_t startPercent, std::uint16_t endPercent, std::uint16_t suggestedSeconds,
                  std::int32_t titleId);
    void SetRangeFromRecord(const ProgressRange& range);
    // The stored range once more.
    void ResetRange();
    // One timer period.
    void OnTimer();
    void Pause() { isPaused_.store(true); }
    void Resume();
    void StopTimer();
    // Stops the timer and forgets everything; the bindings keep their last values.
    void Stop();
    void PublishProgress();

    // State, for the pages and tests.
    bool isInitialized() const { return isInitialized_; }
    bool isTimerStarted() const { return isTimerStarted_; }
    // Started, and waiting while the bar is paused.
    bool isTimerWaiting() const { return waiting_.load(); }
    bool isPaused() const { return isPaused_.load(); }
    std::uint16_t startTick() const { return startProgressTick_; }
    std::uint16_t endTick() const { return endProgressTick_; }
    std::uint16_t currentTick() const { return currentProgressTick_; }
    std::uint32_t initialSpeed() const { return initialSpeed_; }
    std::uint32_t currentSpeed() const { return currentSpeed_; }
    std::int32_t titleId() const { return titleId_; }

private:
    void clearFields();
    void setBinding(const char* name, const std::string& value);
    void scheduleUpdate();
    void startTimer();
    // On the main thread: a tick of a paused bar sets the timer aside; Resume starts it again.
    void waitWhilePaused();
    void startTimerIfWaiting();

    ProgressTimerBindings* bindings_ = nullptr;
    ProgressTimerResourceLoader* resourceLoader_ = nullptr;
    ProgressTimerWizardController* wizardController_ = nullptr;
    Callback callback_;
    std::uint64_t timer_ = 0;
    std::weak_ptr<mac::MainLoop> timerLoop_;
    bool isInitialized_ = false;
    bool isTimerStarted_ = false;
    // Written from the worker's side too.
    std::atomic<bool> isPaused_{false};
    // The timer was set aside while paused (read from the worker's side).
    std::atomic<bool> waiting_{false};
    // A resume from another thread is served on the main thread only while this timer lives.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::uint16_t startProgressTick_ = 0;
    std::uint16_t endProgressTick_ = 0;
    std::uint16_t currentProgressTick_ = 0;
    std::uint16_t suggestedElapsedTimeInSeconds_ = 0;
    std::int32_t titleId_ = 0;
    std::uint32_t initialSpeed_ = 0;
    std::uint32_t currentSpeed_ = 0;
    std::uint32_t frameElapsedTimeMS_ = 0;
    std::uint32_t refreshRateMS_ = 0;
};
