#include "world/World.h"

#include "mac/ConfinedTree.h"
#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "world/CodeSigning.h"
#include "world/Files.h"
#include "world/OwnFolder.h"
#include "world/Tls.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace fs = std::filesystem;

namespace {

// The maker's host names when a world does not name them.
const std::pair<const char*, const char*> kMakerHostRoles[] = {
    {"Redirect", "redir.tarvolk.lan"},
    {"Web", "www.tarvolk.lan"},
    {"Update", "update.tarvolk.lan"},
    {"Services", "services.tarvolk.lan"},
    {"Download", "download.tarvolk.lan"},
    {"Support", "support.tarvolk.lan"},
    {"MainstreamSupport", "vd.support.tarvolk.lan"},
};

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void writePlist(const fs::path& file, const mac::Value& value, mode_t mode = 0644) {
    std::string error;
    if (!mac::writePlistFile(file, value, mac::PlistFormat::Xml, &error, mode))
        throw std::runtime_error(error);
}

// What a layout writes first into the root's state folder, so that a later layout knows the folder for
// one of its own and may replace what is in it.
const char* const kRootMarker = ".sim/world-root";
// A root laid out before the marker existed keeps the world's copy there.
const char* const kEarlierRootMarker = ".sim/world.plist";
// ./run's lock of the world, in the state folder: it holds it while the layout runs, so the layout keeps it.
const char* const kStateFolder = ".sim";
const char* const kRunLock = "run.lock";

// Whether the path is a folder (not a link) of this user's.
bool ownFolder(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Whether the state folder holds ./run's lock and nothing else (or nothing): what a run leaves in a folder it
// claimed before the layout.
bool holdsRunLockAlone(const fs::path& state) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(state, ec))
        if (entry.path().filename() != kRunLock || !fs::is_regular_file(entry.symlink_status(ec)))
            return false;
    return !ec;
}

// Whether the root holds nothing, or ./run's lock alone.
bool emptyButForTheRunLock(const fs::path& root) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
        if (entry.path().filename() != kStateFolder || !ownFolder(entry.path()) || !holdsRunLockAlone(entry.path()))
            return false;
    return !ec;
}

// Why no world may be laid out in the folder, or nothing. The folder is the user's and writable by the user alone,
// sticky or not; every folder above it (above where links on its path lead) is the user's or root's and writable
// by no one else unless sticky (as /tmp): another user could otherwise plant or swap its files, or move it aside.
// Each link on the way is the user's or root's (the folder rule: world/OwnFolder.h). ./run checks the same before it
// builds anything (its check_world_folder and unfit_folder).
std::optional<std::string> unfitWorldFolder(const fs::path& root) {
    const uid_t me = ::geteuid();
    // The path as the kernel walks it, each link read and followed here.
    std::deque<std::string> rest;
    for (const fs::path& part : fs::absolute(root).relative_path())
        rest.push_back(part.string());
    fs::path reached = "/";
    int links = 0;
    while (!rest.empty()) {
        const std::string part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            reached = reached.parent_path();
            continue;
        }
        const fs::path next = reached / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            reached = next;
            continue;
        }
        if (st.st_uid != me && st.st_uid != 0)
            return next.string() + " is a link of another user's; the simulated world is reached only through links "
                                   "of your own";
        std::error_code ec;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec || ++links > 40)
            return next.string() + " cannot be followed";
        if (target.is_absolute())
            reached = "/";
        std::vector<std::string> parts;
        for (const fs::path& p : target.relative_path())
            parts.push_back(p.string());
        rest.insert(rest.begin(), parts.begin(), parts.end());
    }
    const auto unfit = [](const fs::path& folder, FolderPlace place) -> std::optional<std::string> {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0)
            return std::nullopt;
        return unfitFolder(st, folder.string(), place, "the simulated world goes");
    };
    if (auto why = unfit(reached, FolderPlace::Itself))
        return why;
    for (fs::path folder = reached; folder != folder.parent_path();) {
        folder = folder.parent_path();
        if (auto why = unfit(folder, FolderPlace::Above))
            return why;
    }
    return std::nullopt;
}

