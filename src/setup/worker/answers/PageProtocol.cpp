/*
 * Connects a page to the worker: notifications come in through the one global receiver, and
 * answers and button signals go out through the worker's own methods. attachReceiver and
 * detachReceiver change that shared receiver, so a new attach replaces the previous delegate.
 * answerWhenWaiting polls with a repeating main-loop timer that ends itself after one answer or
 * when the thread is gone.
 */
#include "setup/worker/answers/PageProtocol.h"

#include "mac/Clock.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

namespace answers {

void attachReceiver(NotificationReceiverDelegate* delegate) {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    receiver.reset();
    receiver.setPassthoughEnabled(true);
    receiver.setMergeNotificationsBucket(true);
    receiver.registerForNotificationNames(VazavevAduroroThreadObject::notificationNames());
    receiver.setDelegate(delegate);
}

void detachReceiver() {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    receiver.setDelegate(nullptr);
    receiver.reset();
}

mac::TimerId answerWhenWaiting(std::shared_ptr<VazavevAduroroThreadObject> worker, std::uint64_t delayMs,
                               std::uint64_t pollMs, std::function<void(VazavevAduroroThreadObject&)> apply) {
    const std::uint64_t askedAt = mac::Clock::monotonicMs();
    // The callback cancels its own timer, but the id is known only once addTimer returns, so both
    // share this cell.
    auto timer = std::make_shared<mac::TimerId>(0);
    *timer = mac::MainLoop::main().addTimer(pollMs, true,
                                            [worker, timer, askedAt, delayMs, apply] {
                                                if (!worker->threadExists()) {
                                                    mac::MainLoop::main().cancelTimer(*timer);
                                                    return;
                                                }
                                                // The delay counts from the call, not from when the
                                                // worker starts to wait: with 500 and a poll of 200,
                                                // the ticks at 200 and 400 pass and 600 is the first
                                                // that can answer.
                                                if (mac::Clock::monotonicMs() - askedAt < delayMs ||
                                                    !worker->boolThreadValueForKey(WorkerKey::kWaitForUserInput))
                                                    return;
                                                // Cancelled before apply runs, so a main loop run
                                                // inside apply cannot answer twice.
                                                mac::MainLoop::main().cancelTimer(*timer);
                                                if (apply)
                                                    apply(*worker);
                                                // Comes last so that the resumed worker finds what
                                                // apply wrote; an empty apply just resumes it.
                                                worker->resumeThreadAfterUserInput();
                                            },
                                            {mac::kCommonModes});
    return *timer;
}

void signalWorker(VazavevAduroroThreadObject& worker, PageSignal signal) {
    switch (signal) {
    case PageSignal::Cancel:
        worker.signalCANCEL();
        break;
    case PageSignal::Back:
        worker.signalBACK();
        break;
    case PageSignal::Quit:
        worker.signalTERM();
        break;
    }
}

WorkerProgressRange workerProgressRange(const VazavevAduroroThreadObject& worker) {
    const mac::Value data = worker.getProgressBarData();
    WorkerProgressRange range;
    // The cast keeps the low 16 bits, so 65536 would become 0.
    range.start = static_cast<std::uint16_t>(data[WorkerKey::kStartPercentage].asInteger());
    range.end = static_cast<std::uint16_t>(data[WorkerKey::kEndPercentage].asInteger());
    range.seconds = static_cast<std::uint16_t>(data[WorkerKey::kSuggestedElapsedTimeInSeconds].asInteger());
    range.titleId = static_cast<std::int32_t>(data[WorkerKey::kTitleId].asInteger());
    return range;
}

} // namespace answers
