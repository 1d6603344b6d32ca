#include "mac/WebNavigationPolicy.h"

#include <filesystem>

#include "mac/HttpGate.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"

namespace mac {

namespace {

bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

WebNavigation refuse(const std::string& url, std::string reason) {
    WebNavigationPolicy::journalRefusal(url, reason);
    WebNavigation navigation;
    navigation.reason = std::move(reason);
    return navigation;
}

WebNavigation decideFile(const std::string& url, WebNavigationPolicy::Origin origin) {
    const std::optional<std::string> named = pathForFileURL(url);
    if (!named)
        return refuse(url, "a file URL naming another host");
    std::string macPath = *named;
    if (origin == WebNavigationPolicy::Origin::Page) {
        try {
            macPath = PlatformRoot::macPathOf(*named);
        } catch (const PathError&) {
            return refuse(url, "a file outside the platform root");
        }
    }
    std::string why;
    const std::optional<std::filesystem::path> hostPath = PlatformRoot::tryMap(macPath, &why);
    if (!hostPath)
        return refuse(url, "a file outside the platform root");
    // Judged where the path leads: a link inside the root may lead into the state folder.
    std::error_code ec, stateEc;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(*hostPath, ec);
    const std::filesystem::path state = std::filesystem::weakly_canonical(PlatformRoot::stateFolder(), stateEc);
    if (ec || stateEc)
        return refuse(url, "a file whose links cannot be followed");
    if (isInsideFolder(resolved, state) || resolved == state)
        return refuse(url, "the world's state folder");
    WebNavigation navigation;
    navigation.allowed = true;
    navigation.loadURL = fileURLForPath(hostPath->string());
    return navigation;
}

} // namespace

void WebNavigationPolicy::journalRefusal(const std::string& url, const std::string& reason) {
    Journal::record(kWebNavigationRefusedJournalKind,
                    Value::dictionary({{"URL", HttpGate::loggableURL(url.c_str())}, {"Reason", reason}}));
}

WebNavigation WebNavigationPolicy::decide(const std::string& url, Origin origin) {
    const std::optional<UrlParts> parts = parseUrl(url);
    if (!parts)
        return refuse(url, "not a URL");
    if (parts->scheme == "file")
        return decideFile(url, origin);
    if (parts->scheme != "http" && parts->scheme != "https")
        return refuse(url, "the scheme \"" + parts->scheme + "\" is not allowed");
    const HttpDestination destination = HttpGate::resolve(url.c_str());
    if (!destination.allowed)
        return refuse(url, destination.reason);
    WebNavigation navigation;
    navigation.allowed = true;
    navigation.loadURL = url;
    navigation.connectTo = destination.connectTo;
    return navigation;
}

} // namespace mac
