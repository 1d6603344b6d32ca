/*
 * Finds a bundle's files by building Mac paths from its stored path, mapping them to host paths
 * only to check or read them; the lookups hand back Mac paths. A Bundle keeps no copy of its
 * Info.plist, so each query asks for the file anew. The only shared state is the explicitly set
 * main path, guarded by a mutex.
 */
#include "mac/Bundle.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"

#include <cstdlib>
#include <mutex>

namespace mac {

namespace {
std::mutex gMainLock;
std::string gMainPath;

// The error_code overload keeps exists from throwing; a path that cannot be mapped or checked
// counts as absent.
bool macPathExists(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    std::error_code ec;
    return host && std::filesystem::exists(*host, ec);
}
} // namespace

// The path is chosen anew on each call, so setMainBundlePath affects later calls but not Bundles
// already handed out.
std::shared_ptr<Bundle> Bundle::main() {
    std::lock_guard<std::mutex> lock(gMainLock);
    std::string path = gMainPath;
    if (path.empty()) {
        if (const char* env = std::getenv("RS_MAIN_BUNDLE"); env && *env)
            path = env;
        else
            path = Host::description()["MainBundle"].asString("/Volumes/Tarvolk/Setup.app");
    }
    return std::make_shared<Bundle>(path);
}

void Bundle::setMainBundlePath(const std::string& macPath) {
    std::lock_guard<std::mutex> lock(gMainLock);
    // An empty path brings back the fallbacks in main().
    gMainPath = macPath;
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& macPath) {
    return std::make_shared<Bundle>(macPath);
}

bool Bundle::exists() const {
    return macPathExists(path_);
}

Value Bundle::infoDictionary() const {
    auto host = PlatformRoot::tryMap(contentsPath() + "/Info.plist");
    if (!host)
        return {};
    auto v = readPlistFile(*host);
    // A plist whose root is not a dictionary counts as none.
    return v && v->isDictionary() ? *v : Value();
}

Value Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    return infoDictionary()[key];
}

std::string Bundle::bundleIdentifier() const {
    return infoDictionary()["CFBundleIdentifier"].asString();
}

std::string Bundle::executablePath() const {
    const std::string name = infoDictionary()["CFBundleExecutable"].asString();
    // A name with a slash would not be a direct entry of Contents/MacOS.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string path = executableFolder() + "/" + name;
    return macPathExists(path) ? path : std::string();
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& subfolder) const {
    // "icon" with type "png" gives "icon.png"; without a type the name is used whole.
    std::string file = type.empty() ? name : name + "." + type;
    std::string folder = subfolder.empty() ? resourcePath() : appendPathComponent(resourcePath(), subfolder);
    std::string candidate = appendPathComponent(folder, file);
    if (macPathExists(candidate))
        return candidate;
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForAuxiliaryExecutable(const std::string& name) const {
    std::string candidate = appendPathComponent(executableFolder(), name);
    if (macPathExists(candidate))
        return candidate;
    return std::nullopt;
}

} // namespace mac
