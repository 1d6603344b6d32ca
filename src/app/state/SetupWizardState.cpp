/*
 * Drives a set-up page from the worker's notifications and carries the user's Back and Cancel to
 * the worker. configure() prepares the receiver and the bindings, run() makes the page the
 * receiver's delegate and exit() releases it. handleNotification() looks a notification up in a
 * routing table and then shows a page, changes a binding, records an error or moves the progress
 * bar. Pages share state through the wizard's global bindings and the session data. The worker is
 * paused while a prompt is open and is resumed once the prompt is answered.
 */
#include "app/state/SetupWizardState.h"

#include "app/details/DetailsSheet.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "app/progress/ProgressTimerWrapper.h"
#include "engine/UsageMetrics.h"
#include "hnap/object/ZekAddresses.h"
#include "platform/log/TeskLog.h"
#include "platform/network/SystemConfigConflictResolver.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/answers/PageProtocol.h"
#include "text/Utf8.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

namespace {

// How a worker notification is routed: the error it records, the worker value set first, the page of a
// question, and whether it starts the progress bar's range over.
struct Route {
    const char* name;
    int errorCode;         // 0: none recorded
    int invalidSSIDError;  // -1: not set; else the value of "InvalidSSIDError"
    const char* goToState; // a question's page (blocking); null for the others
    bool restartsRange;
};

// One row for each question with a fixed page. The wrong-name and wrong-password questions share a
// page and differ in the flag they set, 1 or 0. kHSCNeedDSLSettings has no row, because its page
// depends on a worker value.
constexpr Route kRoutes[] = {
    {kHSCNoAdaptersFound, kVAErrorNoAdapters, -1, kNoAdaptersFoundPageStateIdentifier, true},
    {kHSCWrongWirelessSSID, 2029, 1, kWrongSSIDOrPasswordPageStateIdentifier, true},
    {kHSCWrongWirelessPassword, 2043, 0, kWrongSSIDOrPasswordPageStateIdentifier, true},
    {kHSCWrongAdminPassword, kVAErrorWrongAdminPassword, -1, kWrongAdminPasswordPageStateIdentifier, true},
    {kHSCUpdateSettings, 2023, -1, kUpdateSettingsPageStateIdentifier, true},
    {kHSCNeedLANCable, 2031, -1, kLANCableInstructionsPageStateIdentifier, true},
    {kHSCNeedWANCable, 2030, -1, kWANCableInstructionsPageStateIdentifier, true},
    {kHSCNeedPPPoECreds, 0, -1, kPPPOECredentialsPageStateIdentifier, false},
    {kHSCMultipleHotspotSSIDsFound, 0, -1, kMultipleHotspotSSIDsFoundPageStateIdentifier, false},
    {kHSCAirportNeedsPower, 0, -1, kPowerOnAirportPageStateIdentifier, false},
    {kHSCGatewayConflict, 0, -1, kConflictingGatewaysPageStateIdentifier, true},
    {kHSCRebootModem, 0, -1, kRebootModemPageStateIdentifier, false},
    {kHSCEditGeneratedSettings, 0, -1, kEditGeneratedSettingsPageStateIdentifier, false},
    {kHSCOverwriteInstall, 0, -1, kChangeInstalledToolAssociationPageStateIdentifier, false},
};

// Notifications that are only logged.
struct LoggedNotification {
    const char* name;
    const char* line;
};

constexpr LoggedNotification kLogged[] = {
    {kHSCWiredAdapterFound, "Wired adapter(s) found"},
    {kHSCWiFiAdapterFound, "Wireless adapter found"},
    {kHSCWiFiOn, "Wireless adapter is on"},
    {kHSCWiFiOff, "Wireless adapter is off"},
    {kHSCInstallSucceeded, "Install succeeded"},
    {kHSCInstallFailed, "Install failed"},
};

} // namespace

SetupWizardState::~SetupWizardState() {
    // A page that goes away while attached must not be called again.
    detachFromReceiver();
}

std::vector<std::string> SetupWizardState::routedPages() {
    std::vector<std::string> pages = {kDSLRegionPageStateIdentifier, kDSLSettingsPageStateIdentifier,
                                      kSuccessPageStateIdentifier, kFailurePageStateIdentifier,
                                      kCancellingPageStateIdentifier};
    // Each row needs a non-null page, because a string is built from it here. The two DSL pages
    // are listed by hand above, and the page for a wrong name or password appears twice, once for
    // each of its rows.
    for (const Route& route : kRoutes)
        pages.push_back(route.goToState);
    return pages;
}

