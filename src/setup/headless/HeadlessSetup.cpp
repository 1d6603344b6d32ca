#include "setup/headless/HeadlessSetup.h"

#include "setup/worker/answers/PageProtocol.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <algorithm>
#include <sys/stat.h>

namespace headless {

namespace {

// How often the bar moves, and how often a waiting answer looks whether the worker waits for it.
constexpr std::uint32_t kProgressRefreshMs = 250;
constexpr std::uint64_t kAnswerPollMs = 100;
// How often the platform root is looked at, and how long the worker has to end once it is gone.
constexpr std::uint64_t kRootCheckMs = 500;
constexpr std::uint64_t kRootGoneGraceMs = 3000;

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

setuprun::RunOutcome HeadlessSetup::run() {
    mac::MainLoop::setMainThread();
    mac::MainLoop& loop = mac::MainLoop::main();
    answers::attachReceiver(this);

    timer_.Initialize(
        &view_, this, &view_, [this] { timer_.OnTimer(); }, kProgressRefreshMs);
    // The worker pauses the bar while a question or a prompt is open.
    worker_->setProgressPauseHook(
        std::make_shared<answers::CallbackPauseHook>([this] { timer_.Pause(); }, [this] { timer_.Resume(); }));
    worker_->setThreadEndHandler([this] {
        ended_ = true;
        mac::MainLoop::main().stop();
    });
    worker_->setResourceLoader(loader_);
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
    if (ended_) {
        // The worker has said its last word; its thread is gone before the program may exit.
        worker_->joinThread();
    } else {
        // Left behind (its root is gone): nothing it does later may reach this object.
        worker_->setThreadEndHandler({});
        worker_->setProgressPauseHook({});
    }
    timer_.Stop();
    answers::detachReceiver();
    const setuprun::RunOutcome result = outcome();
    // A line that never came to be used in a set-up that went through is most likely one for a question this run
    // did not ask: said, and the run's status left as it is. A run that stopped early left the rest unused.
    if (const std::vector<std::string> unused = unusedLines();
        !unused.empty() && result.kind == setuprun::RunOutcome::Kind::Succeeded) {
        std::vector<std::string> warning{"Warning: these lines of the answers file were never used:"};
        for (const std::string& line : unused)
            warning.push_back("    " + line);
        view_.showLines(warning);
    }
    view_.showOutcome(result);
    return result;
}

std::size_t HeadlessSetup::unusedAnswers() const {
    return static_cast<std::size_t>(std::count(answerUsed_.begin(), answerUsed_.end(), false));
}

std::vector<std::string> HeadlessSetup::unusedLines() const {
    // A script made in code has no line numbers (0).
    const auto lineAt = [](const std::vector<int>& lines, std::size_t i) { return i < lines.size() ? lines[i] : 0; };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < answers_.size(); ++i)
        if (!answerUsed_[i])
            lines.push_back(describeAnswerLine(lineAt(answerLines_, i), answers_[i]));
    for (std::size_t i = 0; i < presses_.size(); ++i)
        if (!pressUsed_[i])
            lines.push_back(describePressLine(lineAt(pressLines_, i), presses_[i]));
    return lines;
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
    // A question still asked on the terminal is closed, its prompt's line ended: a line typed later answers nothing.
    ++questionSerial_;
    if (asker_)
        asker_->interrupt();
    if (interrupts_ == 1) {
        resetAhead_ = worker_->routerResetAhead();
        view_.setQuestionOpen(false);
        view_.showInterruptLine(setuprun::cancellingLine(resetAhead_));
        act(AnswerAction::Cancel);
    } else {
        view_.showInterruptLine(setuprun::stillCancellingLine(resetAhead_));
    }
}

void HeadlessSetup::handleNotification(const mac::Notification& notification) {
    const std::string& name = notification.name;
    if (name == kHSCThreadStarted) {
        worker_->doNotRetryIndefinitely();
    } else if (name == kHSCProgressBar && !windingDown_) {
        const answers::WorkerProgressRange range = answers::workerProgressRange(*worker_);
        timer_.SetRange(range.start, range.end, range.seconds, range.titleId);
    } else if (name == kHSCProgressBarStop) {
        timer_.StopTimer();
    } else if (name == kHSCThreadFinishedSuccessfully) {
        timer_.StopTimer();
        view_.completeBar();
    } else if (isQuestion(name)) {
        onQuestion(name);
    }
    const int occurrence = ++seen_[name];
    for (std::size_t i = 0; i < presses_.size(); ++i) {
        const ScriptedPress& press = presses_[i];
        if (press.notification == name && press.occurrence == occurrence) {
            pressUsed_[i] = true;
            view_.showLines({"Pressed " + std::string(actionWord(press.action)) + " at " + name + " (" +
                             std::to_string(occurrence) + ")"});
            act(press.action);
        }
    }
    if (observer_)
        observer_(name);
}

void HeadlessSetup::onQuestion(const std::string& question) {
    ++questionSerial_;
    // The first line for this question not used yet: a line for a question this run never asks holds up
    // no other.
    for (std::size_t i = 0; i < answers_.size(); ++i)
        if (!answerUsed_[i] && answers_[i].question == question) {
            answerUsed_[i] = true;
            give(answers_[i], false);
            return;
        }
    if (asker_ && !inputEnded_) {
        // The question stays on screen until it is answered: the bar waits below it.
        view_.setQuestionOpen(true);
        ProposedValues proposed;
        for (const auto& [key, label] : questionValues(question))
            proposed.emplace_back(key, worker_->stringThreadValueForKey(key));
        const int serial = questionSerial_;
        asker_->ask(question, proposed, [this, serial, question](ScriptedAnswer answer, bool inputEnded) {
            if (serial != questionSerial_ || ended_)
                return;
            if (inputEnded) {
                inputEnded_ = true;
                leaveUnanswered(question, "standard input ended");
                return;
            }
            give(std::move(answer), true);
        });
        return;
    }
    leaveUnanswered(question, asker_ ? "standard input ended" : "no terminal");
}

void HeadlessSetup::leaveUnanswered(const std::string& question, const std::string& why) {
    unanswered_.push_back(question);
    TeskLog(kTeskLogInfo, "%@ was not answered (%@): the set-up is cancelled", question, why);
    ShownAnswer cancelled{question, actionWord(AnswerAction::Cancel), {}, false, true, why};
    view_.setQuestionOpen(false);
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
    answerTimers_.push_back(answers::answerWhenWaiting(
        worker_, 0, kAnswerPollMs, [this, pending, fromTerminal](VazavevAduroroThreadObject& worker) {
            answers::applyAnswer(worker, *pending);
            view_.showAnswer(shown(*pending, fromTerminal));
            view_.setQuestionOpen(false);
        }));
}

void HeadlessSetup::act(AnswerAction action) {
    if (action == AnswerAction::Answer)
        return;
    if (action != AnswerAction::Back) {
        // The bar stands still while the worker winds down: the steps it takes to put things back are not the
        // set-up's.
        windingDown_ = true;
        timer_.StopTimer();
    }
    worker_->pauseThread();
    answers::signalWorker(*worker_, action == AnswerAction::Cancel ? answers::PageSignal::Cancel
                                    : action == AnswerAction::Back ? answers::PageSignal::Back
                                                                   : answers::PageSignal::Quit);
    worker_->resumeThreadAfterPause();
}

// What the page shows: the values of the question once answered (the file's, or what the worker holds,
// such as the generated network), passwords as dots.
ShownAnswer HeadlessSetup::shown(const ScriptedAnswer& answer, bool fromTerminal) const {
    ShownAnswer out{answer.question, actionWord(answer.action), {}, fromTerminal};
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

setuprun::RunOutcome HeadlessSetup::outcome() const {
    if (rootGone_) {
        setuprun::RunOutcome out;
        out.kind = setuprun::RunOutcome::Kind::RootGone;
        out.detail = rootPath_;
        return out;
    }
    if (!ended_) {
        setuprun::RunOutcome out;
        out.kind = setuprun::RunOutcome::Kind::Unfinished;
        out.logPath = logPath_;
        return out;
    }
    return recorder_.outcome(logPath_, loader_.get());
}

} // namespace headless
