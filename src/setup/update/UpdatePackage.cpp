#include "setup/update/UpdatePackage.h"

#include "mac/Clock.h"
#include "mac/CodeSignature.h"
#include "mac/Exception.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "mac/Task.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnzipPath = "/usr/bin/unzip";
constexpr std::uint64_t kPollMs = 100;

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Whether every link beneath the folder, read from where it stands, stays inside the folder.
bool linksStayInside(const fs::path& folder, std::string* offending) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_symlink(ec))
            continue;
        const fs::path target = fs::read_symlink(it->path(), ec);
        const fs::path relative = it->path().parent_path().lexically_relative(folder);
        const fs::path resolved = (relative / target).lexically_normal();
        if (target.is_absolute() || resolved.empty() || *resolved.begin() == "..") {
            *offending = it->path().lexically_relative(folder).generic_string();
            return false;
        }
    }
    return !ec;
}

void removeFolder(const std::string& macPath) {
    mac::FileManager::removeItemAtPath(macPath);
}

} // namespace

std::string GetUnpackingFolderPath() {
    return std::string(kProductFolderPath) + ".Update-unpacking";
}

UpdatePackageResult InstallUpdatePackage(const std::string& packagePath, const std::function<bool()>& stopQuestion) {
    const std::string unpacking = GetUnpackingFolderPath();
    removeFolder(unpacking);
    if (!mac::FileManager::createDirectory(unpacking, 0755)) {
        TeskLog(kTeskLogError, "Cannot make the folder %@ to unpack the update into.", unpacking);
        return UpdatePackageResult::UnpackFailed;
    }

    mac::Task unzip;
    unzip.setLaunchPath(kUnzipPath);
    unzip.setArguments({"-d", unpacking, packagePath});
    unzip.setCurrentDirectoryPath(kProductFolderPath);
    unzip.setStandardInputNull();
    unzip.setCaptureOutput(false);
    unzip.setCaptureError(false);
    try {
        unzip.launch();
    } catch (const mac::Exception& exception) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "%@", exception.description());
        return UpdatePackageResult::UnpackFailed;
    }
    // unzip is a real process that the clock cannot see: while it runs, time is held where it is (a
    // reached alarm), and the looks are paced by the host's clock.
    std::condition_variable wake;
    mac::ClockAlarm hold(wake);
    hold.arm(mac::Clock::monotonicMs());
    while (unzip.isRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (stopQuestion && stopQuestion()) {
            unzip.terminate();
            unzip.waitUntilExit();
            removeFolder(unpacking);
            return UpdatePackageResult::Stopped;
        }
    }
    hold.disarm();
    if (unzip.terminationReason() != mac::TaskTerminationReason::Exit || unzip.terminationStatus() != 0) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "The update package %@ could not be unpacked whole (unzip status %d).", packagePath,
                unzip.terminationStatus());
        return UpdatePackageResult::UnpackFailed;
    }

    std::string offending;
    if (!linksStayInside(mac::PlatformRoot::map(unpacking), &offending)) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "The update package holds a link that leads out of it: %@", offending);
        return UpdatePackageResult::EscapingLink;
    }

    std::string application = unpacking + "/Rurarud.app";
    if (!mac::FileManager::fileExistsAtPath(application))
        application = unpacking + "/Setup.app";
    if (!mac::FileManager::fileExistsAtPath(application)) {
        removeFolder(unpacking);
        return UpdatePackageResult::NoApplication;
    }
    std::string why;
    if (!mac::HasSigningIdentityOfRunningApplication(application, &why)) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "The update's code signature is not the running application's: %@", why);
        return UpdatePackageResult::SignatureFailed;
    }

    const std::string update = withoutTrailingSlash(kUpdateFolderPath);
    removeFolder(update);
    std::error_code ec;
    fs::rename(mac::PlatformRoot::map(unpacking), mac::PlatformRoot::map(update), ec);
    if (ec) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "Cannot put the unpacked update in place of %@: %@", update, ec.message());
        return UpdatePackageResult::PlaceFailed;
    }
    // The answer is not looked at: closed modes do not stop the update.
    SMJobBlessAppController::helperAppController()->chmodOnFile(kUpdateFolderPath, 775, true);
    return UpdatePackageResult::Installed;
}