// Refuses (before anything is touched) a root that is not a missing folder, an empty one, or one that
// an earlier layout made: laying out a world replaces what is in the folder. Nor is a world laid out in a
// folder another user could change (unfitWorldFolder).
void checkLayoutTarget(const fs::path& root) {
    std::error_code ec;
    const std::string refusal = "refusing to lay out a world in " + root.string() + ": ";
    const fs::file_status status = fs::symlink_status(root, ec);
    if (fs::exists(status) && !fs::is_directory(fs::status(root, ec)))
        throw RefusedRoot(refusal + "it is not a folder");
    if (const auto why = unfitWorldFolder(root))
        throw RefusedRoot(refusal + *why);
    if (!fs::exists(status) || emptyButForTheRunLock(root))
        return;
    if (fs::is_regular_file(fs::symlink_status(root / kRootMarker, ec)) ||
        fs::is_regular_file(fs::symlink_status(root / kEarlierRootMarker, ec)))
        return;
    throw RefusedRoot(refusal + "the folder holds files that no world layout made (a world is laid out only in a "
                                "missing or empty folder, or over an earlier world); nothing was changed");
}

// Empties the root for a fresh layout, keeping the folder itself and ./run's lock in the state folder (the run
// holds both while the layout runs).
void emptyRoot(const fs::path& root) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.path().filename() == kStateFolder && ownFolder(entry.path())) {
            for (const fs::directory_entry& inner : fs::directory_iterator(entry.path()))
                if (inner.path().filename() != kRunLock || !fs::is_regular_file(inner.symlink_status()))
                    fs::remove_all(inner.path());
            continue;
        }
        fs::remove_all(entry.path());
    }
}

// Writes the file whole as a new file (0600 while it is written) renamed over its name: a link standing there is
// replaced, never written through.
void writeLaidOutFile(const fs::path& file, const std::string& bytes, mode_t mode) {
    fs::create_directories(file.parent_path());
    mac::FileDescriptor folder(::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string why;
    if (!folder || !mac::replaceFileAt(folder.get(), file.filename().string(), bytes, mode, &why))
        throw std::runtime_error("cannot write " + file.string() + (why.empty() ? "" : ": " + why));
}

std::string readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Copies what is in the folder (links in it followed: it is the checkout's or the build's) into the target, over
// what is there. Folders are made with the layout's umask; each file is written whole and then given its source's
// mode without anyone else's write (fs::copy would give a copy its source's own mode, 0666 in a checkout made with
// umask 000).
void copyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        const fs::file_status status = entry.status();
        if (fs::is_directory(status))
            copyTree(entry.path(), target);
        else if (fs::is_regular_file(status))
            writeLaidOutFile(target, readWholeFile(entry.path()), static_cast<mode_t>(status.permissions()) & 0755);
    }
}

void writeExecutableWrapper(const fs::path& file, const fs::path& program) {
    writeLaidOutFile(file, "#!/bin/sh\nexec \"" + program.string() + "\" \"$@\"\n", 0755);
}

// The layout's umask for as long as it runs: the caller's, and never group or others' write, so that nothing it
// makes is writable by anyone but the user (a member of the user's group could swap the stand-ins).
class ClosedUmask {
public:
    ClosedUmask() : saved_(::umask(077)) { ::umask(saved_ | 022); }
    ~ClosedUmask() { ::umask(saved_); }
    ClosedUmask(const ClosedUmask&) = delete;
    ClosedUmask& operator=(const ClosedUmask&) = delete;

private:
    mode_t saved_;
};

// A folder named relative to another that stays inside it ("." for the folder itself).
bool isPlainRelativePath(const std::string& path) {
    const fs::path rel = fs::path(path).lexically_normal();
    return !path.empty() && rel.is_relative() && (rel.empty() || *rel.begin() != "..");
}

} // namespace

// Joins a Mac path below the root without going through the process-wide mapper, since the
// world tool lays out roots other than the current one.
fs::path underRoot(const fs::path& root, const std::string& macPath) {
    fs::path rel = fs::path(macPath).relative_path().lexically_normal();
    if (rel.empty() || *rel.begin() == "..")
        throw std::runtime_error("world path escapes the root: " + macPath);
    return root / rel;
}

