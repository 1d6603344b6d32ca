#pragma once
// What a page does with the set-up worker, shared by the wizard's pages and every stand-in for them (the
// headless Setup, the tests' page harness): the connecting page's receiver set-up, an answer given once
// the worker waits for it, the Cancel, Back and quit buttons' signals, the worker's pause of the bar and
// its progress ranges. Main thread only.

#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/ProgressPauseHook.h"

#include "mac/MainLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

class VazavevAduroroThreadObject;

namespace answers {

// The signal a page's button sends.
enum class PageSignal { Cancel, Back, Quit };

// The receiver as the connecting page sets it up: reset, passthrough and merging on, the worker's
// names registered, the delegate set. detachReceiver clears the delegate and resets the receiver.
void attachReceiver(NotificationReceiverDelegate* delegate);
void detachReceiver();

// Once delayMs have passed and the worker waits for input ("WaitForUserInput"), apply runs and the
// worker is resumed (resumeThreadAfterUserInput); looked at every pollMs on the main loop in every common
// mode. Nothing happens once the worker's thread has gone. Returns the timer (to cancel it early).
mac::TimerId answerWhenWaiting(std::shared_ptr<VazavevAduroroThreadObject> worker, std::uint64_t delayMs,
                               std::uint64_t pollMs, std::function<void(VazavevAduroroThreadObject&)> apply);

// The button's signal to the worker (signalCANCEL, signalBACK, signalTERM).
void signalWorker(VazavevAduroroThreadObject& worker, PageSignal signal);

// The worker's pause and resume of whatever bar the page shows.
class CallbackPauseHook : public ProgressPauseHook {
public:
    CallbackPauseHook(std::function<void()> pause, std::function<void()> resume)
        : pause_(std::move(pause)), resume_(std::move(resume)) {}
    void pause() override {
        if (pause_)
            pause_();
    }
    void resume() override {
        if (resume_)
            resume_();
    }

private:
    std::function<void()> pause_;
    std::function<void()> resume_;
};

// The progress range the worker stored with its last "HSCProgressBar" (getProgressBarData), as the bar
// takes it.
struct WorkerProgressRange {
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::uint16_t seconds = 0;
    std::int32_t titleId = 0;
};
WorkerProgressRange workerProgressRange(const VazavevAduroroThreadObject& worker);

} // namespace answers
