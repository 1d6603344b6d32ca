#pragma once
// Starting applications and installing a launchd daemon, the time stamps and quarantine of the
// application's own files, and the update unpacked into the Update folder.

#include <string>

namespace mac {
struct SignedApplication;
}

// Sets the item's access and modification times to now; false (and an Error line) on failure.
bool touchPath(const std::string& path);

// False, with nothing logged, when nothing exists at the path; otherwise the workspace's answer to
// launching it.
bool LaunchApplicationAtPath(const std::string& path);
// The checked application's bundle, its program started from the sealed copy of the bytes that were
// checked (mac/SignedApplication.h); the workspace's answer.
bool LaunchSignedApplication(const mac::SignedApplication& application);
// The management tool inside the installed bundle, started only when nobody but its owner (the user, or
// root) can have changed it or the bundle's folders down to it (mac/OwnedExecutable.h), and from the file
// that was looked at; otherwise an Error line says why and the answer is false. False, with nothing
// logged, when there is none.
bool LaunchInstalledTool();

// Copies the daemon's property list to /Library/LaunchDaemons and its tool to
// /Library/PrivilegedHelperTools, gives both to root with the usual modes, and loads the daemon
// (after unloading an older one of that name). The load runs even after a failed step; the answer
// is true only when every step and the load succeeded.
bool InstallAndLaunchDaemon(const std::string& daemonPlistPath, const std::string& toolPath);

// Has the helper remove the quarantine attribute from the whole running bundle, unless the bundle
// is read-only.
void DequarantineBundle();

// The application bundle an update package unpacked into the Update folder: "Rurarud.app" when it
// exists, else "Setup.app" (whether or not that exists).
std::string GetCachedUpdateApplicationPath();
bool HasCachedUpdate();
// The running bundle's version is lower than the cached update's.
bool IsCachedUpdateNewer();
