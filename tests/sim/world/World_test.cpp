#include "world/World.h"

#include "support/TempRoot.h"

#include "mac/Journal.h"
#include "mac/Workspace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(World, LaysOutTheMacFoldersAndHostFiles) {
    testsupport::TempRoot root;
    for (const char* folder : {"/Applications", "/Library/LaunchDaemons", "/Library/PrivilegedHelperTools",
                               "/Library/Preferences/SystemConfiguration", "/Users/tester/Library/Preferences",
                               "/usr/bin", "/usr/sbin", "/Volumes/Tarvolk/Setup.app/Contents/Resources/lcid/1033"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::is_directory(root.host(folder)));
    }
    auto version = mac::readPlistFile(root.host("/System/Library/CoreServices/SystemVersion.plist"));
    ASSERT_TRUE(version);
    EXPECT_EQ((*version)["ProductVersion"].string(), "10.8.5");
    EXPECT_TRUE(fs::exists(root.path() / ".sim" / "world.plist"));
}

TEST(World, RejectsBadWorlds) {
    auto dir = fs::temp_directory_path() / ("rs-world-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    mac::writePlistFile(dir / "nohost.plist", mac::Value::dictionary({{"Bundles", mac::Value::array({})}}));
    EXPECT_THROW(sim::loadWorld(dir / "nohost.plist"), std::runtime_error);
    EXPECT_THROW(sim::loadWorld(dir / "missing.plist"), std::runtime_error);

    mac::Value escaping = testsupport::TempRoot::smallWorld();
    escaping.mutableDictionary()["Bundles"] =
        mac::Value::array({mac::Value::dictionary({{"Path", "/../../evil.app"}})});
    EXPECT_THROW(sim::layoutRoot(escaping, dir / "root"), std::runtime_error);
    EXPECT_THROW(sim::layoutRoot(escaping, "/"), std::runtime_error);
    fs::remove_all(dir);
}

// Every entry below a folder: relative path -> the file's contents, or "(folder)".
std::map<std::string, std::string> worldTargetListing(const fs::path& top) {
    std::map<std::string, std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        std::ifstream in(entry.path());
        std::stringstream contents;
        if (entry.is_regular_file())
            contents << in.rdbuf();
        listing[fs::relative(entry.path(), top).string()] = entry.is_directory() ? "(folder)" : contents.str();
    }
    return listing;
}

