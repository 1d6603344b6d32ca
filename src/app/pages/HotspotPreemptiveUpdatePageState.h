#pragma once
// The first page of a set-up on a router that is not set up yet: two seconds after it shows, it asks the
// update service in the background for a newer set-up application for the set-up key's router model;
// when one is offered it downloads it, launches the unpacked application and quits this one. Every other
// outcome moves on to the first instruction page. Next and Back stay disabled, and quitting is refused
// until the update has been launched.
//
// The unpacked application is launched only while its code signature is the running application's
// identity, checked again just before the launch: the Update folder can be written by others between
// the download's own check and the launch.
//
// Main thread only; the check and the download run on background threads whose completions come back on
// the main loop.

#include "app/state/SetupWizardState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BackgroundThread;
class CheckPreemptiveUpdateBackgroundThread;
class DownloadPreemptiveUpdateBackgroundThread;

class HotspotPreemptiveUpdatePageState : public SetupWizardState {
public:
    // The quiet time between the page showing and the check starting.
    static constexpr std::uint64_t kCheckDelayMs = 2000;

    HotspotPreemptiveUpdatePageState(std::string identifier, std::string pane);
    ~HotspotPreemptiveUpdatePageState() override;

    void configure() override;
    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void run() override {}
    void exit() override;
    bool applicationShouldTerminate() override { return launchedPreemptiveUpdate_; }
    // The modem-router choice page for a DSL-family model of the set-up key, else the instructions page.
    std::optional<std::string> nextStateIdentifier() override;

    void runPreemptiveUpdateCheckThread();
    void finishedPreemptiveUpdateCheckThread(BackgroundThread* thread);
    void runPreemptiveUpdateDownloadThread(const std::string& url, std::uint32_t crc);
    void finishedPreemptiveUpdateDownloadThread(BackgroundThread* thread);
    // Launches the folder's "Rurarud.app", else its "Setup.app", when that bundle carries the running
    // application's signature, its program from a sealed copy of the very bytes checked; false
    // otherwise, or when the workspace refuses it.
    bool launchTool(const std::string& folderPath);

    bool launchedPreemptiveUpdate() const { return launchedPreemptiveUpdate_; }
    const std::shared_ptr<CheckPreemptiveUpdateBackgroundThread>& checkThread() const { return checkThread_; }
    const std::shared_ptr<DownloadPreemptiveUpdateBackgroundThread>& downloadThread() const { return downloadThread_; }

private:
    void releaseThreads();

    std::shared_ptr<CheckPreemptiveUpdateBackgroundThread> checkThread_;
    std::shared_ptr<DownloadPreemptiveUpdateBackgroundThread> downloadThread_;
    bool launchedPreemptiveUpdate_ = false;
};