// Searches the table only, so kHSCNeedDSLSettings gives an empty string.
std::string SetupWizardState::questionPage(const std::string& question) {
    for (const Route& route : kRoutes)
        if (question == route.name)
            return route.goToState;
    return {};
}

std::shared_ptr<VazavevAduroroThreadObject> SetupWizardState::worker() {
    return VazavevAduroroThreadObject::globalObject();
}

std::shared_ptr<VazavevAduroroThreadObject> SetupWizardState::runningWorker() {
    // Held in one local pointer, so that the worker tested is the worker returned even if the
    // global one is replaced.
    std::shared_ptr<VazavevAduroroThreadObject> current = worker();
    return current && current->threadRunning() ? current : nullptr;
}

bool SetupWizardState::workerFlag(const std::string& key) {
    // Needs a current worker, since the pointer is used without a test; the same holds for
    // workerString().
    return worker()->boolThreadValueForKey(key);
}

std::string SetupWizardState::workerString(const std::string& key) {
    return worker()->stringThreadValueForKey(key);
}

bool SetupWizardState::resumeWorkerAfterNext() {
    std::shared_ptr<VazavevAduroroThreadObject> running = runningWorker();
    if (!running)
        return false;
    // The page is switched to its working look before the worker goes on, so that a question
    // arriving afterwards can switch Working off again in handleBlockingNotification().
    setGlobalBinding(BindingSwitch(true), "Working");
    setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
    running->resumeThreadAfterUserInput();
    scheduleUpdate();
    return true;
}

void SetupWizardState::configure() {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    receiver.setPassthoughEnabled(true);
    receiver.setMergeNotificationsBucket(true);
    // The receiver outlives the pages, so the names are registered by the first page configured
    // and later pages find the count above zero.
    if (receiver.registeredNotificationNamesCount() == 0)
        receiver.registerForNotificationNames(VazavevAduroroThreadObject::notificationNames());
    // Forgets the target of an earlier visit; otherwise nextStateIdentifier() would go on
    // returning it.
    setNextStateIdentifier(std::nullopt);
    initializeUI();
}

void SetupWizardState::prepareWithSessionData(wizard::WizardSessionData& /*session*/) {
    // From now on Back opens the prompt in handleControlHit(); a page that wants Back to act at
    // once calls setPromptForBack(false).
    promptForBack_ = true;
}

void SetupWizardState::initializeUI() {
    setValueForBinding(BindingSwitch(true), "CancelButtonEnabled");
    setGlobalBinding(BindingSwitch(false), "Working");
}

void SetupWizardState::run() {
    attachToReceiver();
}

void SetupWizardState::exit() {
    // handleBlockingNotification() sets this when a question is repeated. It is cleared on
    // leaving, so that a later visit does not start with the old notice.
    setValueForBinding(BindingSwitch(false), "ProblemStillNotFixed");
    detachFromReceiver();
}

void SetupWizardState::attachToReceiver() {
    NotificationReceiver::globalReceiver().setDelegate(this);
}

void SetupWizardState::detachFromReceiver() {
    NotificationReceiver& receiver = NotificationReceiver::globalReceiver();
    // Another page may have attached itself in the meantime; clearing the delegate without this
    // test would cut that page off from the worker.
    if (receiver.delegate() == this)
        receiver.setDelegate(nullptr);
}

void SetupWizardState::setGlobalBinding(const std::optional<std::string>& value, const std::string& name) {
    // A page whose table has no parent has no global bindings, and the value is dropped without a
    // log line.
    if (bindings() && bindings()->parent())
        bindings()->parent()->setValueForBinding(value, name);
}

std::optional<std::string> SetupWizardState::globalBinding(const std::string& name) const {
    if (bindings() && bindings()->parent())
        return bindings()->parent()->valueForBinding(name);
    return std::nullopt;
}

void SetupWizardState::setPersistentValue(const mac::Value& value, const std::string& key) {
    wizard::WizardSessionData* session = sessionData();
    std::shared_ptr<mac::ManagedObject> persistent = session ? session->persistentData() : nullptr;
    std::string error;
    // Without a session or its persistent object setValue() is not called, the error text stays
    // empty and the log says "no session".
    if (!persistent || !persistent->setValue(value, key, &error))
        TeskLog(kTeskLogError, "Cannot keep the session value %@: %@", key, error.empty() ? "no session" : error);
}