TEST(World, LaysOutOnlyInAMissingOrEmptyFolderOrOverAnEarlierWorld) {
    const mac::Value world = testsupport::TempRoot::smallWorld();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare; // given the folder, which does not exist yet
        bool fresh;
        bool laidOut;
    } cases[] = {
        {"a missing folder", [](const fs::path&) {}, true, true},
        {"an empty folder", [](const fs::path& dir) { fs::create_directories(dir); }, true, true},
        {"an earlier world", [&](const fs::path& dir) { sim::layoutRoot(world, dir); }, true, true},
        {"an earlier world, kept", [&](const fs::path& dir) { sim::layoutRoot(world, dir); }, false, true},
        {"a world laid out before its marker",
         [](const fs::path& dir) {
             fs::create_directories(dir / ".sim");
             std::ofstream(dir / ".sim/world.plist") << "<plist/>";
         },
         true, true},
        {"a user's folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Documents");
             std::ofstream(dir / "Documents/letter.txt") << "keep me";
         },
         true, false},
        {"a user's folder, kept",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Documents");
             std::ofstream(dir / "Documents/letter.txt") << "keep me";
         },
         false, false},
        {"a hidden file alone",
         [](const fs::path& dir) {
             fs::create_directories(dir);
             std::ofstream(dir / ".profile") << "keep me";
         },
         true, false},
        {"a state folder without the marker",
         [](const fs::path& dir) {
             fs::create_directories(dir / ".sim/state");
             std::ofstream(dir / ".sim/state/notes") << "keep me";
         },
         true, false},
        {"a file", [](const fs::path& dir) { std::ofstream(dir) << "keep me"; }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pattern = (fs::temp_directory_path() / "rs-world-target.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path dir = fs::path(pattern) / "root";
        c.prepare(dir);
        const std::map<std::string, std::string> before = worldTargetListing(pattern);
        sim::LayoutOptions options;
        options.fresh = c.fresh;
        if (c.laidOut) {
            sim::layoutRoot(world, dir, options);
            EXPECT_TRUE(fs::exists(dir / ".sim/world-root"));
            EXPECT_TRUE(fs::exists(dir / "System/Library/CoreServices/SystemVersion.plist"));
            // A root laid out in an empty folder can be laid out again.
            EXPECT_NO_THROW(sim::layoutRoot(world, dir));
        } else {
            try {
                sim::layoutRoot(world, dir, options);
                ADD_FAILURE() << "laid out";
            } catch (const sim::RefusedRoot& e) {
                EXPECT_NE(std::string(e.what()).find("refusing to lay out a world in " + dir.string()),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(worldTargetListing(pattern), before) << "nothing changed";
        }
        fs::remove_all(pattern);
    }
}

// A run holds a lock on its world's folder while it uses it: a layout over an earlier world keeps the folder
// itself and replaces what is in it.
TEST(World, ALayoutOverAnEarlierWorldKeepsTheFolderItself) {
    const mac::Value world = testsupport::TempRoot::smallWorld();
    std::string pattern = (fs::temp_directory_path() / "rs-world-again.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = fs::path(pattern) / "root";
    sim::layoutRoot(world, dir);
    std::ofstream(dir / "left-by-a-run") << "gone after the next layout";
    struct stat before {};
    ASSERT_EQ(::stat(dir.c_str(), &before), 0);

    sim::layoutRoot(world, dir);
    struct stat after {};
    ASSERT_EQ(::stat(dir.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fs::exists(dir / "left-by-a-run"));
    EXPECT_TRUE(fs::exists(dir / "System/Library/CoreServices/SystemVersion.plist"));
    fs::remove_all(pattern);
}

// The demo world's Setup bundle carries the management tool the success page starts (the install copies the
// bundle's executables), and its applications really start: the stand-in journals that it ran, from its bundle.
TEST(World, TheDemoWorldsManagementToolReallyStarts) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    ASSERT_TRUE(mac::Workspace::startsApplications());
    const std::string tool = "/Volumes/Tarvolk/Setup.app/Contents/MacOS/Lantrove";
    ASSERT_TRUE(mac::Workspace::launchApplication(tool));
    std::vector<mac::Value> started;
    for (int tries = 0; tries < 6000 && started.empty(); ++tries) {
        started = mac::Journal::entries("LantroveStarted");
        if (started.empty())
            ::usleep(10000); // another process's start: up to a minute
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["Bundle"].asString(), "/Volumes/Tarvolk/Setup.app");
}

// The demo world's Mac opens a web address in the stand-in browser, which says on the terminal (here this
// process's standard output, caught in a file) which address it was asked to open; the journal keeps it too.
TEST(World, TheDemoWorldsBrowserSaysWhichAddressItWasAskedToOpen) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    const std::string url = "https://support.tarvolk.lan/support/Vd51?lcid=1033";
    const fs::path terminal = root.path() / "terminal";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int caught = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_TRUE(saved >= 0 && caught >= 0);
    ::dup2(caught, STDOUT_FILENO);
    ::close(caught);
    const bool opened = mac::Workspace::openURL(url);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_TRUE(opened);

    const auto entries = mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["URL"].asString(), url);
    EXPECT_EQ(entries[0]["Application"].asString(), "/Applications/Web Browser.app");
    const auto pid = static_cast<pid_t>(entries[0]["ProcessIdentifier"].asInteger(0));
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(terminal);
    std::stringstream said;
    said << in.rdbuf();
    EXPECT_EQ(said.str(), "Web Browser (the demo's stand-in) was asked to open " + url + "\n");
}

TEST(World, BundleExecutablesRunTheNamedProgram) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value bundle = world["Bundles"].at(0);
    bundle.set("Executables", mac::Value::dictionary({{"Tool", "true-program"}}));
    world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
    testsupport::TempRoot root(world);
    auto wrapper = root.readFile("/Volumes/Tarvolk/Setup.app/Contents/MacOS/Tool");
    EXPECT_NE(wrapper.find("true-program\" \"$@\""), std::string::npos);
}

} // namespace

namespace {

TEST(World, InstallsHelpersAndToolsFromTheBuildFolder) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value bundle = world["Bundles"].at(0);
    bundle.set("LaunchServices",
               mac::Value::dictionary({{"com.example.helper",
                                        mac::Value::dictionary({{"Program", "sim/helper/x"}, {"Version", "2.1"}})}}));
    world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
    world.set("Tools", mac::Value::dictionary({{"/usr/libexec/smjobbless", "sim/jobbless/y"}}));
    // A folder of its own, so that test runs side by side do not lay out one folder at once.
    std::string pattern = (fs::temp_directory_path() / "rs-world-tools.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    sim::LayoutOptions options;
    options.programFolder = "/build";
    sim::layoutRoot(world, dir, options);
    const fs::path helper = dir / "Volumes/Tarvolk/Setup.app/Contents/Library/LaunchServices/com.example.helper";
    EXPECT_TRUE(fs::exists(helper));
    auto embedded = mac::readPlistFile(helper.string() + ".embedded.plist");
    ASSERT_TRUE(embedded);
    EXPECT_EQ((*embedded)["Info"]["CFBundleVersion"].string(), "2.1");
    EXPECT_TRUE((*embedded)["Launchd"]["MachServices"]["com.example.helper.mach"].asBool());
    EXPECT_TRUE(fs::exists(dir / "usr/libexec/smjobbless"));
    EXPECT_FALSE(fs::exists(dir / ".sim/state/Tools.plist")) << "Tools describe the layout, not world state";
    fs::remove_all(dir);
}

} // namespace

