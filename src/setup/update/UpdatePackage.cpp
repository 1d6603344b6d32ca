/*
 * Unpacks an update package into a private folder, checks it there, and renames that folder to the
 * Update folder. InstallUpdatePackage runs the steps in a fixed order: unzip, links, application,
 * signature, modes, rename. Each needs the one before it, and a step that fails removes the
 * unpacking folder and returns its own result. FileManager calls take Mac paths, while
 * std::filesystem calls need them mapped through PlatformRoot first.
 */
#include "setup/update/UpdatePackage.h"

#include "mac/CodeSignature.h"
#include "mac/ConfinedTree.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "services/UserUnzip.h"

#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// "/a/b//" becomes "/a/b"; the length test keeps a lone "/" from becoming empty.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Whether every link beneath the folder, read from where it stands and with the links on its way
// followed, leads somewhere inside the folder.
bool linksStayInside(const fs::path& folder, std::string* offending) {
    // This handle fixes the folder against which each link is resolved.
    const mac::FileDescriptor top(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top)
        return false;
    std::error_code ec;
    // The iterator does not descend through linked folders, so the walk itself stays inside. If
    // the walk breaks off, the result is false with no offending name.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_symlink(ec))
            continue;
        const fs::path target = fs::read_symlink(it->path(), ec);
        std::vector<std::string> linkFolder;
        // Lists the folders from the top down to the one that holds the link, since a relative
        // target counts from there. A link at Contents/A/x gives "Contents", "A"; for one directly
        // in the top folder the relative path is "." and the list stays empty.
        for (const auto& part : it->path().parent_path().lexically_relative(folder))
            if (part != ".")
                linkFolder.push_back(part.string());
        if (ec || !mac::linkLeadsBeneath(top.get(), linkFolder, target.string())) {
            *offending = it->path().lexically_relative(folder).generic_string();
            return false;
        }
    }
    return !ec;
}

// Gives every item beneath the folder (links not followed) and then the folder itself the mode 0755:
// nothing in it is writable by anyone but its owner. The folder is still 0700 while its items are
// changed, so nobody else can reach one before its mode is set.
bool setInstalledModes(const fs::path& folder, std::string* why) {
    constexpr auto kMode = static_cast<fs::perms>(0755);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status looks at the item itself, so a link is recognised and skipped and its
        // target's mode is left alone. A subfolder gets its mode before the iterator steps into
        // it.
        const fs::file_status status = it->symlink_status(ec);
        if (!ec && !fs::is_symlink(status) && (status.permissions() & fs::perms::all) != kMode)
            fs::permissions(it->path(), kMode, fs::perm_options::replace | fs::perm_options::nofollow, ec);
    }
    if (!ec)
        fs::permissions(folder, kMode, fs::perm_options::replace, ec);
    if (ec)
        *why = ec.message();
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
    // Clears what an interrupted earlier run may have left, so that files from two packages cannot
    // mix.
    removeFolder(unpacking);
    // Only the user can reach what is unpacked until it is checked and its modes are set.
    if (!mac::FileManager::createDirectory(unpacking, 0700)) {
        TeskLog(kTeskLogError, "Cannot make the folder %@ to unpack the update into.", unpacking);
        return UpdatePackageResult::UnpackFailed;
    }

    const UserUnzipRun unzip = RunUserUnzip(packagePath, unpacking, kProductFolderPath, stopQuestion);
    // A stop is the caller's own wish, so it cleans up like a failure but logs nothing.
    if (unzip.outcome == UserUnzipOutcome::Stopped) {
        removeFolder(unpacking);
        return UpdatePackageResult::Stopped;
    }
    if (unzip.outcome != UserUnzipOutcome::Unpacked) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "The update package %@ could not be unpacked whole (unzip status %d).", packagePath,
                unzip.status);
        return UpdatePackageResult::UnpackFailed;
    }

    std::string offending;
    // This comes before the application is looked up, because the later steps open paths inside
    // the folder and would follow its links.
    if (!linksStayInside(mac::PlatformRoot::map(unpacking), &offending)) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "The update package holds a link that leads out of it: %@", offending);
        return UpdatePackageResult::EscapingLink;
    }

    std::string application = unpacking + "/Rurarud.app";
    // "Rurarud.app" wins if both are there; "Setup.app" is only the fallback, and the signature
    // test below applies to whichever was chosen.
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

    // Opened to other users only now, after the link and signature checks have passed.
    if (!setInstalledModes(mac::PlatformRoot::map(unpacking), &why)) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "Cannot set the modes of the unpacked update: %@", why);
        return UpdatePackageResult::PlaceFailed;
    }

    // The old folder has to go first, because a rename cannot replace a folder that still has
    // contents. It is removed only after all the checks, so a package rejected by them does not
    // touch it.
    const std::string update = withoutTrailingSlash(kUpdateFolderPath);
    removeFolder(update);
    std::error_code ec;
    // Renaming puts the whole folder in place in one step, so a half-copied update never appears
    // under the final name.
    fs::rename(mac::PlatformRoot::map(unpacking), mac::PlatformRoot::map(update), ec);
    if (ec) {
        removeFolder(unpacking);
        TeskLog(kTeskLogError, "Cannot put the unpacked update in place of %@: %@", update, ec.message());
        return UpdatePackageResult::PlaceFailed;
    }
    return UpdatePackageResult::Installed;
}
