/*
 * Gives the application's pages their common behaviour: confirming a quit, advancing, reading
 * settings and bindings, and handling shared controls. The host may be absent, so each use of it
 * checks first. The longest path is the advanced-settings warning: a hit shows a sheet, Ok starts
 * a thread that opens the admin page, the thread's end closes the sheet, and the close
 * notification clears up. The sheet, its observer and the thread are kept as members that show how
 * far this has come.
 */
#include "appshell/HSWizardState.h"

#include "appshell/HSResourceLoader.h"
#include "engine/LaunchHotspotAdminPageThread.h"
#include "engine/UsageMetrics.h"
#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/MainLoop.h"
#include "mac/Workspace.h"
#include "platform/setup/HSSettings.h"
#include "services/ProductIdentity.h"
#include "services/RedirectURLs.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

namespace {

constexpr unsigned kOkButtonString = 1;
constexpr unsigned kCancelButtonString = 2;
// Uses of the advanced-settings action.
constexpr std::int32_t kAdvancedSettingsMetric = 19;

std::optional<std::string> sessionString(wizard::WizardSessionData* session, const std::string& key) {
    if (!session)
        return std::nullopt;
    const std::any value = session->valueForSessionDictionaryKey(key);
    // The pointer form of any_cast gives null for an empty value or another type, where the
    // reference form would throw.
    if (const auto* text = std::any_cast<std::string>(&value))
        return *text;
    return std::nullopt;
}

// "/Applications/Setup.app" gives "/Applications"; "/Setup.app" and a path without a slash both
// give "/".
std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string knownButtonOf(const std::shared_ptr<ZinqElement>& element) {
    return element ? element->stringPropertyWithName("KnownButton") : std::string();
}

// True lets the application quit. The user is asked only when the page cannot quit gracefully and
// has both a text and a host; if either is missing, quitting goes ahead.
bool HSWizardState::applicationShouldTerminate() {
    if (canQuitGracefully())
        return true;
    const auto texts = cancelConfirmationTitleAndMessage();
    auto wizardHost = host();
    if (!texts || !wizardHost)
        return true;
    auto loader = resourceLoader();
    auto text = [&](unsigned id) {
        return loader ? loader->localizedStringForID(id).value_or(std::string()) : std::string();
    };
    // Ok comes first because the shell's alert returns true for the first button, and true here
    // means quit. Without a loader the button titles are empty.
    return wizardHost->runConfirmationAlert(texts->first, texts->second, text(kOkButtonString),
                                            text(kCancelButtonString));
}

void HSWizardState::setBindingsWithDictionary(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
        setValueForBinding(value, name);
}

void HSWizardState::scheduleUpdate() {
    if (auto window = teskWizard())
        window->scheduleUpdate();
}

std::optional<std::string> HSWizardState::valueForSetting(const std::string& name) {
    // valueForSetting() is reached through the application's own loader class, so a loader of
    // another kind yields no value.
    auto loader = std::dynamic_pointer_cast<HSResourceLoader>(resourceLoader());
    return loader ? loader->valueForSetting(name) : std::nullopt;
}

void HSWizardState::manualAdvanceState() {
    auto wizardHost = host();
    // Without a host, or with the action button hidden or disabled, the request is dropped.
    if (wizardHost && wizardHost->actionButtonProperty("Visible") && !wizardHost->actionButtonProperty("Disabled"))
        WizardState::manualAdvanceState();
}

void HSWizardState::autoAdvanceToState(const std::optional<std::string>& identifier) {
    // The target is set before advancing; the other way round, the page would advance by whatever
    // target it had before.
    setNextStateIdentifier(identifier);
    autoAdvanceState();
}

std::optional<std::string> HSWizardState::nextStateIdentifier() {
    // An identifier set on the page wins; with none, the base class decides.
    return nextStateId_ ? nextStateId_ : WizardState::nextStateIdentifier();
}

std::optional<std::string> HSWizardState::valueForBinding(const std::string& name) const {
    return bindings() ? bindings()->valueForBinding(name) : std::nullopt;
}

wizard::WizardSessionData* HSWizardState::sessionData() {
    auto wizardHost = host();
    return wizardHost ? wizardHost->sessionData() : nullptr;
}

std::shared_ptr<wizard::EasyTeskSheet> HSWizardState::runEasyTeskSheet(const std::string& markupFile,
                                                                       SheetCallback callback) {
    auto wizardHost = host();
    return wizardHost ? wizardHost->runEasyTeskSheet(markupFile, *this, std::move(callback)) : nullptr;
}

std::shared_ptr<wizard::EasyTeskSheet> HSWizardState::showCustomerSupportSheet(const HSSettings& settings,
                                                                               SheetCallback callback) {
    // The address depends on the model, so it is bound before the sheet runs and is there when the
    // sheet is first drawn.
    setValueForBinding(GetSupportURL(settings.modelName()), "CustomerSupportUrl");
    return runEasyTeskSheet("CustomerSupport.zinq", std::move(callback));
}

void HSWizardState::copyBindingToPasteBoard(const std::string& name) {
    // The page's table falls back to the wizard's global one through its parent.
    if (const auto value = valueForBinding(name))
        CopyStringToPasteboard(*value);
}

bool HSWizardState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    // The page's own identifiers come first; what they leave unhandled goes to the base class.
    if (element && handleControlHitWithId(element->elementId()))
        return true;
    return WizardState::handleControlHit(element);
}

