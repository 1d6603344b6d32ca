/*
 * Settles what the set-up wizard starts with: its settings, its first page and its set of pages.
 * The constructor fixes the first page, and registeredStates later insists that the directory
 * holds it together with the routed pages. cleanupPreviousInstall is run by the application
 * delegate before the licence gate and carries one metric across the removal of the support
 * folder.
 */
#include "app/delegate/SetupWizardControllerDelegate.h"

#include "app/bindings/SetupBindings.h"
#include "app/delegate/SetupStateDirectory.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "app/state/SetupWizardState.h"
#include "engine/UsageMetrics.h"
#include "mac/UserDefaults.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/HSStoredPreferences.h"
#include "services/InstallCleanup.h"

namespace {

constexpr std::int32_t kCpuIdMetric = 1;

} // namespace

SetupWizardControllerDelegate::SetupWizardControllerDelegate()
    : HSWizardControllerDelegateBase(std::make_shared<SetupBindings>()) {
    const auto settings = HSSettings::siblingSettings();
    const mac::Value file = mac::UserDefaults::standard().objectForKey("xml");
    // A default that is not a string, or the absence of settings, means no override.
    if (file.isString() && settings) {
        TeskLog(kTeskLogInfo, "Force Setup to use settings @ %@", file.string());
        settings->overrideSettingsFromFile(file.string());
    }
    // Asked after the override, so a settings file can decide which page comes first. Without
    // settings the router counts as not set up.
    initialStateIdentifier_ = settings && settings->isAlreadySetUp() ? kDidezezingPageStateIdentifier
                                                                     : kHotspotPreemptiveUpdatePageStateIdentifier;
}

std::optional<std::string> SetupWizardControllerDelegate::zinqContentFile() {
    return resourceLoader() ? resourceLoader()->urlForResource("VazavevAduroro", "zinq") : std::nullopt;
}

std::map<std::string, std::shared_ptr<wizard::WizardState>> SetupWizardControllerDelegate::registeredStates() {
    const auto directory = SetupStateDirectory::directoryWithResourceLoader(resourceLoader());
    std::vector<std::string> named = SetupWizardState::routedPages();
    // The routes need not name the first page, so it is added to the list. A page missing from the
    // directory then stops the start here rather than when the wizard turns to it.
    named.push_back(initialStateIdentifier_);
    directory->requireStates(named);
    return directory->statesByIdentifier();
}

void SetupWizardControllerDelegate::cleanupPreviousInstall() {
    const auto preferences = HSStoredPreferences::storedPreferences();
    // Goes on only when the preferences say installed and the application is gone; a product still
    // in place or never installed is left alone.
    if (IsApplicationInstalled() || !preferences || !preferences->isInstalled())
        return;
    std::wstring cpuId;
    const bool haveCpuId = GetMetricString(kCpuIdMetric, &cpuId);
    // The metric was read before the folder goes and is stored again afterwards. If there was
    // none, nothing is written back.
    RemoveApplicationSupportFolder();
    // The preferences were read before the removal, so they are read again to match what is left
    // on disk.
    preferences->reload();
    if (haveCpuId)
        StoreMetricString(kCpuIdMetric, cpuId);
    if (resourceLoader())
        resourceLoader()->reload();
}