mac::Value worldSection(const fs::path& worldFile, const std::string& name) {
    if (worldFile.empty())
        return mac::WorldState::read(name);
    std::string error;
    auto world = mac::readPlistFile(worldFile, &error);
    if (!world)
        throw std::runtime_error("cannot read world file " + worldFile.string() + ": " + error);
    return (*world)[name];
}

mac::Value makerHosts(const mac::Value& makerSection) {
    mac::Value hosts = mac::Value(mac::Dictionary{});
    for (const auto& [role, fallback] : kMakerHostRoles)
        hosts.set(role, lowerAscii(makerSection["Hosts"][role].asString(fallback)));
    return hosts;
}

std::vector<std::string> makerHostNames(const mac::Value& makerSection) {
    const mac::Value hosts = makerHosts(makerSection);
    std::vector<std::string> names;
    for (const auto& [role, fallback] : kMakerHostRoles) {
        const std::string& host = hosts[role].string();
        if (!host.empty() && std::find(names.begin(), names.end(), host) == names.end())
            names.push_back(host);
    }
    return names;
}

mac::Value loadWorld(const fs::path& file) {
    std::string error;
    auto world = mac::readPlistFile(file, &error);
    if (!world)
        throw std::runtime_error("cannot read world file " + file.string() + ": " + error);
    if (!world->isDictionary() || !(*world)["Host"].isDictionary())
        throw std::runtime_error("world file " + file.string() + " has no Host dictionary");
    return *world;
}

