#include "world/World.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <stdlib.h>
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
