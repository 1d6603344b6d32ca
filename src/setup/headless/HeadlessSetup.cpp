#include "setup/headless/HeadlessSetup.h"

#include "setup/headless/PageProtocol.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <sys/stat.h>

namespace headless {

namespace {

// How often the bar moves, and how often a waiting answer looks whether the worker waits for it.
constexpr std::uint32_t kProgressRefreshMs = 250;
constexpr std::uint64_t kAnswerPollMs = 100;
// How often the platform root is looked at, and how long the worker has to end once it is gone.
constexpr std::uint64_t kRootCheckMs = 500;
constexpr std::uint64_t kRootGoneGraceMs = 3000;

const char* actionName(AnswerAction action) {
    switch (action) {
    case AnswerAction::Answer:
        return "answer";
    case AnswerAction::Cancel:
        return "cancel";
    case AnswerAction::Back:
        return "back";
    case AnswerAction::Quit:
        return "quit";
    }
    return "answer";
}

std::string hostPath(const std::string& macPath) {
    if (macPath.empty())
        return {};
    auto host = mac::PlatformRoot::tryMap(macPath);
    return host ? host->string() : macPath;
}

} // namespace

HeadlessSetup::HeadlessSetup(std::shared_ptr<VazavevAduroroThreadObject> worker, std::shared_ptr<ResourceLoader> loader,
                             TerminalView& view)
    : worker_(std::move(worker)), loader_(std::move(loader)), view_(view) {}

HeadlessSetup::~HeadlessSetup() {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    if (receiver.delegate() == this)
        receiver.setDelegate(nullptr);
}

std::string HeadlessSetup::localizedStringForID(std::int32_t stringId) {
    return loader_ ? loader_->localizedStringForID(stringId).value_or(std::string()) : std::string();
}

RunOutcome HeadlessSetup::run() {
    mac::MainLoop::setMainThread();
    mac::MainLoop& loop = mac::MainLoop::main();
    attachReceiver(this);

    timer_.Initialize(
        &view_, this, &view_, [this] { timer_.OnTimer(); }, kProgressRefreshMs);
    // The worker pauses the bar while a question or a prompt is open.
    worker_->setProgressPauseHook(
        std::make_shared<CallbackPauseHook>([this] { timer_.Pause(); }, [this] { timer_.Resume(); }));
    worker_->setThreadEndHandler([this] {
        ended_ = true;
        mac::MainLoop::main().stop();
    });
    worker_->setResourceLoader(loader_);
    installedSettingsBefore_ = installedSettingsStamp();
    watchRoot();
    worker_->startThread();
    loop.run();
    if (rootGone_) {
        // The worker has a moment to end; the loop moves the clock towards it itself, since the
        // worker's own waits (on a helper that is gone, say) need not.
        const std::uint64_t until = mac::Clock::monotonicMs() + kRootGoneGraceMs;
        while (!ended_ && loop.runMode(mac::kDefaultRunLoopMode, until)) {
        }
    }

    for (mac::TimerId timer : answerTimers_)
        loop.cancelTimer(timer);
    answerTimers_.clear();
    loop.cancelTimer(rootTimer_);
    if (!ended_) {
        // Left behind (its root is gone): nothing it does later may reach this object.
        worker_->setThreadEndHandler({});
        worker_->setProgressPauseHook({});
    }
    timer_.Stop();
    detachReceiver();
    const RunOutcome result = outcome();
    view_.showOutcome(result);
    return result;
}

// The installed product's settings file as it stands (size and time of change), empty when there is none.
std::string HeadlessSetup::installedSettingsStamp() {
    const std::string host = hostPath(HSSettings::settingsFilePathForInstalledTool());
    struct stat info {};
    if (host.empty() || ::stat(host.c_str(), &info) != 0)
        return {};
    return std::to_string(info.st_size) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + "/" + std::to_string(info.st_ino);
}

// Everything the run reads and writes lives in the platform root: a root removed (or replaced) under
// it leaves nothing to set up with and no log to point to, and the worker would only wait out its
// time-outs. The run stops, giving the worker a moment to end.
void HeadlessSetup::watchRoot() {
    rootPath_ = mac::PlatformRoot::path().string();
    struct stat first {};
    if (::stat(rootPath_.c_str(), &first) != 0)
        return;
    mac::MainLoop& loop = mac::MainLoop::main();
    rootTimer_ = loop.addTimer(kRootCheckMs, true, [this, device = first.st_dev, inode = first.st_ino] {
        struct stat now {};
        if (rootGone_ || ended_ ||
            (::stat(rootPath_.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode))
            return;
        // Not logged: the log was inside the root (a line would only lay out its folders again).
        rootGone_ = true;
        timer_.StopTimer();
        view_.setQuestionOpen(false);
        act(AnswerAction::Quit);
        mac::MainLoop& main = mac::MainLoop::main();
        main.cancelTimer(rootTimer_);
        main.stop();
    });
}

void HeadlessSetup::interrupt() {
    if (ended_)
        return;
    ++interrupts_;
    // The bar stands still while the worker winds down.
    timer_.StopTimer();
    if (interrupts_ == 1) {
        view_.showLines({"Cancelling: the router is put back as it was found..."});
        act(AnswerAction::Cancel);
    } else {
        view_.showLines({"Quitting."});
        act(AnswerAction::Quit);
    }
}

void HeadlessSetup::handleNotification(const mac::Notification& notification) {
    const std::string& name = notification.name;
    if (name == kHSCThreadStarted) {
        worker_->doNotRetryIndefinitely();
    } else if (name == kHSCProgressBar) {
        const WorkerProgressRange range = workerProgressRange(*worker_);
        timer_.SetRange(range.start, range.end, range.seconds, range.titleId);
    } else if (name == kHSCProgressBarStop) {
        timer_.StopTimer();
    } else if (name == kHSCThreadFinishedSuccessfully) {
        // The run's settings live in the worker's thread, which ends after this.
        succeeded_ = true;
        timer_.StopTimer();
        view_.completeBar();
        if (std::shared_ptr<HSSettings> settings = worker_->settings()) {
            networkName_ = settings->wirelessSSID().value_or(std::string());
            settingsPath_ = hostPath(settings->filePath());
            if (showPassword_)
                password_ = settings->wirelessPassword().value_or(std::string());
        }
    } else if (name == kHSCBackCancelSucceeded) {
        cancelSucceeded_ = true;
    } else if (name == kHSCBackCancelFailed) {
        cancelFailed_ = true;
    } else if (isQuestion(name)) {
        onQuestion(name);
    }
    const int occurrence = ++seen_[name];
    for (const ScriptedPress& press : presses_)
        if (press.notification == name && press.occurrence == occurrence) {
            view_.showLines({"Pressed " + std::string(actionName(press.action)) + " at " + name + " (" +
                             std::to_string(occurrence) + ")"});
            act(press.action);
        }
    if (observer_)
        observer_(name);
}

void HeadlessSetup::onQuestion(const std::string& question) {
    ++questionSerial_;
    if (nextAnswer_ < answers_.size() && answers_[nextAnswer_].question == question) {
        give(answers_[nextAnswer_++], false);
        return;
    }
    if (asker_) {
        // The question stays on screen until it is answered: the bar waits below it.
        view_.setQuestionOpen(true);
        ProposedValues proposed;
        for (const auto& [key, label] : questionValues(question))
            proposed.emplace_back(key, worker_->stringThreadValueForKey(key));
        const int serial = questionSerial_;
        asker_->ask(question, proposed, [this, serial](ScriptedAnswer answer) {
            if (serial == questionSerial_ && !ended_)
                give(std::move(answer), true);
        });
        return;
    }
    unanswered_.push_back(question);
    ShownAnswer cancelled{question, actionName(AnswerAction::Cancel), {}, false, true};
    view_.showAnswer(cancelled);
    act(AnswerAction::Cancel);
}

void HeadlessSetup::give(ScriptedAnswer answer, bool fromTerminal) {
    // A question asked on the terminal stays open (the bar held) until its answer is shown.
    if (answer.action != AnswerAction::Answer) {
        view_.showAnswer(shown(answer, fromTerminal));
        view_.setQuestionOpen(false);
        act(answer.action);
        return;
    }
    // The page answers once the worker waits for it.
    auto pending = std::make_shared<ScriptedAnswer>(std::move(answer));
    answerTimers_.push_back(
        answerWhenWaiting(worker_, 0, kAnswerPollMs, [this, pending, fromTerminal](VazavevAduroroThreadObject& worker) {
            applyAnswer(worker, *pending);
            view_.showAnswer(shown(*pending, fromTerminal));
            view_.setQuestionOpen(false);
        }));
}

void HeadlessSetup::act(AnswerAction action) {
    if (action == AnswerAction::Answer)
        return;
    worker_->pauseThread();
    signalWorker(*worker_, action == AnswerAction::Cancel ? PageSignal::Cancel
                           : action == AnswerAction::Back ? PageSignal::Back
                                                          : PageSignal::Quit);
    worker_->resumeThreadAfterPause();
}

// What the page shows: the values of the question once answered (the file's, or what the worker holds,
// such as the generated network), passwords as dots.
ShownAnswer HeadlessSetup::shown(const ScriptedAnswer& answer, bool fromTerminal) const {
    ShownAnswer out{answer.question, actionName(answer.action), {}, fromTerminal};
    if (answer.action != AnswerAction::Answer)
        return out;
    for (const auto& [key, label] : questionValues(answer.question)) {
        std::string value;
        for (const auto& given : answer.values)
            if (given.first == key)
                value = given.second;
        if (value.empty())
            value = worker_->stringThreadValueForKey(key);
        if (!value.empty())
            out.fields.emplace_back(label, isSecretValue(key) ? dots(value) : value);
    }
    return out;
}

RunOutcome HeadlessSetup::outcome() const {
    RunOutcome out;
    out.logPath = logPath_;
    VazavevAduroroErrorRef error = worker_->lastError();
    const auto describe = [&](int code) {
        out.code = code;
        out.errorText = VazavevAduroroErrorText(code);
        std::optional<int> id = VazavevAduroroErrorStringID(code);
        if (out.errorText.rfind("Unknown error code", 0) == 0 && id && loader_)
            if (auto localized = loader_->localizedStringForID(*id))
                out.errorText = *localized;
    };
    if (rootGone_) {
        out.kind = RunOutcome::Kind::RootGone;
        out.detail = rootPath_;
        out.logPath.clear();
    } else if (!ended_) {
        out.kind = RunOutcome::Kind::Unfinished;
    } else if (cancelFailed_) {
        out.kind = RunOutcome::Kind::CancelFailed;
        describe(error ? static_cast<int>(error->code()) : 0);
    } else if (cancelSucceeded_) {
        out.kind = RunOutcome::Kind::Cancelled;
        // A cancel resets the router and removes the network's profile; the product this run installed
        // keeps its settings (the cancelled network's name and password).
        if (const std::string after = installedSettingsStamp(); !after.empty() && after != installedSettingsBefore_)
            out.kept.push_back("the installed product's settings, with the cancelled network's name and password: " +
                               hostPath(HSSettings::settingsFilePathForInstalledTool()));
    } else if (error) {
        out.kind = RunOutcome::Kind::Failed;
        describe(static_cast<int>(error->code()));
        out.detail = error->userInfo()[VazavevAduroroError::kDetailKey].asString();
    } else if (succeeded_) {
        out.kind = RunOutcome::Kind::Succeeded;
        out.networkName = networkName_;
        out.settingsPath = settingsPath_;
        out.password = password_;
    } else {
        // Ended without an error, a success or a restore: quit.
        out.kind = RunOutcome::Kind::Quit;
    }
    return out;
}

} // namespace headless
