#include "mac/Host.h"

#include "mac/PlatformRoot.h"

#include <cstdlib>
#include <mutex>

namespace mac {

namespace {
std::mutex gHostLock;
bool gLoaded = false;
Value gHost;

Value loadHost() {
    std::lock_guard<std::mutex> lock(gHostLock);
    if (!gLoaded) {
        auto world = readPlistFile(PlatformRoot::stateFolder() / "world.plist");
        gHost = world ? (*world)["Host"] : Value();
        gLoaded = true;
    }
    return gHost;
}
} // namespace

Value Host::description() {
    return loadHost();
}

void Host::reload() {
    std::lock_guard<std::mutex> lock(gHostLock);
    gLoaded = false;
    gHost = Value();
}

std::string Host::userName() {
    return loadHost()["User"].asString("admin");
}

int Host::userID() {
    if (const char* env = std::getenv("RS_SIM_UID"); env && *env)
        return std::atoi(env);
    return static_cast<int>(loadHost()["UserID"].asInteger(501));
}

std::vector<std::string> Host::groups() {
    std::vector<std::string> out;
    const Value host = loadHost();
    for (const auto& g : host["Groups"].arrayValue())
        out.push_back(g.asString());
    return out;
}

std::string Host::homeDirectory() {
    return runsAsRoot() ? "/var/root" : "/Users/" + userName();
}

std::string Host::libraryFolder() {
    return runsAsRoot() ? "/Library" : homeDirectory() + "/Library";
}

std::string Host::systemVersion() {
    std::string error;
    auto path = PlatformRoot::tryMap("/System/Library/CoreServices/SystemVersion.plist", &error);
    if (!path)
        return {};
    auto plist = readPlistFile(*path);
    return plist ? (*plist)["ProductVersion"].asString() : std::string();
}

void Host::systemVersionParts(int& major, int& minor, int& patch) {
    major = minor = patch = 0;
    std::string v = systemVersion();
    int* parts[] = {&major, &minor, &patch};
    std::size_t pos = 0;
    for (int* part : parts) {
        if (pos >= v.size())
            break;
        *part = std::atoi(v.c_str() + pos);
        auto dot = v.find('.', pos);
        if (dot == std::string::npos)
            break;
        pos = dot + 1;
    }
}

Value Host::screens() {
    return loadHost()["Screens"];
}

} // namespace mac
