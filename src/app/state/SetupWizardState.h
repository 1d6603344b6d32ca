#pragma once
// The base of every set-up page: it connects the page on screen to the set-up worker. While a page
// runs it is the delegate of the one notification receiver, and handleNotification turns each worker
// notification into a page change, a binding, a recorded error or a progress-bar change; the two
// finish notifications (after the user started the run) lead to the success or the failure page. It
// asks the user to confirm Cancel and Back while the worker is paused, opens the error-details sheet
// and keeps the session values the pages share. It handles the customer-support link of any page
// ("ShowCustomerSupport": the sheet for the set-up key's model). Main thread only.
//
// The worker is always the current global one (VazavevAduroroThreadObject::globalObject()), which the pages
// reach through worker() and runningWorker() only; the page reads its values through the thread dictionary
// (workerFlag, workerString) and answers through its setters and signals, only while its thread runs.

#include "appshell/HSBindings.h"
#include "appshell/HSWizardState.h"
#include "mac/Value.h"
#include "services/VazavevAduroroError.h"
#include "setup/worker/NotificationReceiver.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class HSSettings;
class VazavevAduroroThreadObject;

// The session values the set-up pages share.
inline constexpr const char* kUserClickedNextOnFirstPageKey = "userclickednextonfirstpage";
inline constexpr const char* kHaveStartedVazavevAduroroThreadKey = "haveStartedVazavevAduroroThread";
inline constexpr const char* kFailurePageErrorSessionKey = "FailurePage_ErrorSessionKey";
inline constexpr const char* kHSWizardStateAdminPasswordKey = "HSWizardStateAdminPassword";
inline constexpr const char* kHSWizardStateRouterIPAddressKey = "HSWizardStateRouterIPAddress";
inline constexpr const char* kSetupVazavevAduroroedWiredKey = "SetupVazavevAduroroedWired";

// The prompts over a page while the worker is paused.
inline constexpr const char* kSetupCancelPromptFile = "SetupCancelPrompt.zinq";
inline constexpr const char* kSetupBackPromptFile = "SetupBackPrompt.zinq";

class SetupWizardState : public HSWizardState, public NotificationReceiverDelegate {
public:
    using HSWizardState::HSWizardState;
    ~SetupWizardState() override;

    // Page interface.
    void configure() override;
    // Arms the Back prompt; the framework's preparation has nothing to add.
    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void run() override;
    void exit() override;
    // The quit check: asks through the Cancel prompt while the worker's chain runs.
    bool applicationShouldTerminate() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;

    // The page's own bindings reset for a (re)entry: Cancel enabled, the wizard not working.
    virtual void initializeUI();
    // Whether the page may be shown (again); pages that limit how often they are shown say no.
    virtual bool shouldEnterState() { return true; }

    // The worker's notifications (NotificationReceiverDelegate).
    void handleNotification(const mac::Notification& notification) override;
    // A question the worker waits on: the page that asks it is shown (or this one, again).
    void handleBlockingNotification(const std::string& name, const std::string& goToState);
    // The Cancel or Back prompt closed with this button.
    void backCancelPromptFinished(const std::shared_ptr<ZinqElement>& button);

    // What Ctrl-C (SIGINT, SIGTERM) did while this page showed.
    enum class InterruptAnswer { Cancelling, AlreadyCancelling, NothingRuns };
    // Ctrl-C: with the worker's chain running, Cancel as if confirmed in its prompt (an open Cancel or Back
    // prompt is answered with its Cancel button): the worker puts the router back while the cancelling page
    // shows. Without a running chain nothing is done here.
    virtual InterruptAnswer cancelOnInterrupt();

    void setPromptForBack(bool prompt) { promptForBack_ = prompt; }
    bool promptForBack() const { return promptForBack_; }

    // The session's persistent data (never undone by Back); null when there is no session or no such key.
    void setPersistentValue(const mac::Value& value, const std::string& key);
    mac::Value persistentValueForKey(const std::string& key);
    bool persistentFlag(const std::string& key) { return persistentValueForKey(key).asBool(); }

    // The error the failure page and the details sheet show.
    void setVazavevAduroroErrorCode(int code);
    void setVazavevAduroroError(const std::shared_ptr<const VazavevAduroroError>& error);
    std::shared_ptr<const VazavevAduroroError> recordedVazavevAduroroError();

    // The wizard's global bindings (the parent of the page's own table).
    void setGlobalBinding(const std::optional<std::string>& value, const std::string& name);
    std::optional<std::string> globalBinding(const std::string& name) const;

    // The customer-support sheet for the settings' model (none: no model), without a callback.
    using HSWizardState::showCustomerSupportSheet;
    void showCustomerSupportSheet(const std::shared_ptr<HSSettings>& settings);

    // The worker of the current run.
    static std::shared_ptr<VazavevAduroroThreadObject> worker();
    // That worker while its thread runs; none otherwise (an answer then has nobody to go to).
    static std::shared_ptr<VazavevAduroroThreadObject> runningWorker();
    // The current run's worker value read as a switch (false when absent) or as text (empty when absent).
    static bool workerFlag(const std::string& key);
    static std::string workerString(const std::string& key);
    // Next taken on a page whose answer the worker already holds (or that asks it to try again): the page shows
    // work with Next off and the running worker goes on. False without a running worker: nobody waits, so the
    // page does not start showing work.
    bool resumeWorkerAfterNext();
    // The state identifier of the page that asks one of the worker's questions; empty for any other
    // notification.
    static std::string questionPage(const std::string& question);
    // Every page the routing names: the questions' pages, the end of a run's and the cancelling page.
    static std::vector<std::string> routedPages();

protected:
    // The run ended after the first page's Next: the success or the failure page.
    void handleEndOfRun(const std::string& name);
    // Detaches the page, pauses the worker and opens the prompt.
    void openBackCancelPrompt(const char* promptFile);
    void attachToReceiver();
    void detachFromReceiver();

private:
    bool promptForBack_ = false;
    std::weak_ptr<wizard::EasyTeskSheet> prompt_; // the Cancel or Back prompt while it is open
};
