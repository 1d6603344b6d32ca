// Host facts, bundles, user defaults, the journal and the system log in a laid-out root.

#include "mac/Bundle.h"
#include "mac/Host.h"
#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "mac/UserDefaults.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Host, ReadsTheWorldsHostPart) {
    testsupport::TempRoot root;
    EXPECT_EQ(mac::Host::userName(), "tester");
    EXPECT_EQ(mac::Host::userID(), 501);
    EXPECT_EQ(mac::Host::homeDirectory(), "/Users/tester");
    EXPECT_EQ(mac::Host::libraryFolder(), "/Users/tester/Library");
    EXPECT_EQ(mac::Host::systemVersion(), "10.8.5");
    int a, b, c;
    mac::Host::systemVersionParts(a, b, c);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{10, 8, 5}));
    auto groups = mac::Host::groups();
    EXPECT_NE(std::find(groups.begin(), groups.end(), "admin"), groups.end());
}

TEST(Host, RootUsesTheSystemLibrary) {
    testsupport::TempRoot root;
    ::setenv("RS_SIM_UID", "0", 1);
    EXPECT_TRUE(mac::Host::runsAsRoot());
    EXPECT_EQ(mac::Host::libraryFolder(), "/Library");
    ::unsetenv("RS_SIM_UID");
}

TEST(Bundle, MainBundleReadsInfoAndResources) {
    testsupport::TempRoot root;
    auto bundle = mac::Bundle::main();
    EXPECT_EQ(bundle->bundlePath(), "/Volumes/Tarvolk/Setup.app");
    EXPECT_TRUE(bundle->exists());
    EXPECT_EQ(bundle->bundleIdentifier(), "com.tarvolk.didezez.setup");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").string(), "1.0");
    EXPECT_EQ(bundle->pathForResource("1033", "", "lcid"), "/Volumes/Tarvolk/Setup.app/Contents/Resources/lcid/1033");
    EXPECT_FALSE(bundle->pathForResource("missing", "xml"));
    EXPECT_FALSE(bundle->pathForAuxiliaryExecutable("DeruDediza"));

    auto none = mac::Bundle::atPath("/Applications/Nothing.app");
    EXPECT_FALSE(none->exists());
    EXPECT_TRUE(none->infoDictionary().isNull());
}

TEST(UserDefaults, SearchesArgumentsThenAppThenGlobalThenRegistered) {
    testsupport::TempRoot root;
    auto& d = mac::UserDefaults::standard();
    d.registerDefaults(mac::Value::dictionary({{"xml", "registered"}, {"only", "registered"}}));
    EXPECT_EQ(d.stringForKey("only"), "registered");
    EXPECT_EQ(d.arrayForKey("AppleLanguages").at(0).string(), "en");

    d.setObject("xml", "app");
    EXPECT_EQ(d.stringForKey("xml"), "app");
    d.setArguments({"Setup", "-xml", "/tmp/Settings.xml", "-mode", "x", "stray"});
    EXPECT_EQ(d.stringForKey("xml"), "/tmp/Settings.xml");
    EXPECT_EQ(d.stringForKey("mode"), "x");
    EXPECT_TRUE(d.objectForKey("stray").isNull());

    d.setArguments({});
    d.removeObject("xml");
    EXPECT_EQ(d.stringForKey("xml"), "registered");
    EXPECT_TRUE(d.dictionaryForKey("AppleLanguages").isNull());
}

TEST(Journal, RecordsEntriesFromSeveralProcessesInOrder) {
    testsupport::TempRoot root;
    mac::Journal::record("launch", mac::Value::dictionary({{"Path", "/Applications/X.app"}}));
    pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 20; ++i)
            mac::Journal::record("child", mac::Value::dictionary({{"Index", i}}));
        ::_exit(0);
    }
    for (int i = 0; i < 20; ++i)
        mac::Journal::record("parent", mac::Value::dictionary({{"Index", i}}));
    int status = 0;
    ::waitpid(child, &status, 0);

    auto all = mac::Journal::entries();
    ASSERT_EQ(all.size(), 41u);
    EXPECT_EQ(all[0]["Kind"].string(), "launch");
    EXPECT_EQ(all[0]["Path"].string(), "/Applications/X.app");
    auto childEntries = mac::Journal::entries("child");
    ASSERT_EQ(childEntries.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(childEntries[static_cast<size_t>(i)]["Index"].asInteger(), i);
    mac::Journal::clear();
    EXPECT_TRUE(mac::Journal::entries().empty());
}

TEST(SystemLog, WritesIntoTheRootsSystemLog) {
    testsupport::TempRoot root;
    mac::SystemLog::setEchoToStderr(false);
    mac::SystemLog::log("Assertion failed: %@ (%d)", "x > 0", 12);
    mac::SystemLog::setEchoToStderr(true);
    std::string text = root.readFile(mac::SystemLog::logFileMacPath());
    EXPECT_NE(text.find("Assertion failed: x > 0 (12)\n"), std::string::npos) << text;
}

} // namespace

#include "mac/WorldState.h"

namespace {

TEST(WorldState, SeededFromTheWorldAndUpdatedAcrossProcesses) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("WiFi", mac::Value::dictionary({{"Power", true}, {"Counter", 0}}));
    testsupport::TempRoot root(world);
    EXPECT_TRUE(mac::WorldState::read("WiFi")["Power"].asBool());
    EXPECT_TRUE(mac::WorldState::read("Absent").isNull());
    std::uint64_t before = mac::WorldState::generation("WiFi");

    std::vector<pid_t> children;
    for (int c = 0; c < 3; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < 20; ++i)
                mac::WorldState::update("WiFi", [](mac::Value& doc) {
                    doc.set("Counter", static_cast<long long>(doc["Counter"].asInteger() + 1));
                });
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    EXPECT_EQ(mac::WorldState::read("WiFi")["Counter"].asInteger(), 60);
    EXPECT_EQ(mac::WorldState::generation("WiFi"), before + 60);
    EXPECT_THROW(mac::WorldState::read("../escape"), std::invalid_argument);
}

} // namespace
