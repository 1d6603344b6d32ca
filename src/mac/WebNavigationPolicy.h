#pragma once
// Where an embedded web view may go: the one decision for every request a web view makes, the page it is asked
// to show, a navigation a page starts and each image, script, style sheet, frame and fetch of a page alike.
// Allowed: files inside the view's web folder (judged where their links lead, never in the world's own state
// folder, which holds its secrets) and http or https to a destination the HTTP gate maps, which the web view
// reaches at its loopback endpoint through the gate's proxy; loopback itself only as such a destination, so a
// page reaches no loopback port the gate does not map. Anything else is refused before a connection or a read
// exists and journalled as "WebNavigationRefused" {"URL", "Reason"} (credentials in the URL masked).
//
// The web engine never sees a file URL: a file is given to it as "web-folder:///<Mac path>" (kWebFolderScheme),
// which the display backend serves itself after this decision, so a page's relative addresses stay in that
// scheme and a page can name no host file (a file URL from a page is refused).

#include <string>

#include "mac/HttpGate.h"

namespace mac {

inline constexpr const char* kWebNavigationRefusedJournalKind = "WebNavigationRefused";
inline constexpr const char* kWebFolderScheme = "web-folder";

struct WebNavigation {
    bool allowed = false;
    // What the web engine loads: the web-folder URL of a file, or the http(s) URL itself.
    std::string loadURL;
    // For a destination the gate maps: "<loopback ip>:<port>"; empty otherwise.
    std::string connectTo;
    // For a file: its place on the host, links followed (what the engine is served).
    std::string hostPath;
    // Why it was refused.
    std::string reason;
};

class WebNavigationPolicy {
public:
    enum class Origin {
        Program, // a URL the program asked for: a file may be named by a file URL of its Mac path
        Page,    // a request of the web engine (a page's navigation or sub-resource): files only as web-folder URLs
    };

    // The decision; a refusal is journalled. webFolder: the Mac path of the folder whose files the view may
    // show; empty: none (every file address is refused).
    static WebNavigation decide(const std::string& url, Origin origin = Origin::Program,
                                const std::string& webFolder = {});
    // The http(s) part of the decision, for the web engine's proxy: the gate's destination, allowed only when
    // the gate maps it to a loopback endpoint; a refusal is journalled. Safe on any thread.
    static HttpDestination decideDestination(const std::string& url);
    // Journals a refusal decided elsewhere (the web engine's own checks, e.g. of a certificate).
    static void journalRefusal(const std::string& url, const std::string& reason);
};

} // namespace mac
