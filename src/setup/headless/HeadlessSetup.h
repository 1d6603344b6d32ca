#pragma once
// The headless Setup: a whole set-up run of the real worker on the main loop, with the terminal in
// place of the wizard's pages. It does what the connecting page does (the notification receiver with
// passthrough and merging, the worker's names registered, the progress timer with the worker's pause
// hook, doNotRetryIndefinitely at "HSCThreadStarted"), answers each of the worker's questions with the
// first line of the answers file that names it and is not used yet (a question no line answers is asked
// on the terminal when there is one, else cancelled, as it is when the terminal's input has ended), presses the
// file's buttons, and shows progress, questions and the outcome through a TerminalView; when the set-up went
// through, the lines never used are listed before the outcome, as a warning.
//
// Cancel, Back and quit act as the wizard's buttons do: the worker is paused, signalled and resumed.
// interrupt() is Ctrl-C: the first one cancels (the worker restores the router), a later one says the cancel is
// still under way, as the wizard's does (the worker's restore is not cut short: the outcome tells it).
// Main thread only; the clock seam's mode is the caller's (real, scaled or virtual time).

#include "engine/ProgressTimer.h"
#include "services/ResourceLoader.h"
#include "setup/headless/AnswersScript.h"
#include "setup/headless/TerminalView.h"
#include "setup/run/RunRecorder.h"
#include "setup/worker/NotificationReceiver.h"

#include "mac/MainLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VazavevAduroroThreadObject;

namespace headless {

// The values a question's page shows when it opens (what the worker holds for each of the question's
// fields), in the question's order: key, value.
using ProposedValues = std::vector<std::pair<std::string, std::string>>;

// Asks a question the answers file does not answer.
class QuestionAsker {
public:
    virtual ~QuestionAsker() = default;
    // Main thread. Calls done on the main thread once answered (an answer, or a cancel), or once the input
    // has ended with the question unanswered (inputEnded).
    virtual void ask(const std::string& question, const ProposedValues& proposed,
                     std::function<void(ScriptedAnswer, bool inputEnded)> done) = 0;
    // Main thread, Ctrl-C: a question still asked is closed (done is not called for it), its prompt's line
    // ended so that what is said next starts a line of its own.
    virtual void interrupt() {}
};

class HeadlessSetup : public NotificationReceiverDelegate, public ProgressTimerResourceLoader {
public:
    HeadlessSetup(std::shared_ptr<VazavevAduroroThreadObject> worker, std::shared_ptr<ResourceLoader> loader,
                  TerminalView& view);
    ~HeadlessSetup() override;
    HeadlessSetup(const HeadlessSetup&) = delete;
    HeadlessSetup& operator=(const HeadlessSetup&) = delete;

    // The answers and button presses of an answers file.
    void setScript(const AnswersScript& script) {
        answers_ = script.answers;
        presses_ = script.presses;
        answerLines_ = script.answerLines;
        pressLines_ = script.pressLines;
        answerUsed_.assign(answers_.size(), false);
        pressUsed_.assign(presses_.size(), false);
    }
    // None (the default): an unanswered question is cancelled.
    void setAsker(std::shared_ptr<QuestionAsker> asker) { asker_ = std::move(asker); }
    void setLogPath(std::string hostPath) { logPath_ = std::move(hostPath); }
    // The outcome of a set-up shows the new network's password (else only where it was saved).
    void setShowPassword(bool show) { recorder_.setShowPassword(show); }
    // Called after each notification has been handled (for callers that follow the run).
    void setObserver(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

    // Starts the worker and runs the main loop until its thread body has ended; shows the outcome.
    setuprun::RunOutcome run();
    // Ctrl-C: the first cancels the run, a later one says it is still cancelling.
    void interrupt();

    // The questions nobody answered (cancelled for want of an answer).
    const std::vector<std::string>& unansweredQuestions() const { return unanswered_; }
    // The answers file's answers not used.
    std::size_t unusedAnswers() const;
    // The lines of the file never used, as the warning names them (answers, then presses).
    std::vector<std::string> unusedLines() const;

    void handleNotification(const mac::Notification& notification) override;
    std::string localizedStringForID(std::int32_t stringId) override;

private:
    void onQuestion(const std::string& question);
    // Nothing answers the question (why: "no terminal", "standard input ended"): the run is cancelled.
    void leaveUnanswered(const std::string& question, const std::string& why);
    void give(ScriptedAnswer answer, bool fromTerminal);
    void act(AnswerAction action);
    ShownAnswer shown(const ScriptedAnswer& answer, bool fromTerminal) const;
    setuprun::RunOutcome outcome() const;
    void watchRoot();

    std::shared_ptr<VazavevAduroroThreadObject> worker_;
    std::shared_ptr<ResourceLoader> loader_;
    TerminalView& view_;
    ProgressTimer timer_;
    std::vector<ScriptedAnswer> answers_;
    std::vector<bool> answerUsed_;
    std::vector<int> answerLines_;
    std::vector<ScriptedPress> presses_;
    std::vector<bool> pressUsed_;
    std::vector<int> pressLines_;
    std::map<std::string, int> seen_; // notifications so far, for the presses
    std::shared_ptr<QuestionAsker> asker_;
    std::string logPath_;
    std::function<void(const std::string&)> observer_;
    std::vector<std::string> unanswered_;
    std::vector<mac::TimerId> answerTimers_;
    mac::TimerId rootTimer_ = 0;
    std::string rootPath_;
    bool rootGone_ = false;
    int questionSerial_ = 0; // a late terminal answer to an earlier question is dropped
    int interrupts_ = 0;
    bool resetAhead_ = false;  // what the first Ctrl-C said of the router
    bool inputEnded_ = false;  // the terminal's input has ended: nothing more is asked there
    bool windingDown_ = false; // cancelled or quit: the bar is not moved again
    bool ended_ = false;
    setuprun::RunRecorder recorder_; // how the run ended
};

} // namespace headless