mac::Value SetupWizardState::persistentValueForKey(const std::string& key) {
    wizard::WizardSessionData* session = sessionData();
    return session ? session->valueForPersistentKey(key) : mac::Value();
}

void SetupWizardState::setVazavevAduroroErrorCode(int code) {
    setVazavevAduroroError(VazavevAduroroError::errorWithCode(code));
}

void SetupWizardState::setVazavevAduroroError(const std::shared_ptr<const VazavevAduroroError>& error) {
    // Stored as a shared_ptr to a const error. recordedVazavevAduroroError() asks for exactly this
    // type, so a pointer to a non-const error stored under the key would be read as no error.
    if (wizard::WizardSessionData* session = sessionData())
        session->sessionDictionary()[kFailurePageErrorSessionKey] = error;
}

std::shared_ptr<const VazavevAduroroError> SetupWizardState::recordedVazavevAduroroError() {
    wizard::WizardSessionData* session = sessionData();
    if (!session)
        return nullptr;
    const std::any value = session->valueForSessionDictionaryKey(kFailurePageErrorSessionKey);
    // The pointer form of any_cast returns null for an empty value or another type instead of
    // throwing, so an absent error needs no separate test.
    if (const auto* error = std::any_cast<std::shared_ptr<const VazavevAduroroError>>(&value))
        return *error;
    return nullptr;
}

void SetupWizardState::handleNotification(const mac::Notification& notification) {
    const std::string& name = notification.name;
    // Before the user has taken Next on the first page, a finish does not count as the end of a
    // run and falls through to the checks below.
    if ((name == kHSCThreadFinishedSuccessfully || name == kHSCThreadFinishedWithFailure) &&
        persistentFlag(kUserClickedNextOnFirstPageKey)) {
        handleEndOfRun(name);
        return;
    }

    ProgressTimerWrapper& progress = ProgressTimerWrapper::progressTimer();
    for (const Route& route : kRoutes) {
        if (name != route.name)
            continue;
        if (route.restartsRange)
            progress.resetRange();
        // Flag and error code are set before the page is shown, because the page reads the flag in
        // initializeUI() and the failure page may be shown instead. For kHSCWrongWirelessPassword
        // the flag becomes false, 2043 is recorded and the shared page opens as the password
        // question. Both are set even if handleBlockingNotification() then ignores the question.
        if (route.invalidSSIDError >= 0)
            worker()->setThreadObject(route.invalidSSIDError == 1, WorkerKey::kInvalidSSIDError);
        if (route.errorCode)
            setVazavevAduroroErrorCode(route.errorCode);
        handleBlockingNotification(name, route.goToState);
        return;
    }
    if (name == kHSCNeedDSLSettings) {
        // The first time the user is asked for the region; after that, the page with the settings
        // themselves is shown.
        const bool firstTime = worker()->boolThreadValueForKey(WorkerKey::kFirstTime);
        handleBlockingNotification(name, firstTime ? kDSLRegionPageStateIdentifier : kDSLSettingsPageStateIdentifier);
        return;
    }
    for (const LoggedNotification& logged : kLogged) {
        if (name == logged.name) {
            TeskLog(kTeskLogInfo, "%@", logged.line);
            return;
        }
    }
    if (name == kHSCInternetFound) {
        TeskLog(kTeskLogInfo, "Internet found");
        setGlobalBinding(BindingSwitch(true), "InternetDidezezed");
    } else if (name == kHSCInstallStarted) {
        TeskLog(kTeskLogInfo, "Install started");
        // These go into the page's own table, not the global one. initializeUI() enables Cancel
        // again when a page is set up afresh.
        setValueForBinding(BindingSwitch(false), "CancelButtonEnabled");
        setValueForBinding(BindingSwitch(false), "BackButtonEnabled");
        scheduleUpdate();
    } else if (name == kHSCIsMainstream) {
        setGlobalBinding(BindingSwitch(true), "IsMainstream");
    } else if (name == kHSCRunningFromCD) {
        setGlobalBinding(BindingSwitch(true), "IsRunningFromCD");
    } else if (name == kHSCErrorFound) {
        setVazavevAduroroError(worker()->lastError());
    } else if (name == kHSCProgressBar) {
        const answers::WorkerProgressRange range = answers::workerProgressRange(*worker());
        // Only the range changes here; the bar moves on the timer's ticks.
        progress.setRange(range.start, range.end, range.seconds, range.titleId);
    } else if (name == kHSCProgressBarStop) {
        progress.stop();
    } else {
        TeskLog(kTeskLogInfo, "won't handle Notification: %@", name);
    }
}

