#pragma once
// The headless page harness: plays the set-up wizard's pages for a worker run, on the real
// notification receiver and the main loop of the test's thread.
//
// run() does what the connecting page does (receiver: passthrough and merging on, the worker's names
// registered, the harness as delegate; the worker's expected router type, LCID and resource loader
// set, then startThread; doNotRetryIndefinitely when "HSCThreadStarted" arrives) and turns the main
// loop until the thread body has ended. Every notification is recorded with the virtual time since
// the start and, for "HSCProgressBar", the progress range the worker stored.
//
// Questions (the notifications the worker waits on) are answered from the script, in order. An answer
// is given as a page gives it: once the worker waits ("WaitForUserInput" set), the answer's keys are
// written into the worker's thread dictionary (or its setters called) and resumeThreadAfterUserInput
// follows. Cancel, Back and quit go through the prompt the way the wizard does: the worker is paused
// and the delegate cleared while the prompt is open (notifications are held), then the signal, the
// resume and the delegate back (the held notifications are delivered). A question with no scripted
// answer, or one other than the next answer names, is recorded in unexpectedQuestions() and answered
// with Cancel so the run ends.
//
// Use in virtual time (mac::ScopedClockMode): the worker's sleeps move time, the harness's answers
// follow on main-loop timers.

#include "mac/Value.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProgressRange {
    int start = 0;
    int end = 0;
    int seconds = 0;
    int titleId = 0;
    bool operator==(const ProgressRange&) const = default;
};

struct RecordedNotification {
    std::string name;
    std::uint64_t atMs = 0; // virtual time since run() started
    std::optional<ProgressRange> progress;
};

// How a page ends its answer. For a prompt opened with actOn, Answer means the user declined it.
enum class PageAction { Answer, Cancel, Back, Quit };

struct PageAnswer {
    std::string question; // the notification this answers
    PageAction action = PageAction::Answer;
    // Written with setThreadObject before the resume (a std::string, bool, mac::Value ...).
    std::map<std::string, std::any> values;
    // Anything else the page does before the resume (setters of the worker).
    std::function<void(VazavevAduroroThreadObject&)> apply;
    // The values as an answers file gives them (name, value), in its order: what a user types on the pages.
    std::vector<std::pair<std::string, std::string>> written = {};

    // The usual answers.
    static PageAnswer any(std::string question); // "look again", "cable plugged in", "try again"
    static PageAnswer adminPassword(std::string password);
    static PageAnswer wirelessCredentials(std::string question, std::string ssid, std::string password);
    static PageAnswer networkChoice(std::string ssid);
    static PageAnswer pppoeCredentials(std::string user, std::string password, bool skip = false);
    static PageAnswer overwriteInstall(bool overwrite);
    static PageAnswer cancel(std::string question);
    static PageAnswer back(std::string question);
    static PageAnswer quit(std::string question);
};

// The notifications the worker waits on after posting.
bool IsWorkerQuestion(const std::string& name);

class SetupPageHarness : public NotificationReceiverDelegate {
public:
    explicit SetupPageHarness(std::shared_ptr<VazavevAduroroThreadObject> worker);
    ~SetupPageHarness() override;
    SetupPageHarness(const SetupPageHarness&) = delete;
    SetupPageHarness& operator=(const SetupPageHarness&) = delete;

    void setScript(std::vector<PageAnswer> answers) { script_ = std::move(answers); }
    // Cancel, Back or quit through the prompt when the notification arrives for the given time (1 for
    // the first), as the user pressing the button while the page shows.
    void actOn(std::string notification, int occurrence, PageAction action);
    // How long a prompt or a page takes to answer, in virtual time (default 1 s).
    void setAnswerDelayMs(std::uint64_t ms) { answerDelayMs_ = ms; }

    void setExpectedRouterType(RouterType type) { routerType_ = type; }
    void setLCID(int lcid) { lcid_ = lcid; }
    void setResourceLoader(std::shared_ptr<ResourceLoader> loader) { loader_ = std::move(loader); }

    // Starts the worker and runs the main loop until its thread body ends; false when that has not
    // happened within realTimeoutMs of real time (the worker is then left running). The limit only
    // catches a run that never ends: a run's Wi-Fi steps launch the stand-in tool once per helper
    // call, a hundred times and more in a run that waits out a join, which takes minutes on a loaded
    // machine.
    bool run(std::uint64_t realTimeoutMs = 600000);

    const std::vector<RecordedNotification>& notifications() const { return recorded_; }
    std::vector<std::string> names() const;
    std::vector<ProgressRange> progressRanges() const;
    std::size_t count(const std::string& name) const;
    const std::vector<std::string>& unexpectedQuestions() const { return unexpected_; }
    // The script's answers not used.
    std::size_t unusedAnswers() const { return script_.size() - nextAnswer_; }
    VazavevAduroroThreadObject& worker() { return *worker_; }

    void handleNotification(const mac::Notification& notification) override;

private:
    void answerWhenWaiting(PageAnswer answer);
    void openPrompt(PageAction action);

    std::shared_ptr<VazavevAduroroThreadObject> worker_;
    std::vector<PageAnswer> script_;
    std::size_t nextAnswer_ = 0;
    struct Trigger {
        std::string name;
        int occurrence;
        PageAction action;
    };
    std::vector<Trigger> triggers_;
    std::map<std::string, int> seen_;
    std::vector<RecordedNotification> recorded_;
    std::vector<std::string> unexpected_;
    std::uint64_t startMs_ = 0;
    std::uint64_t answerDelayMs_ = 1000;
    RouterType routerType_ = RouterType::Router;
    int lcid_ = 1033;
    std::shared_ptr<ResourceLoader> loader_;
    std::vector<mac::TimerId> answerTimers_; // cancelled when the run ends
    bool ended_ = false;
};

} // namespace testsupport
