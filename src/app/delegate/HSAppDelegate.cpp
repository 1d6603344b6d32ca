/*
 * Carries the set-up application from start-up to quit by supplying its own steps to
 * HSAppDelegateBase. Static methods check the system and rewrite the command line before a
 * delegate is made. The launch and quit steps form a pair: the network-service conflicts resolved
 * before the wizard begins are reverted at termination. interruptRun chooses its answer from where
 * the user is, and persistLanguage keeps the stored language and metric 6 in step.
 */
#include "app/delegate/HSAppDelegate.h"

#include "app/bindings/SetupBindings.h"
#include "app/delegate/SetupWizardControllerDelegate.h"
#include "app/state/SetupWizardState.h"

#include "engine/UsageMetrics.h"
#include "mac/SystemLog.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/log/TeskLog.h"
#include "platform/network/SystemConfigConflictResolver.h"
#include "platform/network/TeskLibWirelessJoin.h"
#include "platform/xml/ConfigFile.h"
#include "services/ApplicationLaunch.h"
#include "services/HSStoredPreferences.h"
#include "services/ProductIdentity.h"
#include "setup/worker/StartupChecks.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "text/Utf8.h"
#include "wizard/controller/WizardController.h"

// With "/xml" "a.xml" the result is "-xml" "a.xml", the form from which
// SetupWizardControllerDelegate gets the file as the user default "xml".
void HSAppDelegate::rewriteArguments(std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        if (argument == "/xml") {
            argument[0] = '-';
        } else if (argument == "/mode" || argument == "mode") {
            argument = "-mode";
            // The size test keeps the read of the second character in bounds, so a lone "-" stays
            // as it is. The length does not change: "-1" becomes "11".
            if (i + 1 < arguments.size() && arguments[i + 1].size() >= 2 && arguments[i + 1][0] == '-')
                arguments[i + 1][0] = arguments[i + 1][1];
        }
    }
}

// The comparison is case-sensitive, so "Info" ends at Error just as a missing value does.
int HSAppDelegate::logLevelForTrace(const std::optional<std::string>& trace) {
    if (!trace)
        return kTeskLogError;
    if (*trace == "off")
        return kTeskLogGlobal;
    if (*trace == "warning")
        return kTeskLogWarning;
    if (*trace == "info")
        return kTeskLogInfo;
    if (*trace == "verbose")
        return kTeskLogVerbose;
    return kTeskLogError;
}

// Stops at the first refusal, so the later checks do not run and only one reason reaches the
// system log.
bool HSAppDelegate::passesStartupChecks(::ResourceLoader& strings) {
    if (!IsSupportedOSVersion(strings)) {
        mac::SystemLog::log("OS Not Supported!");
        return false;
    }
    if (!IsUserAdmin(strings)) {
        mac::SystemLog::log("Must be an admin to run Tarvolk Rurarud");
        return false;
    }
    if (!IsAirportHardwareUpdated(strings)) {
        mac::SystemLog::log("Airport hardware not fully updated!");
        return false;
    }
    if (IsArabicSystemLanguage(strings)) {
        mac::SystemLog::log("Arabic OS is not supported on the Mac");
        return false;
    }
    return true;
}

void HSAppDelegate::initLogging() {
    // Without a configuration file, or with a switch value that is not a string, nullopt goes to
    // logLevelForTrace and the level is Error.
    const mac::Value trace = configFile() ? configFile()->valueForSwitch("GlobalTrace") : mac::Value();
    const int level = logLevelForTrace(trace.isString() ? std::optional<std::string>(trace.string()) : std::nullopt);
    TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
    TeskLogSetLevel(level);
}

std::shared_ptr<HSWizardControllerDelegateBase> HSAppDelegate::initContollerDelegate() {
    return std::make_shared<SetupWizardControllerDelegate>();
}

std::shared_ptr<HSBindings> HSAppDelegate::createBindings() {
    return std::make_shared<SetupBindings>();
}