void SetupWizardState::handleEndOfRun(const std::string& name) {
    // Set before the outcome is known, so it holds for success and failure alike.
    setValueForBinding(BindingSwitch(true), "AllowUserToClose");
    std::shared_ptr<VazavevAduroroThreadObject> current = worker();
    const std::string adminPassword = current->stringThreadValueForKey(WorkerKey::kCurrentAdminPassword);
    setGlobalBinding(adminPassword, "AdminPassword");
    // The success page shows the new network's name beside the password.
    const std::shared_ptr<HSSettings> settings = current->settings();
    setGlobalBinding(settings ? settings->wirelessSSID().value_or(std::string()) : std::string(), "NetworkName");
    const std::string routerAddress = Zek::IPv4Address(current->hotspotIPAddress()).ToString();
    // The password and address are kept in the session as well as in the bindings; without a
    // session only the bindings have the password.
    if (wizard::WizardSessionData* session = sessionData()) {
        session->sessionDictionary()[kHSWizardStateAdminPasswordKey] = adminPassword;
        session->sessionDictionary()[kHSWizardStateRouterIPAddressKey] = routerAddress;
    }

    std::shared_ptr<const VazavevAduroroError> error = current->lastError();
    // A run that says it failed without saying why is still a failure: it is shown as the undefined
    // error rather than as a success.
    if (!error && name == kHSCThreadFinishedWithFailure) {
        error = VazavevAduroroError::errorWithCode(kVAErrorUndefined);
        setVazavevAduroroError(error);
    }
    // The worker's last error decides, not the notification's name: a run reported as successful
    // that still holds an error goes to the failure page.
    if (!error) {
        // Cleared on success only; after a failure the resolver keeps its record of resolved
        // conflicts.
        SystemConfigConflictResolver::globalResolver().clearResolvedConflicts();
        autoAdvanceToState(std::string(kSuccessPageStateIdentifier));
        return;
    }
    TeskLog(kTeskLogError, "%@", error->toString());
    RecordErrorMetric(kMetricsAppRouterSetup, text::utf8ToWide(std::to_string(error->code())));
    autoAdvanceToState(std::string(kFailurePageStateIdentifier));
}

void SetupWizardState::handleBlockingNotification(const std::string& /*name*/, const std::string& goToState) {
    // Until Next is taken on the first page a question does not change the page.
    if (!persistentFlag(kUserClickedNextOnFirstPageKey))
        return;
    // The worker is now waiting for the user, so the wizard stops showing work, whichever page
    // comes next.
    setGlobalBinding(BindingSwitch(false), "Working");
    if (goToState != stateIdentifier()) {
        autoAdvanceToState(goToState);
        return;
    }
    // The question came back while its own page is showing, for example a second wrong
    // administrator password. shouldEnterState() lets the page limit the repeats; when it says no,
    // the failure page shows the error recorded for the question, if there is one.
    if (!shouldEnterState()) {
        autoAdvanceToState(std::string(kFailurePageStateIdentifier));
        return;
    }
    // The page is entered again in place, without exit() or configure(). initializeUI() resets the
    // bindings first, the notice that the problem remains is set on top of them, and run() makes
    // the page the delegate again.
    initializeUI();
    setValueForBinding(BindingSwitch(true), "ProblemStillNotFixed");
    run();
    scheduleUpdate();
}

bool SetupWizardState::applicationShouldTerminate() {
    // Cleared before the prompt opens, because backCancelPromptFinished() reads it to tell Cancel
    // from Back.
    setGlobalBinding(BindingSwitch(false), "GoingBack");
    if (!worker()->threadRunning())
        return true;
    openBackCancelPrompt(kSetupCancelPromptFile);
    // Quitting is refused for now. Confirming the prompt leads to the cancelling page and does not
    // itself close the application.
    return false;
}

void SetupWizardState::openBackCancelPrompt(const char* promptFile) {
    // Detached before the pause, so that a notification cannot change the page underneath the open
    // prompt.
    detachFromReceiver();
    worker()->pauseThread();
    // The prompt must not keep the page alive; if the page has gone when the button is pressed,
    // the answer is dropped.
    std::weak_ptr<wizard::WizardState> weakSelf = weak_from_this();
    prompt_ = runEasyTeskSheet(promptFile, [weakSelf](const std::shared_ptr<ZinqElement>& button) {
        if (auto self = std::dynamic_pointer_cast<SetupWizardState>(weakSelf.lock()))
            self->backCancelPromptFinished(button);
    });
}

