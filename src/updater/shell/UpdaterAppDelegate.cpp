/*
 * Starts and ends the updater's application around one wizard. The launch half puts the arguments
 * into the defaults, initialises Zek and hands a new delegate to the shared shell;
 * launchMainWizard then either begins the wizard or terminates. The onScreen value given at
 * construction serves both the licence check here and the process-wide flag that the progress page
 * reads after a failed installation.
 */
#include "updater/shell/UpdaterAppDelegate.h"

#include "hnap/object/ZekCallLock.h"
#include "mac/UserDefaults.h"
#include "mac/appkit/Application.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibWirelessJoin.h"
#include "services/HSStoredPreferences.h"
#include "services/LicenceAgreement.h"
#include "updater/UpdaterBuild.h"
#include "updater/wizard/UpdateBindings.h"
#include "updater/wizard/UpdatePages.h"
#include "updater/wizard/UpdateWizardControllerDelegate.h"

UpdaterAppDelegate::UpdaterAppDelegate(ControllerFactory controllerFactory, bool onScreen)
    : HSAppDelegateBase(std::move(controllerFactory), nullptr), onScreen_(onScreen) {
    SetUpdaterWizardAttended(onScreen);
}

void UpdaterAppDelegate::initLogging() {
    InitUpdaterLogging(UpdaterLogLevel());
}

std::shared_ptr<HSWizardControllerDelegateBase> UpdaterAppDelegate::initContollerDelegate() {
    return std::make_shared<UpdateWizardControllerDelegate>();
}

std::shared_ptr<HSBindings> UpdaterAppDelegate::createBindings() {
    return std::make_shared<UpdateBindings>();
}

void UpdaterAppDelegate::launchMainWizard() {
    (void)SMJobBlessAppController::wvt_BinaryPath();
    if (!wizardController()) {
        // Nothing would ever end the application: a bundle without its wizard's files is a failed update.
        TeskLog(kTeskLogError, "The updater's wizard could not be made: nothing is installed");
        auto& application = mac::Application::shared();
        application.setExitStatus(kUpdateFailedExitStatus);
        application.terminate();
        return;
    }
    // With a screen, the prompt page makes this check itself in shouldAdvanceImmediately. Without
    // one it has to come before the wizard begins, since the prompt would wait for a tick that
    // cannot come.
    if (!onScreen_ && !IsEulaHashCurrent()) {
        TeskLog(kTeskLogError, "The licence agreement has not been accepted: nothing is installed without its prompt");
        mac::Application::shared().terminate();
        return;
    }
    beginWizard();
    TeskLog(kTeskLogVerbose, "app did finish launching");
}

void UpdaterAppDelegate::applicationWillTerminate() {
    TeskLog(kTeskLogVerbose, "applicationWillTerminate");
    ClearSupportedSSIDs();
    // Saved before termLibraries, while the libraries are still up; without a store there is
    // nothing to save.
    if (auto preferences = HSStoredPreferences::storedPreferences())
        preferences->save();
    removeNotificationObservers();
    termLibraries();
    TeskLog(kTeskLogVerbose, "finished cleanup from terminate");
}

void UpdaterAppDelegate::persistLanguage(std::optional<int> lcid) {
    // No choice is recorded as 1033, the Windows language id of US English.
    PersistUpdaterLanguage(lcid.value_or(1033));
}

HSLaunch UpdaterApplicationLaunch(std::vector<std::string> arguments,
                                  HSAppDelegateBase::ControllerFactory controllerFactory, bool onScreen) {
    mac::UserDefaults::standard().setArguments(arguments);
    // The arguments are already in the defaults here, so later start-up code can read them. A
    // failure answers -1 with a null second member, before a delegate is made.
    if (!Zek::Initialize())
        return {-1, nullptr};
    return HSLaunchWithDelegate(std::make_shared<UpdaterAppDelegate>(std::move(controllerFactory), onScreen));
}

int UpdaterApplicationMain(std::vector<std::string> arguments, HSAppDelegateBase::ControllerFactory controllerFactory,
                           bool onScreen) {
    return HSRunLaunched(UpdaterApplicationLaunch(std::move(arguments), std::move(controllerFactory), onScreen));
}
