/*
 * Runs a worker on the main loop and answers it as the wizard's pages would. run() makes the
 * harness the receiver's delegate, so the worker's notifications reach handleNotification(), which
 * records them and then decides whether a trigger or the script calls for a reaction. A plain
 * answer goes through answerWhenWaiting(); Cancel, Back and Quit go through openPrompt(). Both
 * only schedule work on the loop, so the handler returns while the page's time is still to pass.
 * After the loop stops, run() cancels whatever is still scheduled.
 */
#include "support/SetupPageHarness.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "setup/worker/answers/PageProtocol.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace testsupport {

namespace {

constexpr std::uint64_t kPollMs = 100;

} // namespace

bool IsWorkerQuestion(const std::string& name) {
    // Only a name in this set takes an answer from the script. A question left out would be
    // recorded but not answered, and the worker could then wait until the watchdog stops the run.
    static const std::set<std::string> questions = {
        kHSCNoAdaptersFound,       kHSCWrongWirelessSSID,         kHSCWrongWirelessPassword, kHSCWrongAdminPassword,
        kHSCUpdateSettings,        kHSCMultipleHotspotSSIDsFound, kHSCNeedLANCable,          kHSCNeedWANCable,
        kHSCNeedPPPoECreds,        kHSCNeedDSLSettings,           kHSCAirportNeedsPower,     kHSCGatewayConflict,
        kHSCEditGeneratedSettings, kHSCOverwriteInstall};
    return questions.count(name) != 0;
}

PageAnswer PageAnswer::any(std::string question) {
    return PageAnswer{std::move(question), PageAction::Answer, {}, {}};
}

PageAnswer PageAnswer::adminPassword(std::string password) {
    return PageAnswer{kHSCWrongAdminPassword, PageAction::Answer, {{WorkerKey::kWorkingAdminPassword, password}}, {}};
}

PageAnswer PageAnswer::wirelessCredentials(std::string question, std::string ssid, std::string password) {
    return PageAnswer{std::move(question),
                      PageAction::Answer,
                      {{WorkerKey::kWorkingWirelessSSID, ssid}, {WorkerKey::kWorkingWirelessPassword, password}},
                      {}};
}

// The chosen network goes in under kOriginalSSID, not the kWorkingWirelessSSID key that
// wirelessCredentials() writes.
PageAnswer PageAnswer::networkChoice(std::string ssid) {
    return PageAnswer{kHSCMultipleHotspotSSIDsFound, PageAction::Answer, {{WorkerKey::kOriginalSSID, ssid}}, {}};
}

// These credentials go through the worker's setters, so values stays empty and apply does the
// work. User and password are set even when skip is true.
PageAnswer PageAnswer::pppoeCredentials(std::string user, std::string password, bool skip) {
    return PageAnswer{
        kHSCNeedPPPoECreds, PageAction::Answer, {}, [user, password, skip](VazavevAduroroThreadObject& w) {
            w.setPPPoEUsername(user, password);
            w.setSkipPPPOECredentials(skip);
        }};
}

PageAnswer PageAnswer::overwriteInstall(bool overwrite) {
    return PageAnswer{kHSCOverwriteInstall, PageAction::Answer, {}, [overwrite](VazavevAduroroThreadObject& w) {
                          w.setOverwriteInstall(overwrite);
                      }};
}

// No values are given for Cancel, Back or Quit: handleNotification() passes only the action on to
// openPrompt().
PageAnswer PageAnswer::cancel(std::string question) {
    return PageAnswer{std::move(question), PageAction::Cancel, {}, {}};
}

PageAnswer PageAnswer::back(std::string question) {
    return PageAnswer{std::move(question), PageAction::Back, {}, {}};
}

PageAnswer PageAnswer::quit(std::string question) {
    return PageAnswer{std::move(question), PageAction::Quit, {}, {}};
}

SetupPageHarness::SetupPageHarness(std::shared_ptr<VazavevAduroroThreadObject> worker) : worker_(std::move(worker)) {}

SetupPageHarness::~SetupPageHarness() {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    // Cleared only while it still points here, so a delegate set by someone else since is left in
    // place.
    if (receiver.delegate() == this)
        receiver.setDelegate(nullptr);
}

// Occurrences count from 1, so a trigger for 0 never fires. Triggers are not used up, but a name
// reaches each count once, so each fires at most once.
void SetupPageHarness::actOn(std::string notification, int occurrence, PageAction action) {
    triggers_.push_back({std::move(notification), occurrence, action});
}

std::vector<std::string> SetupPageHarness::names() const {
    std::vector<std::string> out;
    for (const auto& n : recorded_)
        out.push_back(n.name);
    return out;
}

std::vector<ProgressRange> SetupPageHarness::progressRanges() const {
    std::vector<ProgressRange> out;
    for (const auto& n : recorded_)
        if (n.progress)
            out.push_back(*n.progress);
    return out;
}

std::size_t SetupPageHarness::count(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(recorded_.begin(), recorded_.end(), [&](const auto& n) { return n.name == name; }));
}

