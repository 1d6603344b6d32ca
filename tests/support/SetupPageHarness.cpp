#include "support/SetupPageHarness.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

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

PageAnswer PageAnswer::networkChoice(std::string ssid) {
    return PageAnswer{kHSCMultipleHotspotSSIDsFound, PageAction::Answer, {{WorkerKey::kOriginalSSID, ssid}}, {}};
}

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
    if (receiver.delegate() == this)
        receiver.setDelegate(nullptr);
}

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

void SetupPageHarness::handleNotification(const mac::Notification& notification) {
    RecordedNotification record{notification.name, mac::Clock::monotonicMs() - startMs_, std::nullopt};
    if (notification.name == kHSCProgressBar) {
        mac::Value data = worker_->getProgressBarData();
        record.progress = ProgressRange{static_cast<int>(data[WorkerKey::kStartPercentage].asInteger()),
                                        static_cast<int>(data[WorkerKey::kEndPercentage].asInteger()),
                                        static_cast<int>(data[WorkerKey::kSuggestedElapsedTimeInSeconds].asInteger()),
                                        static_cast<int>(data[WorkerKey::kTitleId].asInteger())};
    }
    recorded_.push_back(record);
    if (notification.name == kHSCThreadStarted)
        worker_->doNotRetryIndefinitely();

    const int occurrence = ++seen_[notification.name];
    for (const Trigger& trigger : triggers_)
        if (trigger.name == notification.name && trigger.occurrence == occurrence)
            openPrompt(trigger.action);

    if (!IsWorkerQuestion(notification.name))
        return;
    PageAnswer answer;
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
    const std::uint64_t askedAt = mac::Clock::monotonicMs();
    auto worker = worker_;
    auto pending = std::make_shared<PageAnswer>(std::move(answer));
    auto timer = std::make_shared<mac::TimerId>(0);
    *timer = mac::MainLoop::main().addTimer(kPollMs, true,
                                            [this, worker, pending, timer, askedAt] {
                                                if (!worker->threadExists()) {
                                                    mac::MainLoop::main().cancelTimer(*timer);
                                                    return;
                                                }
                                                if (mac::Clock::monotonicMs() - askedAt < answerDelayMs_ ||
                                                    !worker->boolThreadValueForKey(WorkerKey::kWaitForUserInput))
                                                    return;
                                                mac::MainLoop::main().cancelTimer(*timer);
                                                for (const auto& [key, value] : pending->values)
                                                    worker->setThreadObject(value, key);
                                                if (pending->apply)
                                                    pending->apply(*worker);
                                                worker->resumeThreadAfterUserInput();
                                            },
                                            {mac::kCommonModes});
    answerTimers_.push_back(*timer);
}

// The Cancel, Back or quit prompt: open for the page's time, then confirmed.
void SetupPageHarness::openPrompt(PageAction action) {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    worker_->pauseThread();
    receiver.setDelegate(nullptr);
    auto worker = worker_;
    mac::MainLoop::main().performAfterDelay(
        answerDelayMs_,
        [this, worker, action] {
            switch (action) {
            case PageAction::Cancel:
                worker->signalCANCEL();
                break;
            case PageAction::Back:
                worker->signalBACK();
                break;
            case PageAction::Quit:
                worker->signalTERM();
                break;
            case PageAction::Answer:
                break;
            }
            worker->resumeThreadAfterPause();
            NotificationReceiver::globalReceiver().setDelegate(this);
        },
        {mac::kCommonModes}, this);
}

bool SetupPageHarness::run(std::uint64_t realTimeoutMs) {
    mac::MainLoop::setMainThread();
    mac::MainLoop& loop = mac::MainLoop::main();
    loop.reset();
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    receiver.reset();
    receiver.setPassthoughEnabled(true);
    receiver.setMergeNotificationsBucket(true);
    receiver.registerForNotificationNames(VazavevAduroroThreadObject::notificationNames());
    receiver.setDelegate(this);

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
        if (!cv.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return done; }))
            mac::MainLoop::main().stop();
    });
    loop.run();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    cv.notify_all();
    watchdog.join();

    loop.cancelPerforms(this);
    for (mac::TimerId timer : answerTimers_)
        loop.cancelTimer(timer);
    answerTimers_.clear();
    receiver.setDelegate(nullptr);
    receiver.reset();
    return ended_;
}

} // namespace testsupport