#include "mac/Journal.h"
#include "mac/ResourceFork.h"
#include "mac/ServiceManagement.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCPreferences.h"
#include "mac/url/LoopbackStall.h"
#include "world/Files.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Every folder the state folder holds, and the folder itself, with its permission bits.
std::vector<std::pair<std::string, unsigned>> stateFolderModes(const fs::path& state) {
    std::vector<std::pair<std::string, unsigned>> modes;
    auto add = [&](const fs::path& folder) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        modes.emplace_back(folder.lexically_relative(state.parent_path()).string(), st.st_mode & 07777);
    };
    add(state);
    for (fs::recursive_directory_iterator it(state), end; it != end; ++it)
        if (it->is_directory() && !it->is_symlink())
            add(it->path());
    return modes;
}

TEST(World, EveryFolderOfTheStateFolderIsTheSimulationsAlone) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    // What makes folders there while a world runs.
    struct Writer {
        const char* name;
        std::function<void()> write;
    } writers[] = {
        {"journal", [] { mac::Journal::record("Probe"); }},
        {"stall marker", [] { mac::LoopbackStall::begin("127.0.0.1:4242"); }},
        {"world file", [] { sim::files::put("probe/deep/file.bin", "bytes"); }},
        {"resource fork", [] { mac::createResourceFile("/private/tmp", "Forked", mac::FinderInfo{}); }},
        {"authorization grant",
         [] {
             std::shared_ptr<mac::Authorization> auth;
             mac::Authorization::create({mac::kSMRightBlessPrivilegedHelper},
                                        mac::kAuthorizationFlagInteractionAllowed | mac::kAuthorizationFlagExtendRights,
                                        &auth);
         }},
        {"preferences lock",
         [] {
             auto prefs = mac::sysconfig::Preferences::create("probe");
             ASSERT_TRUE(prefs);
             prefs->lock(true);
             prefs->unlock();
         }},
        {"network mirror", [] { mac::sysconfig::commitPreferences(mac::sysconfig::currentPreferences()); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        w.write();
    }
    const auto modes = stateFolderModes(root.path() / ".sim");
    for (const auto& folder : {"sysconfig", "stalls", "files/probe/deep", "ResourceForks", "authorization"})
        EXPECT_TRUE(std::any_of(modes.begin(), modes.end(),
                                [&](const auto& m) { return m.first.find(folder) != std::string::npos; }))
            << folder << " was not made: the probe no longer reaches it";
    for (const auto& [folder, mode] : modes) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(mode, 0700u);
    }
}

} // namespace

namespace {

// A build folder of its own with a picture and a language file, laid out into a bundle that names them.
struct BuiltResourcesWorld {
    BuiltResourcesWorld() {
        std::string pattern = (fs::temp_directory_path() / "rs-world-built.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            dir = pattern;
        fs::create_directories(dir / "build/resources/pictures");
        fs::create_directories(dir / "build/resources/lcid/1031");
        std::ofstream(dir / "build/resources/pictures/button.png") << "png";
        std::ofstream(dir / "build/resources/lcid/1031/Eula.zinq") << "<TeskWizard/>";
    }
    ~BuiltResourcesWorld() { fs::remove_all(dir); }
    void layOut(const mac::Value& builtResources) {
        mac::Value world = testsupport::TempRoot::smallWorld();
        mac::Value bundle = world["Bundles"].at(0);
        bundle.set("BuiltResources", builtResources);
        world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
        sim::LayoutOptions options;
        options.programFolder = dir / "build";
        sim::layoutRoot(world, dir / "root", options);
    }
    fs::path resources() const { return dir / "root/Volumes/Tarvolk/Setup.app/Contents/Resources"; }
    fs::path dir;
};

TEST(World, BuiltResourcesGoIntoTheBundlesResourcesAndNoFolderOutsideIsNamed) {
    BuiltResourcesWorld built;
    built.layOut(mac::Value::dictionary(
        {{".", "resources/pictures"}, {"lcid", "resources/lcid"}, {"extra", "resources/not-built"}}));
    EXPECT_TRUE(fs::is_regular_file(built.resources() / "button.png"));
    EXPECT_TRUE(fs::is_regular_file(built.resources() / "lcid/1031/Eula.zinq"));
    EXPECT_FALSE(fs::exists(built.resources() / "extra")) << "a folder the build did not make adds nothing";

    for (const auto& [into, from] : std::vector<std::pair<std::string, std::string>>{
             {"../../outside", "resources/pictures"}, {".", "../../etc"}, {"/abs", "resources"}, {".", "/etc"}}) {
        SCOPED_TRACE(into + " <- " + from);
        EXPECT_THROW(built.layOut(mac::Value::dictionary({{into, mac::Value(from)}})), std::runtime_error);
    }
}

} // namespace