// A notification can match a trigger and be a question as well: the prompt is opened first, and
// the question still takes its scripted answer.
void SetupPageHarness::handleNotification(const mac::Notification& notification) {
    RecordedNotification record{notification.name, mac::Clock::monotonicMs() - startMs_, std::nullopt};
    if (notification.name == kHSCProgressBar) {
        // The range is read from the worker at delivery, so it is what the worker holds at that
        // moment.
        mac::Value data = worker_->getProgressBarData();
        record.progress = ProgressRange{static_cast<int>(data[WorkerKey::kStartPercentage].asInteger()),
                                        static_cast<int>(data[WorkerKey::kEndPercentage].asInteger()),
                                        static_cast<int>(data[WorkerKey::kSuggestedElapsedTimeInSeconds].asInteger()),
                                        static_cast<int>(data[WorkerKey::kTitleId].asInteger())};
    }
    recorded_.push_back(record);
    if (notification.name == kHSCThreadStarted)
        worker_->doNotRetryIndefinitely();

    // Counted before the comparison: with a trigger for occurrence 2, the first arrival gives 1
    // and passes, the second gives 2 and opens the prompt.
    const int occurrence = ++seen_[notification.name];
    for (const Trigger& trigger : triggers_)
        if (trigger.name == notification.name && trigger.occurrence == occurrence)
            openPrompt(trigger.action);

    if (!IsWorkerQuestion(notification.name))
        return;
    PageAnswer answer;
    // The script moves on only when the names match. With answers for A then B, an early B is
    // cancelled as unexpected and A stays next.
    if (nextAnswer_ < script_.size() && script_[nextAnswer_].question == notification.name) {
        answer = script_[nextAnswer_++];
    } else {
        unexpected_.push_back(notification.name);
        answer = PageAnswer::cancel(notification.name);
    }
    if (answer.action == PageAction::Answer)
        answerWhenWaiting(std::move(answer));
    else
        openPrompt(answer.action);
}

// The page answers once the worker waits and the page's time has passed.
void SetupPageHarness::answerWhenWaiting(PageAnswer answer) {
    // The callback runs from a timer after this function has returned, so it shares ownership of
    // the answer.
    auto pending = std::make_shared<PageAnswer>(std::move(answer));
    answerTimers_.push_back(
        answers::answerWhenWaiting(worker_, answerDelayMs_, kPollMs, [pending](VazavevAduroroThreadObject& worker) {
            for (const auto& [key, value] : pending->values)
                worker.setThreadObject(value, key);
            // The setters run after the dictionary values. Most answers have no apply, and calling
            // an empty std::function would throw.
            if (pending->apply)
                pending->apply(worker);
        }));
}

// The Cancel, Back or quit prompt: open for the page's time, then confirmed.
void SetupPageHarness::openPrompt(PageAction action) {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    worker_->pauseThread();
    receiver.setDelegate(nullptr);
    // The callback holds its own reference, which keeps the worker alive until the prompt closes.
    auto worker = worker_;
    mac::MainLoop::main().performAfterDelay(
        answerDelayMs_,
        [this, worker, action] {
            // Answer stands for a declined prompt: no signal is sent and the worker just resumes.
            // Otherwise the signal comes before the resume, so it is already given when the worker
            // goes on.
            if (action != PageAction::Answer)
                answers::signalWorker(*worker, action == PageAction::Cancel ? answers::PageSignal::Cancel
                                               : action == PageAction::Back ? answers::PageSignal::Back
                                                                            : answers::PageSignal::Quit);
            worker->resumeThreadAfterPause();
            NotificationReceiver::globalReceiver().setDelegate(this);
        },
        {mac::kCommonModes}, this);
}

bool SetupPageHarness::run(std::uint64_t realTimeoutMs) {
    mac::MainLoop::setMainThread();
    mac::MainLoop& loop = mac::MainLoop::main();
    loop.reset();
    // The delegate, end handler and settings are all in place before startThread(), so the
    // worker's first notification already finds its receiver.
    answers::attachReceiver(this);

    // Only the end flag and start time are set anew here; the record, the occurrence counts and
    // the place in the script carry over from an earlier run.
    ended_ = false;
    startMs_ = mac::Clock::monotonicMs();
    worker_->setThreadEndHandler([this] {
        ended_ = true;
        mac::MainLoop::main().stop();
    });
    worker_->setExpectedRouterType(routerType_);
    worker_->setCurrentLCID(lcid_);
    worker_->setResourceLoader(loader_);
    worker_->startThread();

    // A watchdog in real time, so a run that never ends fails instead of hanging the test program.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait gives false only if the time passed with done still unset. The predicate is
        // checked before sleeping, so a run that ended earlier is noticed at once.
        if (!cv.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return done; }))
            mac::MainLoop::main().stop();
    });
    loop.run();
    {
        // Setting done under the mutex keeps the notify from falling between the watchdog's check
        // and its sleep.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    cv.notify_all();
    // The thread uses mutex, cv and done by reference, so it must end before they leave scope.
    watchdog.join();

    // The prompts were scheduled with this as their target and the answers by timer id, so each
    // kind needs its own cancelling.
    loop.cancelPerforms(this);
    for (mac::TimerId timer : answerTimers_)
        loop.cancelTimer(timer);
    answerTimers_.clear();
    answers::detachReceiver();
    // True only if the end handler ran; a loop stopped by the watchdog leaves it false.
    return ended_;
}

} // namespace testsupport