bool HSWizardState::handleControlHitWithId(const std::string& elementId) {
    if (elementId == "ChangeAdvancedSettings") {
        advancedSettingsWarningPopup();
        return true;
    }
    // Without a guide this returns false, so the hit goes on to the base class.
    if (elementId == "OpenUserGuide")
        return openUserGuide();
    if (elementId == "CopyPassword") {
        copyBindingToPasteBoard("AdminPassword");
        return true;
    }
    // "Ok" and "Cancel" are taken here only while the warning sheet exists; at other times they
    // are left to the base class.
    if (warningSheet_)
        return advancedSettingsWarningPopupHandleControlHit(elementId);
    return false;
}

void HSWizardState::advancedSettingsWarningPopup() {
    const auto wizardHost = host();
    // A second hit while the sheet is up does nothing, so there is one sheet and one observer at a
    // time.
    if (!wizardHost || warningSheet_)
        return;
    warningSheet_ = wizardHost->makeAdvancedSettingsWarningSheet();
    if (!warningSheet_)
        return;
    // The observer holds the page weakly: it does not keep the page alive, and a notification
    // after the page is gone finds nothing to call.
    std::weak_ptr<WizardState> self = weak_from_this();
    warningObserver_ = mac::NotificationCenter::defaultCenter().addObserver(
        wizard::kTeskSheetDidCloseWithKnownButtonNotification, [self](const mac::Notification& note) {
            const auto page = std::static_pointer_cast<HSWizardState>(self.lock());
            const auto* const* sheet = std::any_cast<wizard::TeskSheet*>(&note.object);
            // Other sheets can post the same notification, so the sender is compared with this
            // page's own sheet.
            if (page && sheet && *sheet == page->warningSheet_.get())
                page->advancedSettingsWarningPopupFinished();
        });
    warningSheet_->rootElement()->setValueForBinding("false", "Working");
    warningSheet_->show();
}

// Expects the warning sheet to exist, as handleControlHitWithId() has checked. Ok leaves the sheet
// open, marked as working, until the thread reports back; Cancel closes it at once, even while the
// thread runs.
bool HSWizardState::advancedSettingsWarningPopupHandleControlHit(const std::string& elementId) {
    if (elementId == "Ok") {
        // A second Ok while the page opens is the same request.
        if (adminPageThread_)
            return true;
        warningSheet_->rootElement()->setValueForBinding("true", "Working");
        warningSheet_->scheduleUpdate();
        // The updater knows no router: its thread gets neither password nor address and opens nothing.
        const bool setupBuild = CurrentApplicationBuild() == ApplicationBuild::Setup;
        if (setupBuild)
            IncrementMetricCount(kMetricsAppRouterSetup, kAdvancedSettingsMetric);
        auto thread = std::make_shared<LaunchHotspotAdminPageThread>(
            setupBuild ? sessionString(sessionData(), "HSWizardStateAdminPassword") : std::nullopt,
            setupBuild ? sessionString(sessionData(), "HSWizardStateRouterIPAddress") : std::nullopt);
        // Stored before the start because the finish callback clears the member. Storing it
        // afterwards could leave a finished thread there, and the next Ok would be ignored as a
        // repeat.
        adminPageThread_ = thread;
        thread->startWithDelegate(std::static_pointer_cast<HSWizardState>(shared_from_this()),
                                  &HSWizardState::launchHotspotAdminPageFinished);
        return true;
    }
    if (elementId == "Cancel") {
        warningSheet_->forceKnownButtonHit("Cancel");
        return true;
    }
    return false;
}

void HSWizardState::launchHotspotAdminPageFinished(BackgroundThread*) {
    // Cleared first, so the clean-up set off by closing the sheet below finds no thread to
    // abandon. If the sheet has already gone, there is nothing left to close.
    adminPageThread_.reset();
    if (!warningSheet_)
        return;
    warningSheet_->rootElement()->setValueForBinding("false", "Working");
    warningSheet_->forceKnownButtonHit("Ok");
}

void HSWizardState::advancedSettingsWarningPopupFinished() {
    mac::NotificationCenter::defaultCenter().removeObserver(warningObserver_);
    warningObserver_ = 0;
    // A thread is still here only if the sheet closed before it finished, as with Cancel; it is
    // then abandoned, not waited for.
    if (adminPageThread_)
        adminPageThread_->abandonThread();
    adminPageThread_.reset();
    // The sheet is still finishing its close when it says so: it goes after the current event.
    if (warningSheet_)
        mac::MainLoop::deferRelease(std::move(warningSheet_));
    // Makes sure the member is null whatever the move left behind; advancedSettingsWarningPopup()
    // opens no new sheet while it is set.
    warningSheet_.reset();
}

std::string HSWizardState::userGuidePath() {
    const auto bundle = mac::Bundle::main();
    const std::string beside = parentFolder(bundle ? bundle->bundlePath() : std::string("/"));
    // For "/Applications/Setup.app" the guide is "/Applications/Documentation/User Guide.pdf". A
    // parent of "/" is replaced by an empty string, so the path does not begin with two slashes.
    return (beside == "/" ? std::string() : beside) + "/Documentation/User Guide.pdf";
}

bool HSWizardState::userGuideExists() {
    return mac::FileManager::fileExistsAtPath(userGuidePath());
}

bool HSWizardState::openUserGuide() {
    return userGuideExists() && mac::Workspace::openFile(userGuidePath());
}
