/*
 * Listens to the worker's notifications during a run and afterwards condenses them into a
 * RunOutcome. heard() clears the record when a thread starts, then notes success or how a cancel
 * ended; outcome() combines those flags with what the worker still holds, such as its last error.
 * The settings are copied at the moment of success because they are gone later. A stamp of the
 * installed settings file, taken before the run, shows whether the run changed it.
 */
#include "setup/run/RunRecorder.h"

#include "mac/PlatformRoot.h"
#include "platform/setup/HSSettings.h"
#include "services/ResourceLoader.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerNotifications.h"

#include <sys/stat.h>

namespace setuprun {

namespace {

// A path that cannot be mapped is returned as it stands, so a message still has something to show.
std::string hostPath(const std::string& macPath) {
    if (macPath.empty())
        return {};
    auto host = mac::PlatformRoot::tryMap(macPath);
    return host ? host->string() : macPath;
}

} // namespace

RunRecorder::RunRecorder() {
    // Taken here as well as at each start, so there is a baseline even if no start is heard.
    installedSettingsBefore_ = installedSettingsStamp();
    auto& center = mac::NotificationCenter::defaultCenter();
    for (const char* name :
         {kHSCThreadStarted, kHSCThreadFinishedSuccessfully, kHSCBackCancelSucceeded, kHSCBackCancelFailed})
        tokens_.push_back(center.addObserver(name, [this](const mac::Notification& n) { heard(n); }));
}

// The observers capture this, so they must be gone before the members are.
RunRecorder::~RunRecorder() {
    for (mac::ObserverToken token : tokens_)
        mac::NotificationCenter::defaultCenter().removeObserver(token);
}

void RunRecorder::heard(const mac::Notification& notification) {
    const std::string& name = notification.name;
    if (name == kHSCThreadStarted) {
        // The worker that posts is the current one (it lets go of that place only once its thread ends).
        const void* const* sender = std::any_cast<const void*>(&notification.object);
        std::shared_ptr<VazavevAduroroThreadObject> current = VazavevAduroroThreadObject::globalObject();
        // Holding the shared pointer keeps the worker readable in outcome() after its thread has
        // ended. A start posted by anything else leaves it null, and outcome() then has no error
        // to report.
        worker_ = sender && *sender == current.get() ? current : nullptr;
        // A second run on the same recorder must not inherit the first one's result.
        succeeded_ = cancelSucceeded_ = cancelFailed_ = false;
        networkName_.clear();
        settingsPath_.clear();
        password_.clear();
        installedSettingsBefore_ = installedSettingsStamp();
    } else if (name == kHSCThreadFinishedSuccessfully) {
        // The run's settings live in the worker's thread, which ends after this.
        succeeded_ = true;
        if (std::shared_ptr<HSSettings> settings = worker_ ? worker_->settings() : nullptr) {
            networkName_ = settings->wirelessSSID().value_or(std::string());
            settingsPath_ = hostPath(settings->filePath());
            // Copied only on request, so otherwise the password never enters the outcome.
            if (showPassword_)
                password_ = settings->wirelessPassword().value_or(std::string());
        }
    } else if (name == kHSCBackCancelSucceeded) {
        cancelSucceeded_ = true;
    } else if (name == kHSCBackCancelFailed) {
        cancelFailed_ = true;
    }
}

// Size, modification time and inode as text, for example "512/1700000000.25/88". The inode reveals
// a file that was replaced by another of equal size and time. A missing file gives an empty stamp,
// so a file that first appears during the run differs from the baseline.
std::string RunRecorder::installedSettingsStamp() {
    const std::string host = hostPath(HSSettings::settingsFilePathForInstalledTool());
    struct stat info {};
    if (host.empty() || ::stat(host.c_str(), &info) != 0)
        return {};
    return std::to_string(info.st_size) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + "/" + std::to_string(info.st_ino);
}

// The order of the tests matters: a cancel's result comes before the worker's error, since a run
// that failed and was then cancelled may still hold that error, and an error comes before success.
RunOutcome RunRecorder::outcome(const std::string& logPath, ResourceLoader* loader) const {
    RunOutcome out;
    out.logPath = logPath;
    VazavevAduroroErrorRef error = worker_ ? worker_->lastError() : nullptr;
    const auto describe = [&](int code) {
        out.code = code;
        out.errorText = VazavevAduroroErrorText(code);
        std::optional<int> id = VazavevAduroroErrorStringID(code);
        // The built-in text wins; the loader's string is used only when the code has no text of
        // its own but does have a string ID.
        if (out.errorText.rfind("Unknown error code", 0) == 0 && id && loader)
            if (auto localized = loader->localizedStringForID(*id))
                out.errorText = *localized;
    };
    if (cancelFailed_) {
        out.kind = RunOutcome::Kind::CancelFailed;
        // A failed cancel without a recorded error is reported with code 0.
        describe(error ? static_cast<int>(error->code()) : 0);
        out.router = RouterRestore::NotRestored;
    } else if (cancelSucceeded_) {
        out.kind = RunOutcome::Kind::Cancelled;
        out.router = worker_ ? worker_->routerRestore() : RouterRestore::Unknown;
        // A cancel resets the router and removes the network's profile; the product this run installed
        // keeps its settings (the cancelled network's name and password).
        if (const std::string after = installedSettingsStamp(); !after.empty() && after != installedSettingsBefore_)
            out.kept.push_back("the installed product's settings, with the cancelled network's name and password: " +
                               hostPath(HSSettings::settingsFilePathForInstalledTool()));
    } else if (error) {
        out.kind = RunOutcome::Kind::Failed;
        describe(static_cast<int>(error->code()));
        out.detail = error->userInfo()[VazavevAduroroError::kDetailKey].asString();
        out.router = routerRestoreOf(error.get(), worker_.get());
    } else if (succeeded_) {
        out.kind = RunOutcome::Kind::Succeeded;
        out.networkName = networkName_;
        out.settingsPath = settingsPath_;
        out.password = password_;
    } else {
        // Ended without an error, a success or a restore: quit.
        out.kind = RunOutcome::Kind::Quit;
        // There is no error to judge by, so the router's state is derived from the worker alone.
        out.router = routerRestoreOf(nullptr, worker_.get());
    }
    return out;
}

} // namespace setuprun
