/*
 * Closes the set-up and starts the installed tool if its serial number equals that of the sibling
 * settings. Passing over the page, Cancel and quitting all go through launchToolOnce, which works
 * on the shared launchTool_ and toolLaunched_. prepareWithSessionData must run first, as it resets
 * both. launchTool saves preferences for the tool before it starts it. Apart from that,
 * sendOmbRequests passes on an e-mail address if the user ticked the box for it.
 */
#include "app/pages/SuccessPageState.h"

#include "app/pages/EndPageSupport.h"
#include "engine/UsageMetrics.h"
#include "mac/Bundle.h"
#include "mac/appkit/Window.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/ApplicationLaunch.h"
#include "services/EmailValidator.h"
#include "services/HSStoredPreferences.h"
#include "services/OmbHelpers.h"
#include "services/ProductIdentity.h"
#include "setup/worker/MountedDriveHelper.h"
#include "setup/worker/MountedDriveInfo.h"
#include "wizard/hosts/TeskWizard.h"
#include "zinq/element/ZinqElement.h"

#include <exception>

namespace {

constexpr const char* kToolName = "Lantrove";

} // namespace

// Missing settings or a missing serial number on either side count as no match, so two absent
// numbers are not taken as equal. The checks also come before the optionals are dereferenced.
bool SuccessPageState::serialNumbersMatch() {
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    std::shared_ptr<HSSettings> installed = HSSettings::installedToolSettings();
    return sibling && installed && sibling->serialNumber() && installed->serialNumber() &&
           *sibling->serialNumber() == *installed->serialNumber();
}

void SuccessPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    BeginMetricsPhase(kMetricsAppRouterSetup, kMetricsPhaseComplete);
    // Cleared for each preparation, so a page prepared again may start the tool again.
    toolLaunched_ = false;
    launchTool_ = serialNumbersMatch();
    setValueForBinding(BindingSwitch(launchTool_), "HotspotToolInstalled");
    initializeUI();
    // Names no following page, so the autoAdvanceState of Cancel ends the wizard.
    setNextStateIdentifier(std::nullopt);
}

void SuccessPageState::initializeUI() {
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    setValueForBinding(BindingSwitch(userGuideExists()), "UserGuideExists");
    endpages::showOnlyCloseButton(*this, false);
    setValueForBinding(BindingSwitch(sibling && sibling->isAlreadySetUp()), "IsAlreadySetUp");
}

bool SuccessPageState::shouldAdvanceImmediately() {
    // Compared afresh instead of relying on the result from the preparation; this value also
    // governs a later Cancel or quit.
    launchTool_ = serialNumbersMatch();
    const bool internet = valueForBinding("InternetDidezezed") == BindingSwitch(true);
    if (launchTool_ && internet) {
        launchToolOnce();
        // Once the tool has started, the page is passed over. After a failed start it stays up,
        // and Cancel or quitting tries again.
        if (toolLaunched_)
            return true;
        TeskLog(kTeskLogWarning, "Failed to launch tool for unexpected reasons");
    } else {
        // A mismatch is named first: with neither a match nor internet, the log says "SN
        // mismatch".
        TeskLog(kTeskLogWarning, "Can't launch tool due to %@", launchTool_ ? "no internet" : "SN mismatch");
    }
    // Reached only when the page stays up, where the user needs Cancel to leave it.
    setValueForBinding(BindingSwitch(true), "CancelButtonEnabled");
    return false;
}

// The page ends the application whichever way it is left (Cancel, passing over it, quitting), and each
// way would hand over to the tool again: it is started at most once.
void SuccessPageState::launchToolOnce() {
    // Keeps the result of the start, not the attempt: a failure leaves toolLaunched_ false and the
    // next way out tries again, a success makes later calls do nothing.
    if (launchTool_ && !toolLaunched_)
        toolLaunched_ = launchTool(true);
}

bool SuccessPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (knownButtonOf(element) == "Cancel") {
        // The internet connection matters only for passing over the page; here matching serial
        // numbers are enough to start the tool.
        launchToolOnce();
        autoAdvanceState();
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}

bool SuccessPageState::applicationShouldTerminate() {
    // Covers quitting without Cancel; if the tool has already been started, this does nothing.
    launchToolOnce();
    return SetupWizardState::applicationShouldTerminate();
}

// Turns any std::exception into false, so callers see it as a failed start. The preferences are
// written inside the same try block, so an exception there also means the tool is not started.
bool SuccessPageState::launchTool(bool firstLaunch) {
    try {
        if (firstLaunch) {
            // All of this is saved before LaunchInstalledTool, so that the tool can find it when
            // it starts.
            std::shared_ptr<HSStoredPreferences> preferences = HSStoredPreferences::storedPreferences();
            preferences->setValue(mac::Value(true), "ShowWelcomePopupOnToolLaunch");
            const std::shared_ptr<mac::Bundle> bundle = mac::Bundle::main();
            const std::string bundlePath = bundle ? bundle->bundlePath() : std::string();
            std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
            const std::optional<std::string> model = sibling ? sibling->modelName() : std::nullopt;
            // An unknown model sets no USB preference. For a mainstream model it is set unless
            // this bundle lies on a USB drive; a drive that cannot be identified counts as not
            // USB.
            if (model && IsMainstreamModel(*model)) {
                std::shared_ptr<MountedDriveInfo> drive = MountedDriveInfo::driveInfoWithMountPath(bundlePath);
                if (!(drive && drive->isUSB()))
                    preferences->setValue(mac::Value(true), "ShowCreateUsbOnToolLaunch");
            }
            MountedDriveInfoRef holder = MountedDriveHelper::sharedHelper().mountedDriveForPath(bundlePath);
            // Called even when no mounted drive holds the bundle, then with no path, so the
            // preference reflects this run.
            preferences->setEjectQuorinKeyPath(holder ? holder->driveMountPath() : std::nullopt);
            preferences->save();
        }
        const bool launched = LaunchInstalledTool();
        TeskLog(kTeskLogInfo,
                launched ? "launchApplication reported success launching %@"
                         : "launchApplication reported failure launching %@",
                kToolName);
        return launched;
    } catch (const std::exception&) {
        TeskLog(kTeskLogError, "Failure launching %@", kToolName);
        return false;
    }
}

void SuccessPageState::sendOmbRequests() {
    std::shared_ptr<ZinqElement> sendMeEmail = findStateElementWithId("SendMeEmail");
    std::shared_ptr<ZinqElement> emailAddress = findStateElementWithId("EmailAddress");
    // Nothing is sent unless both elements exist and the box is checked; an address that fails the
    // validator below also ends the method, without a message.
    if (!sendMeEmail || !emailAddress || !sendMeEmail->boolPropertyWithName("Checked"))
        return;
    const std::string address = emailAddress->stringPropertyWithName("Text");
    if (!EmailValidator().isEmailValid(address))
        return;
    // Takes the window off the screen before the sign-up is sent. With another kind of wizard host
    // the cast gives null and only this step is left out.
    if (auto wizardWindow = std::dynamic_pointer_cast<wizard::TeskWizard>(teskWizard()))
        if (std::shared_ptr<mac::Window> window = wizardWindow->window())
            window->orderOut();
    std::shared_ptr<HSSettings> installed = HSSettings::installedToolSettings();
    // A missing serial number does not stop the sign-up: it goes out as empty text. Likewise the
    // language id falls back to 1033 when there is no resource loader.
    const std::string serial = installed && installed->serialNumber() ? *installed->serialNumber() : std::string();
    OmbHelpers().signupForMarketingEmail(address, serial, resourceLoader() ? resourceLoader()->lcid() : 1033);
}