SetupWizardState::InterruptAnswer SetupWizardState::cancelOnInterrupt() {
    std::shared_ptr<VazavevAduroroThreadObject> current = worker();
    if (!current->threadRunning())
        return InterruptAnswer::NothingRuns;
    // Cleared even when a Back prompt is open, so that the "Ok" hit below is taken as Cancel and
    // not as Back.
    setGlobalBinding(BindingSwitch(false), "GoingBack");
    // The prompt open over the page (the worker paused) is answered with its Cancel button.
    const std::shared_ptr<wizard::EasyTeskSheet> prompt = prompt_.lock();
    const std::shared_ptr<ZinqElement> root = prompt && prompt->sheet() ? prompt->sheet()->rootElement() : nullptr;
    // Without an open prompt, or without an "Ok" element in it, the steps below do the whole job
    // themselves.
    if (const std::shared_ptr<ZinqElement> ok = root ? root->findElementWithId("Ok") : nullptr) {
        prompt->controlHit(ok);
        return InterruptAnswer::Cancelling;
    }
    detachFromReceiver();
    current->pauseThread();
    // Signalled while the worker is paused, so the signal is already in place when the worker goes
    // on. The resume therefore comes last.
    answers::signalWorker(*current, answers::PageSignal::Cancel);
    autoAdvanceToState(std::string(kCancellingPageStateIdentifier));
    current->resumeThreadAfterPause();
    return InterruptAnswer::Cancelling;
}

bool SetupWizardState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (!element)
        return HSWizardState::handleControlHit(element);
    const std::string knownButton = knownButtonOf(element);
    if (knownButton == "Cancel") {
        setGlobalBinding(BindingSwitch(false), "GoingBack");
        applicationShouldTerminate();
        return true;
    }
    if (knownButton == "Back") {
        setGlobalBinding(BindingSwitch(true), "GoingBack");
        // When the prompt is not armed, the hit goes on to the base class with GoingBack left
        // true.
        if (promptForBack_) {
            openBackCancelPrompt(kSetupBackPromptFile);
            return true;
        }
    }
    if (element->elementId() == "ShowCustomerSupport") {
        showCustomerSupportSheet(HSSettings::siblingSettings());
        return true;
    }
    if (element->elementId() == "ShowErrorDetails") {
        std::optional<std::string> code, description;
        // With no recorded error the sheet still opens, with neither code nor description. The
        // description also needs a loader of the ::ResourceLoader type; without it the code is
        // shown alone.
        if (std::shared_ptr<const VazavevAduroroError> error = recordedVazavevAduroroError()) {
            code = std::to_string(error->code());
            if (auto loader = std::dynamic_pointer_cast<::ResourceLoader>(resourceLoader()))
                description = error->localizedDescription(*loader);
        }
        DetailsSheet::showDetailsSheetForState(std::static_pointer_cast<SetupWizardState>(shared_from_this()), {}, code,
                                               description);
        return true;
    }
    return HSWizardState::handleControlHit(element);
}

void SetupWizardState::showCustomerSupportSheet(const std::shared_ptr<HSSettings>& settings) {
    // Without settings a default-constructed HSSettings stands for "no model", as the base class
    // takes a reference.
    HSWizardState::showCustomerSupportSheet(settings ? *settings : HSSettings(), {});
}

void SetupWizardState::backCancelPromptFinished(const std::shared_ptr<ZinqElement>& button) {
    prompt_.reset();
    std::shared_ptr<VazavevAduroroThreadObject> current = worker();
    if (button && button->elementId() == "Ok") {
        // Both prompts end here with the same "Ok" id, so only GoingBack, set when the prompt was
        // opened, tells them apart. A missing binding counts as Cancel.
        const bool goingBack = valueForBinding("GoingBack") == BindingSwitch(true);
        answers::signalWorker(*current, goingBack ? answers::PageSignal::Back : answers::PageSignal::Cancel);
        autoAdvanceToState(std::string(kCancellingPageStateIdentifier));
    } else {
        // Another button, or none, means that the user stays: the page becomes the delegate again
        // before the worker resumes, so that it receives what the worker sends next.
        attachToReceiver();
    }
    // Needed after either answer, since openBackCancelPrompt() paused the worker; without it the
    // run would stay paused.
    current->resumeThreadAfterPause();
}
