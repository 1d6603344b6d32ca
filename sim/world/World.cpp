#include "world/World.h"

#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "world/CodeSigning.h"
#include "world/Files.h"
#include "world/Tls.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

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

// Refuses (before anything is touched) a root that is not a missing folder, an empty one, or one that
// an earlier layout made: laying out a world replaces what is in the folder.
void checkLayoutTarget(const fs::path& root) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(root, ec);
    if (!fs::exists(status))
        return;
    const std::string refusal = "refusing to lay out a world in " + root.string() + ": ";
    if (!fs::is_directory(fs::status(root, ec)))
        throw RefusedRoot(refusal + "it is not a folder");
    if (fs::is_empty(root, ec) && !ec)
        return;
    if (fs::is_regular_file(fs::symlink_status(root / kRootMarker, ec)) ||
        fs::is_regular_file(fs::symlink_status(root / kEarlierRootMarker, ec)))
        return;
    throw RefusedRoot(refusal + "the folder holds files that no world layout made (a world is laid out only in a "
                                "missing or empty folder, or over an earlier world); nothing was changed");
}

void writeExecutableWrapper(const fs::path& file, const fs::path& program) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::trunc);
    out << "#!/bin/sh\nexec \"" << program.string() << "\" \"$@\"\n";
    out.close();
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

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
    // The folder itself stays (./run holds a lock on it while a run uses the world); what is in it goes.
    if (options.fresh && fs::is_directory(root))
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            fs::remove_all(entry.path());
    fs::create_directories(root);
    // The marker first, so that a layout that fails half way can be run again over what it left.
    if (!mac::PlatformRoot::makePrivateFolders(root / ".sim"))
        throw std::runtime_error("cannot make the state folder in " + root.string());
    if (!fs::exists(root / kRootMarker)) {
        std::ofstream marker(root / kRootMarker, std::ios::trunc);
        marker << "A platform root laid out from a world: laying out a world here again replaces this folder.\n";
        if (!marker.flush())
            throw std::runtime_error("cannot write " + (root / kRootMarker).string());
    }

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
                fs::copy(from, contents / "Resources",
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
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
            fs::create_directories(target);
            fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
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