void layoutRoot(const mac::Value& world, const fs::path& root, const LayoutOptions& options) {
    if (root.empty() || fs::absolute(root) == fs::path("/"))
        throw RefusedRoot("refusing to lay out a world at " + root.string());
    checkLayoutTarget(root);
    const ClosedUmask closed;
    // The folder itself and ./run's lock stay (the run holds them while it uses the world); what else is in it goes.
    if (options.fresh && fs::is_directory(root))
        emptyRoot(root);
    fs::create_directories(root);
    // The marker first, so that a layout that fails half way can be run again over what it left.
    if (!mac::PlatformRoot::makePrivateFolders(root / ".sim"))
        throw std::runtime_error("cannot make the state folder in " + root.string());
    if (!fs::exists(fs::symlink_status(root / kRootMarker)))
        writeLaidOutFile(root / kRootMarker,
                         "A platform root laid out from a world: laying out a world here again replaces this folder.\n",
                         0644);

    const mac::Value& host = world["Host"];
    const std::string user = host["User"].asString("admin");
    const std::string home = "/Users/" + user;

    for (const char* folder :
         {"/Applications", "/Library/Application Support", "/Library/Logs", "/Library/LaunchDaemons",
          "/Library/PrivilegedHelperTools", "/Library/Preferences/SystemConfiguration", "/Library/Receipts",
          "/System/Library/CoreServices", "/Volumes", "/usr/bin", "/usr/sbin", "/private/var/log", "/private/tmp",
          "/var/root/Library/Preferences"})
        fs::create_directories(underRoot(root, folder));
    for (const char* sub : {"/Library/Logs", "/Library/Preferences", "/Library/Application Support", "/Desktop"})
        fs::create_directories(underRoot(root, home + sub));
    // The world's own state holds its passwords and keys: for its processes only.
    mac::PlatformRoot::makePrivateFolders(root / ".sim" / "state");

    mac::Value version = mac::Value::dictionary({
        {"ProductName", "Mac OS X"},
        {"ProductVersion", host["OSVersion"].asString("10.8.5")},
        {"ProductBuildVersion", host["OSBuild"].asString("12F45")},
    });
    writePlist(underRoot(root, "/System/Library/CoreServices/SystemVersion.plist"), version);

    mac::Value languages = host["Languages"].isArray() ? host["Languages"] : mac::Value::array({"en"});
    mac::Value globalPreferences = mac::Value::dictionary({{"AppleLanguages", languages}});
    // The region format, when the world names one ("en_US"); without it the first language stands in.
    if (host["Locale"].isString())
        globalPreferences.set("AppleLocale", host["Locale"]);
    writePlist(underRoot(root, home + "/Library/Preferences/.GlobalPreferences.plist"), globalPreferences);

    for (const auto& bundle : world["Bundles"].arrayValue()) {
        const std::string path = bundle["Path"].asString();
        if (path.empty())
            throw std::runtime_error("a bundle in the world has no Path");
        fs::path contents = underRoot(root, path) / "Contents";
        fs::create_directories(contents / "Resources");
        fs::create_directories(contents / "MacOS");
        if (bundle["Info"].isDictionary())
            writePlist(contents / "Info.plist", bundle["Info"]);
        if (bundle["Resources"].isString() && !options.sourceFolder.empty()) {
            fs::path from = options.sourceFolder / bundle["Resources"].string();
            if (fs::exists(from))
                copyTree(from, contents / "Resources");
        }
        if (options.programFolder.empty())
            continue;
        // What the build makes for the bundle (drawn pictures, each language's files): the contents of
        // each build folder named go into the Resources folder (or the folder of it the key names).
        for (const auto& [into, built] : bundle["BuiltResources"].dictionaryValue()) {
            const fs::path target = contents / "Resources" / into;
            const fs::path from = options.programFolder / built.asString();
            if (!isPlainRelativePath(into) || !isPlainRelativePath(built.asString()))
                throw std::runtime_error("a bundle's built resources name a folder outside their own: " + into + " " +
                                         built.asString());
            if (!fs::is_directory(from))
                continue;
            copyTree(from, target);
        }
        for (const auto& [name, program] : bundle["Executables"].dictionaryValue()) {
            fs::path target = options.programFolder / program.asString();
            writeExecutableWrapper(contents / "MacOS" / name, target);
        }
        // Privileged helpers the bundle carries for job blessing, with the information the
        // platform embeds in a helper's executable kept beside it.
        for (const auto& [label, helper] : bundle["LaunchServices"].dictionaryValue()) {
            fs::path file = contents / "Library" / "LaunchServices" / label;
            writeExecutableWrapper(file, options.programFolder / helper["Program"].asString());
            mac::Value embedded = mac::Value::dictionary({
                {"Info", mac::Value::dictionary(
                             {{"CFBundleIdentifier", label}, {"CFBundleVersion", helper["Version"].asString("1.0")}})},
                {"Launchd",
                 mac::Value::dictionary(
                     {{"Label", label}, {"MachServices", mac::Value::dictionary({{label + ".mach", true}})}})},
            });
            writePlist(fs::path(file.string() + ".embedded.plist"), embedded);
        }
    }

    // Stand-in system programs (job blessing and the like) at their Mac paths.
    if (!options.programFolder.empty())
        for (const auto& [macPath, program] : world["Tools"].dictionaryValue())
            writeExecutableWrapper(underRoot(root, macPath), options.programFolder / program.asString());

    // The Mac's network services: the SystemConfiguration preferences mirror their "Network" state.
    if (world["Network"].isDictionary())
        mac::sysconfig::writePreferencesFromNetwork(
            world["Network"], underRoot(root, mac::sysconfig::kPreferencesMacPath), host["ComputerName"].asString());

    // The root's own certificate authority, and the maker's services' certificate.
    tls::layoutRootCredentials(root / ".sim", world["Maker"].isDictionary() ? makerHostNames(world["Maker"])
                                                                            : std::vector<std::string>{});

    // Every other section seeds the world state document of the same name; "Files" describes the
    // files it laid out.
    // Update packages the world's own identity signs carry their signatures before they are laid out.
    const mac::Value files = signPackages(world["CodeSigning"], world["Files"], root, options.sourceFolder);
    for (const auto& [section, content] : world.dictionaryValue()) {
        if (section == "Host" || section == "Bundles" || section == "Tools")
            continue;
        const mac::Value document = section == "Files" ? layoutFiles(files, root, options) : content;
        writePlist(root / ".sim" / "state" / (section + ".plist"), document, 0600);
    }

    // Bundles signed with the world's own keys, once their contents and the trust document stand.
    layoutCodeSigning(world["CodeSigning"], root);

    writePlist(root / ".sim" / "world.plist", world, 0600);
}

} // namespace sim
