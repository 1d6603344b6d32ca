#pragma once
// How a set-up run ended, for both of Setup's front ends (the headless terminal and the wizard): the
// recorder hears the worker's end notifications on the default notification centre and keeps what the
// outcome tells: the new network's name and where its settings were saved, the error of a failed run,
// whether a cancel put the router back, and what the Mac keeps of a cancelled run. A worker run that
// starts (again, after Back) begins a new record. Made, asked and ended on the main thread.

#include "mac/NotificationCenter.h"
#include "setup/headless/TerminalView.h"

#include <memory>
#include <string>
#include <vector>

class ResourceLoader;
class VazavevAduroroThreadObject;

namespace headless {

class RunRecorder {
public:
    RunRecorder();
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // A set-up's outcome shows the new network's password (else only where its settings were saved).
    void setShowPassword(bool show) { showPassword_ = show; }

    // The last worker run's outcome as heard so far: set up, failed (the table's text, or the loader's
    // localized one where the table has none), cancelled (restored or not), or quit when no run ended.
    RunOutcome outcome(const std::string& logPath, ResourceLoader* loader) const;

    // The installed product's settings file as it stands (size, time of change, inode); empty when none.
    static std::string installedSettingsStamp();

private:
    void heard(const mac::Notification& notification);

    std::vector<mac::ObserverToken> tokens_;
    std::shared_ptr<VazavevAduroroThreadObject> worker_; // the run's worker, from its start
    bool showPassword_ = false;
    bool succeeded_ = false;
    bool cancelSucceeded_ = false;
    bool cancelFailed_ = false;
    std::string networkName_;
    std::string settingsPath_;
    std::string password_;
    std::string installedSettingsBefore_;
};

} // namespace headless
