/*
 * Decides whether a web view may load a URL and what the engine is given in its place. decide()
 * sorts a URL by scheme: web-folder and file addresses become Mac paths for decideFile(), while
 * http and https go to the HTTP gate through decideDestination(). File checks compare host paths
 * whose links have been followed. Each refusal is journalled once, either by refuse() or by
 * decideDestination().
 */
#include "mac/WebNavigationPolicy.h"

#include <filesystem>
#include <optional>

#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "text/AsciiCase.h"

namespace mac {

namespace {

// Compares whole path components as text, so links must be resolved beforehand. Against /w/site,
// /w/site/a gives "a" and is inside, while /w/site2 gives "../site2" and is not. The folder itself
// gives "." and does not count as inside.
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// The navigation returned keeps allowed at its default, false, and carries just the reason.
WebNavigation refuse(const std::string& url, std::string reason) {
    WebNavigationPolicy::journalRefusal(url, reason);
    WebNavigation navigation;
    navigation.reason = std::move(reason);
    return navigation;
}

// A folder's or file's place on the host with its links followed; none when it is not inside the root.
std::optional<std::filesystem::path> resolvedInRoot(const std::string& macPath) {
    const std::optional<std::filesystem::path> hostPath = PlatformRoot::tryMap(macPath);
    if (!hostPath)
        return std::nullopt;
    std::error_code ec;
    // Follows links in the part of the path that exists and takes the rest as text, so a missing
    // file still gets a place that can be judged.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(*hostPath, ec);
    if (ec)
        return std::nullopt;
    return resolved;
}

WebNavigation decideFile(const std::string& url, const std::string& macPath, const std::string& webFolder) {
    if (webFolder.empty())
        return refuse(url, "a file, and this web view has no web folder");
    // Both sides are resolved, so a link within the web folder that leads out of it is judged by
    // its target and refused.
    const std::optional<std::filesystem::path> folder = resolvedInRoot(webFolder);
    const std::optional<std::filesystem::path> resolved = resolvedInRoot(macPath);
    if (!folder || !resolved || !isInsideFolder(*resolved, *folder))
        return refuse(url, "a file outside the web folder " + webFolder);
    // A web folder that holds the state folder (the root itself) still shows nothing of it.
    std::error_code ec;
    const std::filesystem::path state = std::filesystem::weakly_canonical(PlatformRoot::stateFolder(), ec);
    // The state folder is compared separately because isInsideFolder() is false for the folder
    // itself. If its place cannot be found, the file is refused.
    if (ec || isInsideFolder(*resolved, state) || *resolved == state)
        return refuse(url, "the world's state folder");
    WebNavigation navigation;
    navigation.allowed = true;
    navigation.loadURL = kWebFolderScheme + fileURLForPath(macPath).substr(4);
    navigation.hostPath = resolved->string();
    return navigation;
}

} // namespace

void WebNavigationPolicy::journalRefusal(const std::string& url, const std::string& reason) {
    Journal::record(kWebNavigationRefusedJournalKind,
                    Value::dictionary({{"URL", HttpGate::loggableURL(url.c_str())}, {"Reason", reason}}));
}

HttpDestination WebNavigationPolicy::decideDestination(const std::string& url) {
    HttpDestination destination = HttpGate::resolve(url.c_str());
    // The gate may allow a destination without naming an endpoint to connect to; here that counts
    // as a refusal with its own reason.
    if (destination.allowed && destination.connectTo.empty()) {
        destination.allowed = false;
        destination.reason = destination.host + ":" + std::to_string(destination.port) +
                             " is on loopback but not a destination the gate maps; refused";
    }
    if (!destination.allowed)
        journalRefusal(url, destination.reason);
    return destination;
}

WebNavigation WebNavigationPolicy::decide(const std::string& url, Origin origin, const std::string& webFolder) {
    // A web-folder URL reads as a file URL: the same path, its escapes and dot segments resolved alike.
    const std::size_t colon = url.find(':');
    if (colon != std::string::npos && text::asciiLower(url.substr(0, colon)) == kWebFolderScheme) {
        const std::optional<std::string> macPath = pathForFileURL("file" + url.substr(colon));
        if (!macPath)
            return refuse(url, "a file URL naming another host");
        return decideFile(url, *macPath, webFolder);
    }
    const std::optional<UrlParts> parts = parseUrl(url);
    if (!parts)
        return refuse(url, "not a URL");
    if (parts->scheme == "file") {
        if (origin == Origin::Page)
            return refuse(url, "a file URL from a page");
        const std::optional<std::string> macPath = pathForFileURL(url);
        if (!macPath)
            return refuse(url, "a file URL naming another host");
        return decideFile(url, *macPath, webFolder);
    }
    if (parts->scheme != "http" && parts->scheme != "https")
        return refuse(url, "the scheme \"" + parts->scheme + "\" is not allowed");
    const HttpDestination destination = decideDestination(url);
    // The reason is copied without calling refuse(), because decideDestination() has already
    // journalled it and a second entry would appear.
    if (!destination.allowed) {
        WebNavigation navigation;
        navigation.reason = destination.reason;
        return navigation;
    }
    WebNavigation navigation;
    navigation.allowed = true;
    navigation.loadURL = url;
    navigation.connectTo = destination.connectTo;
    return navigation;
}

} // namespace mac
