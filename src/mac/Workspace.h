#pragma once
// NSWorkspace's launching of applications and opening of URLs and files. Nothing is run or opened
// here: what the system would have started or shown is recorded in the journal (kind
// "WorkspaceLaunchApplication" with member "Path", kind "WorkspaceOpenURL" with member "URL", kind
// "WorkspaceOpenFile" with member "Path"), so tests can see it.
//
// A world whose "Workspace" document says StartsApplications = true has applications really started: the
// bundle's executable (or the executable named), detached, as a process of this Mac whose main bundle
// (RS_MAIN_BUNDLE) is the bundle, with this process's display and other environment; its pid is
// recorded with the launch as "ProcessIdentifier". An application that cannot be started is refused. A
// checked application (mac/SignedApplication.h) starts from the sealed copy of its executable, never
// from the file; an executable checked for its owner (mac/OwnedExecutable.h) from the file held open
// when it was checked. Such a world's web addresses (http, https) and file URLs open in the application
// its "Browser" names (a Mac path), started in the same way with the URL as its one argument; the URL's
// entry then also has "Application" and "ProcessIdentifier". A browser that cannot be started refuses
// the URL; other schemes are only recorded.
//
// Refused, with nothing recorded: a text that does not form an absolute URL (a scheme, then only URL
// characters with well-formed "%" escapes; http and https need a host), a file URL or a file whose
// path does not exist in the platform root, an application that does not exist there.

#include <string>

namespace mac {

struct SignedApplication;
struct OwnedExecutable;

inline constexpr const char* kWorkspaceOpenURLJournalKind = "WorkspaceOpenURL";
inline constexpr const char* kWorkspaceOpenFileJournalKind = "WorkspaceOpenFile";
inline constexpr const char* kWorkspaceLaunchApplicationJournalKind = "WorkspaceLaunchApplication";
inline constexpr const char* kWorkspaceWorldDocument = "Workspace";

class Workspace {
public:
    // openURL: in the default application for its scheme.
    static bool openURL(const std::string& url);
    // openFile: a Mac path in the default application for the file.
    static bool openFile(const std::string& macPath);
    // launchApplication: the application (a bundle or an executable) at an absolute Mac path.
    static bool launchApplication(const std::string& macPath);
    // The bundle of a checked application, its program started from the sealed copy of the bytes that
    // were checked (never read from the bundle again); recorded under the bundle's path.
    static bool launchSignedApplication(const SignedApplication& application);
    // An executable checked for its owner, started from the file held open when it was checked, with its
    // bundle as its main bundle; recorded under the executable's path.
    static bool launchOwnedExecutable(const OwnedExecutable& executable);
    // Whether launched applications are really started (the world's "Workspace" document).
    static bool startsApplications();

    // fullPathForApplication: the bundle "<name>.app" (the name may carry ".app") in /Applications, its
    // Utilities folder, the user's Applications folder or /System/Library/CoreServices, in that order;
    // empty when none exists in the platform root.
    static std::string fullPathForApplication(const std::string& name);

    // Whether the text forms an absolute URL as openURL takes it.
    static bool isWellFormedURL(const std::string& url);
};

} // namespace mac
