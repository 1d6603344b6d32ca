#pragma once
// NSWorkspace's opening of URLs and files. Nothing is opened here: what the system would have shown
// in the browser or its default application is recorded in the journal (kind "WorkspaceOpenURL" with
// member "URL", kind "WorkspaceOpenFile" with member "Path"), so tests can see it.
//
// Refused, with nothing recorded: a text that does not form an absolute URL (a scheme, then only URL
// characters with well-formed "%" escapes; http and https need a host), a file URL or a file whose
// path does not exist in the platform root.

#include <string>

namespace mac {

inline constexpr const char* kWorkspaceOpenURLJournalKind = "WorkspaceOpenURL";
inline constexpr const char* kWorkspaceOpenFileJournalKind = "WorkspaceOpenFile";

class Workspace {
public:
    // openURL: in the default application for its scheme.
    static bool openURL(const std::string& url);
    // openFile: a Mac path in the default application for the file.
    static bool openFile(const std::string& macPath);

    // Whether the text forms an absolute URL as openURL takes it.
    static bool isWellFormedURL(const std::string& url);
};

} // namespace mac
