#include "app/pages/HotspotPreemptiveUpdatePageState.h"

#include "app/pages/SetupPageIdentifiers.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/MainLoop.h"
#include "mac/SignedApplication.h"
#include "mac/appkit/Application.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/ApplicationLaunch.h"
#include "services/HSStoredPreferences.h"
#include "services/ProductIdentity.h"
#include "setup/update/PreemptiveUpdateThreads.h"

namespace {

std::optional<std::string> siblingModelName() {
    auto settings = HSSettings::siblingSettings();
    return settings ? settings->modelName() : std::nullopt;
}

} // namespace

HotspotPreemptiveUpdatePageState::HotspotPreemptiveUpdatePageState(std::string identifier, std::string pane)
    : SetupWizardState(std::move(identifier), std::move(pane)) {}

HotspotPreemptiveUpdatePageState::~HotspotPreemptiveUpdatePageState() {
    mac::MainLoop::main().cancelPerforms(this);
}

void HotspotPreemptiveUpdatePageState::configure() {
    // The page takes no worker notifications: nothing of the set-up page base is configured.
    checkThread_.reset();
    downloadThread_.reset();
    launchedPreemptiveUpdate_ = false;
}

void HotspotPreemptiveUpdatePageState::prepareWithSessionData(wizard::WizardSessionData&) {
    for (const char* binding : {"NextButtonEnabled", "BackButtonEnabled", "AllowUserToClose", "DownloadingUpdate"})
        setValueForBinding(BindingSwitch(false), binding);
    auto preferences = HSStoredPreferences::storedPreferences();
    if (preferences && preferences->getSkipPreemptiveUpdateCheck()) {
        TeskLog(kTeskLogInfo, "Skipping preemptive update check");
        preferences->setSkipPreemptiveUpdateCheck(false);
        autoAdvanceState();
        return;
    }
    std::weak_ptr<wizard::WizardState> weak = weak_from_this();
    mac::MainLoop::main().performAfterDelay(
        kCheckDelayMs,
        [weak] {
            if (auto page = std::static_pointer_cast<HotspotPreemptiveUpdatePageState>(weak.lock()))
                page->runPreemptiveUpdateCheckThread();
        },
        {mac::kDefaultRunLoopMode}, this);
}

void HotspotPreemptiveUpdatePageState::exit() {
    // A check still waiting to start, or a thread still running, must not move a wizard that has left
    // the page.
    mac::MainLoop::main().cancelPerforms(this);
    releaseThreads();
}

void HotspotPreemptiveUpdatePageState::releaseThreads() {
    if (checkThread_)
        checkThread_->abandonThread();
    if (downloadThread_)
        downloadThread_->abandonThread();
    checkThread_.reset();
    downloadThread_.reset();
}

std::optional<std::string> HotspotPreemptiveUpdatePageState::nextStateIdentifier() {
    return FirstInstructionPageIdentifier();
}

void HotspotPreemptiveUpdatePageState::runPreemptiveUpdateCheckThread() {
    if (checkThread_)
        checkThread_->abandonThread();
    const int lcid = resourceLoader() ? resourceLoader()->lcid() : 1033;
    checkThread_ = std::make_shared<CheckPreemptiveUpdateBackgroundThread>(lcid, siblingModelName());
    checkThread_->startWithDelegate(std::static_pointer_cast<HotspotPreemptiveUpdatePageState>(shared_from_this()),
                                    &HotspotPreemptiveUpdatePageState::finishedPreemptiveUpdateCheckThread);
}

void HotspotPreemptiveUpdatePageState::finishedPreemptiveUpdateCheckThread(BackgroundThread* thread) {
    auto* check = dynamic_cast<CheckPreemptiveUpdateBackgroundThread*>(thread);
    if (check && check->succeeded() && check->updateURL() && !check->updateURL()->empty()) {
        setValueForBinding(BindingSwitch(true), "DownloadingUpdate");
        scheduleUpdate();
        runPreemptiveUpdateDownloadThread(*check->updateURL(), check->updateCRC());
        return;
    }
    autoAdvanceState();
}

void HotspotPreemptiveUpdatePageState::runPreemptiveUpdateDownloadThread(const std::string& url, std::uint32_t crc) {
    if (downloadThread_)
        downloadThread_->abandonThread();
    downloadThread_ = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(url, crc);
    downloadThread_->startWithDelegate(std::static_pointer_cast<HotspotPreemptiveUpdatePageState>(shared_from_this()),
                                       &HotspotPreemptiveUpdatePageState::finishedPreemptiveUpdateDownloadThread);
}

void HotspotPreemptiveUpdatePageState::finishedPreemptiveUpdateDownloadThread(BackgroundThread* thread) {
    auto* download = dynamic_cast<DownloadPreemptiveUpdateBackgroundThread*>(thread);
    if (!download || !download->succeeded() || !download->extractedPath()) {
        autoAdvanceState();
        return;
    }
    const std::string extracted = *download->extractedPath();
    if (launchTool(extracted)) {
        TeskLog(kTeskLogInfo, "Launched preemptive update");
        if (auto preferences = HSStoredPreferences::storedPreferences())
            preferences->setSkipPreemptiveUpdateCheck(true);
        launchedPreemptiveUpdate_ = true;
        mac::Application::shared().terminate();
        return;
    }
    mac::FileManager::removeItemAtPath(extracted);
    autoAdvanceState();
}

bool HotspotPreemptiveUpdatePageState::launchTool(const std::string& folderPath) {
    std::string folder = folderPath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string candidate = folder + "/Rurarud.app";
    if (!mac::FileManager::fileExistsAtPath(candidate))
        candidate = folder + "/Setup.app";
    if (!mac::FileManager::fileExistsAtPath(candidate))
        return false;
    // What starts is the executable exactly as it was checked here: the Update folder's items could
    // be changed after the check, but not the sealed copy that is run.
    std::string why;
    auto application = mac::OpenApplicationSignedLikeRunningOne(candidate, &why);
    if (!application) {
        TeskLog(kTeskLogError, "HotspotPreemptiveUpdatePageState : %s not launched, its signature failed: %s",
                candidate.c_str(), why.c_str());
        return false;
    }
    return LaunchSignedApplication(*application);
}
