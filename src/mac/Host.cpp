/*
 * Answers questions about the simulated Mac from one dictionary, the "Host" entry of world.plist
 * in the platform root's state folder. The first question reads that file through loadHost(), and
 * later ones share the cached result under a lock until reload() drops it. The login names, groups
 * and home folder build on that dictionary and on the user id, which the environment can override,
 * so the same world gives other answers when the program runs as root. The system version has its
 * own plist, read anew on each call, and the bitness comes from the running executable.
 */
#include "mac/Host.h"

#include "mac/PlatformRoot.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace mac {

namespace {
std::mutex gHostLock;
// Kept apart from gHost because a missing world also counts as loaded: the null value is cached,
// and a world laid out afterwards is seen only after reload().
bool gLoaded = false;
Value gHost;
std::atomic<std::uint64_t> gGeneration{0};

// Returns by value, made while the lock is held, so a caller never keeps a reference to gHost that
// reload() could reset under it.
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
    // Raised with the lock still held and the cache already dropped, so a caller that sees the new
    // number cannot get the old facts from loadHost().
    gGeneration.fetch_add(1);
}

std::uint64_t Host::generation() {
    return gGeneration.load();
}

std::string Host::userName() {
    return loadHost()["User"].asString("admin");
}

int Host::userID() {
    // Read on each call, outside the cache, so a change applies without reload(); an empty
    // variable counts as unset.
    if (const char* env = std::getenv("RS_SIM_UID"); env && *env)
        return std::atoi(env);
    return static_cast<int>(loadHost()["UserID"].asInteger(501));
}

std::string Host::currentUserName() {
    return runsAsRoot() ? "root" : userName();
}

std::string Host::fullUserName() {
    return runsAsRoot() ? "System Administrator" : loadHost()["FullName"].asString();
}

std::vector<std::string> Host::groupMembers(const std::string& group) {
    std::vector<std::string> members;
    if (group == "admin" || group == "wheel")
        members.push_back("root");
    const std::vector<std::string> loginGroups = groups();
    if (std::find(loginGroups.begin(), loginGroups.end(), group) != loginGroups.end())
        members.push_back(userName());
    return members;
}

std::vector<std::string> Host::groups() {
    std::vector<std::string> out;
    // The named local outlives the loop; a temporary in the range expression could be destroyed
    // before the first element is read.
    const Value host = loadHost();
    for (const auto& g : host["Groups"].arrayValue())
        out.push_back(g.asString());
    return out;
}

std::string Host::homeDirectory() {
    return runsAsRoot() ? "/var/root" : "/Users/" + userName();
}

std::string Host::expandTildeInPath(const std::string& path) {
    if (path.empty() || path.front() != '~')
        return path;
    const std::size_t slash = path.find('/');
    // For "~bob/Docs/" the slash is at 4, so the user is the 3 characters "bob" and the result
    // "/Users/bob/Docs"; "~/Docs" gives an empty user.
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home;
    if (user.empty())
        home = homeDirectory();
    else if (user == "root")
        home = "/var/root";
    else if (user == userName())
        home = "/Users/" + user;
    else
        return path;
    std::string expanded = slash == std::string::npos ? home : home + path.substr(slash);
    while (expanded.size() > 1 && expanded.back() == '/')
        expanded.pop_back();
    return expanded;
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
    // "10.6.8" is read from positions 0, 3 and 5, as atoi stops at each dot. Parts that the text
    // lacks stay 0, so "10.6" has patch 0.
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

std::vector<Host::ScreenFrames> Host::screenFrames() {
    std::vector<ScreenFrames> frames;
    const Value list = screens();
    if (!list.isArray())
        return frames;
    for (const Value& screen : list.arrayValue()) {
        if (!screen.isDictionary())
            continue;
        ScreenFrames frame;
        frame.width = screen["Width"].asReal(0);
        frame.height = screen["Height"].asReal(0);
        if (frame.width <= 0 || frame.height <= 0)
            continue;
        // Only accepted screens count: if the first entry has no size, the next valid one becomes
        // the main screen at 0. After a screen 1440 wide at 0, the default is 1440.
        frame.x = screen["X"].asReal(frames.empty() ? 0 : frames.back().x + frames.back().width);
        frame.y = screen["Y"].asReal(0);
        const Value& visible = screen["VisibleFrame"];
        if (visible.isDictionary()) {
            // Each missing key falls back to the full frame's value, with no menu bar taken off.
            frame.visibleX = visible["X"].asReal(frame.x);
            frame.visibleY = visible["Y"].asReal(frame.y);
            frame.visibleWidth = visible["Width"].asReal(frame.width);
            frame.visibleHeight = visible["Height"].asReal(frame.height);
        } else {
            // The origin is at the bottom, so a bar at the top shortens the height and leaves
            // visibleY alone: 900 becomes 878. The minimum keeps a very low screen from going
            // negative.
            const double menuBar = frames.empty() ? std::min(kMenuBarHeight, frame.height) : 0;
            frame.visibleX = frame.x;
            frame.visibleY = frame.y;
            frame.visibleWidth = frame.width;
            frame.visibleHeight = frame.height - menuBar;
        }
        frames.push_back(frame);
    }
    return frames;
}

std::uint64_t Host::memoryBytes() {
    constexpr std::int64_t kDefaultMemory = 4LL * 1024 * 1024 * 1024;
    const std::int64_t bytes = loadHost()["MemoryBytes"].asInteger(kDefaultMemory);
    // Zero and negative sizes are replaced before the cast, which would turn -1 into a huge
    // unsigned number.
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(kDefaultMemory);
}

int Host::mainImageBitness() {
    // The class byte of the program's own ELF header: 1 for 32-bit, 2 for 64-bit images.
    std::ifstream image("/proc/self/exe", std::ios::binary);
    char header[5] = {};
    // The magic is split in two literals because "\x7FE" would be read as one longer hex escape.
    // An image that cannot be read or is not ELF falls back to this build's pointer size.
    if (!image.read(header, sizeof header) || std::memcmp(header,
                                                          "\x7F"
                                                          "ELF",
                                                          4) != 0)
        return static_cast<int>(sizeof(void*) * 8);
    return header[4] == 2 ? 64 : 32;
}

std::int32_t Host::gestalt(std::uint32_t selector) {
    int major = 0, minor = 0, patch = 0;
    systemVersionParts(major, minor, patch);
    switch (selector) {
    case 0x73797331: // 'sys1'
        return major;
    case 0x73797332: // 'sys2'
        return minor;
    case 0x73797333: // 'sys3'
        return patch;
    case 0x73797376: { // 'sysv'
        auto bcd = [](int v) { return ((v / 10) % 10) * 16 + v % 10; };
        // For 10.6.8, bcd(10) is 16, and 16 * 256 + 6 * 16 + 8 is 4200, or 0x1068. The caps keep
        // minor and patch within one hex digit each, so 10.15.7 gives 0x1097.
        return bcd(major) * 256 + std::min(minor, 9) * 16 + std::min(patch, 9);
    }
    case 0x73797361: { // 'sysa': 2 for PowerPC, 10 for Intel
        const std::string architecture = loadHost()["Architecture"].asString("intel");
        return architecture == "intel" ? 10 : architecture == "ppc" ? 2 : 0;
    }
    default:
        return 0;
    }
}

Value Host::platformProperty(const std::string& key) {
    return loadHost()["Platform"][key];
}

} // namespace mac