bool HSAppDelegate::preLaunchSpecificProcedure() {
    // A controller delegate of another class skips the clean-up but not the licence gate. The
    // clean-up goes first because it reloads the preferences and resources, so what follows sees
    // the reloaded ones.
    if (auto setup = std::dynamic_pointer_cast<SetupWizardControllerDelegate>(wizardControllerDelegate()))
        setup->cleanupPreviousInstall();
    return showEULA();
}

// Metric 6 is the resource loader's lcid, or 0 without a loader; persistLanguage overwrites it
// later with the language chosen.
void HSAppDelegate::initCommonMetrics() {
    // One change of the store for the three: each change reads, writes and syncs the whole file.
    SetMetricStrings(kMetricsAppRouterSetup, {{5, std::to_wstring(TeskLCID::systemLcid())},
                                              {6, std::to_wstring(resourceLoader() ? resourceLoader()->lcid() : 0)},
                                              {7, text::utf8ToWide(GetSiblingModelName())}});
}

void HSAppDelegate::launchMainWizard() {
    (void)SMJobBlessAppController::wvt_BinaryPath();
    DequarantineBundle();
    // Has to come before beginWizard, so that the pages start with the conflicts already resolved.
    // applicationWillTerminate undoes it.
    SystemConfigConflictResolver::globalResolver().resolveConflicts();
    beginWizard();
    TeskLog(kTeskLogVerbose, "app did finish launching");
}

// The order matters: the worker is told to stop before the conflict resolution is reverted, so the
// network services are not changed back ahead of that signal. The two log lines bracket the
// clean-up, and the second shows that it ran to its end.
void HSAppDelegate::applicationWillTerminate() {
    TeskLog(kTeskLogVerbose, "applicationWillTerminate");
    ClearSupportedSSIDs();
    if (auto preferences = HSStoredPreferences::storedPreferences())
        preferences->save();
    VazavevAduroroThreadObject::globalObject()->signalTERM();
    SystemConfigConflictResolver::globalResolver().revertConflictResolution();
    removeNotificationObservers();
    termLibraries();
    SendPendingMetrics(kMetricsAppRouterSetup);
    TeskLog(kTeskLogVerbose, "finished cleanup from terminate");
}

// The licence is looked at first, then the current page. Only a page whose worker is being
// cancelled leaves the application running on return; the other ways answer Quitting.
HSAppDelegate::InterruptAnswer HSAppDelegate::interruptRun() {
    if (needWaitForAcceptEULA()) {
        finishedViewingEULA(false);
        return InterruptAnswer::Quitting;
    }
    const std::shared_ptr<wizard::WizardController> controller =
        wizardController() ? wizardController()->frameworkController() : nullptr;
    // A missing controller, a missing page or a page of another class gives null here and falls
    // through to terminate.
    if (auto page = std::dynamic_pointer_cast<SetupWizardState>(controller ? controller->currentState() : nullptr)) {
        switch (page->cancelOnInterrupt()) {
        case SetupWizardState::InterruptAnswer::Cancelling:
            return InterruptAnswer::Cancelling;
        case SetupWizardState::InterruptAnswer::AlreadyCancelling:
            return InterruptAnswer::StillCancelling;
        // The page has nothing to cancel, so the application quits as it does elsewhere.
        case SetupWizardState::InterruptAnswer::NothingRuns:
            break;
        }
    }
    mac::Application::shared().terminate();
    return InterruptAnswer::Quitting;
}

void HSAppDelegate::persistLanguage(std::optional<int> lcid) {
    // No choice counts as 1033. The same number goes to the preference and to the metric, and the
    // metric is written even when there are no stored preferences.
    const int chosen = lcid.value_or(1033);
    if (auto preferences = HSStoredPreferences::storedPreferences())
        preferences->setLanguagePreference(chosen);
    SetMetricString(kMetricsAppRouterSetup, 6, std::to_wstring(chosen));
}
