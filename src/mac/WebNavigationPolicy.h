#pragma once
// Where an embedded web view may go (WebView's policy delegate, decided before any load). Allowed: files
// inside the platform root (never the world's own state folder, which holds its secrets) and http or https
// to loopback or to a destination the HTTP gate maps to loopback. Anything else is refused before a
// connection exists and journalled as "WebNavigationRefused" {"URL", "Reason"} (credentials in the URL
// masked).
//
// The program names files by their Mac paths ("file:///Library/..."); the web engine sees them at their
// place on the host, so a navigation the page itself starts (a link) names host paths: decide() takes both,
// by origin.

#include <string>

namespace mac {

inline constexpr const char* kWebNavigationRefusedJournalKind = "WebNavigationRefused";

struct WebNavigation {
    bool allowed = false;
    // What the web engine loads: a file URL of the host path inside the root, or the http(s) URL itself.
    std::string loadURL;
    // For a destination the gate maps: "<loopback ip>:<port>"; empty otherwise.
    std::string connectTo;
    // Why it was refused.
    std::string reason;
};

class WebNavigationPolicy {
public:
    enum class Origin {
        Program, // a URL the program asked for: file URLs name Mac paths
        Page,    // a navigation started inside a page: file URLs name host paths
    };

    // The decision; a refusal is journalled.
    static WebNavigation decide(const std::string& url, Origin origin = Origin::Program);
    // Journals a refusal decided elsewhere (the web engine's own checks, e.g. of a certificate).
    static void journalRefusal(const std::string& url, const std::string& reason);
};

} // namespace mac
