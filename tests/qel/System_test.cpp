// Qel::System: OS versions and names from the world's system version file, the processes of the
// simulated Mac, platform properties and the current user.

#include "qel/System.h"

#include "qel/Io.h"
#include "qel/QelTestSupport.h"
#include "qel/Version.h"

#include "mac/Clock.h"
#include "mac/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using Qel::OsVersion;
using Qel::String;
using Qel::System;
using QelTest::S;

// Checks version values on their own, then what Qel::System answers about a simulated Mac. Most
// System tests create a TempRoot whose world supplies the host facts, so the expected answers
// follow from that world and not from the machine running the tests. The SystemProcesses fixture
// adds an application bundle and a bare tool to its root; its process tests start them through
// mac::Task and look up the resulting process ids, while its last test reads versions out of
// Info.plist files.
TEST(OsVersion, ParseCompareAndText) {
    // Parsing does not fail on odd text; a part that cannot be used becomes zero and the others
    // keep their places. So "10..8" keeps 8 as its third part, and 70000, too large for 16 bits,
    // gives 0 and not the wrapped 4464. A sixth part is dropped.
    const std::pair<const char*, OsVersion> parsed[] = {
        {"10.6.8", OsVersion(10, 6, 8)},           {"10..8", OsVersion(10, 0, 8)}, {"10.70000", OsVersion(10, 0, 0)},
        {"1.2.3.4.5.6", OsVersion(1, 2, 3, 4, 5)}, {"-1.2", OsVersion(0, 2, 0)},   {"", OsVersion()},
    };
    for (const auto& [text, expected] : parsed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(OsVersion::Parse(S(text)), expected);
    }
    // Trailing zero parts are left out of the text, but zeros before a later nonzero part stay, as
    // in "1.0.0.0.5". The zero version keeps a single "0".
    const std::pair<OsVersion, const char*> texts[] = {
        {OsVersion(10, 6, 8), "10.6.8"},
        {OsVersion(10, 0, 0), "10"},
        {OsVersion(), "0"},
        {OsVersion(1, 0, 0, 0, 5), "1.0.0.0.5"},
    };
    for (const auto& [version, text] : texts)
        EXPECT_EQ(version.ToString(), S(text));
    // Parts compare as numbers: 10 is above 9, although "10.9.9" would sort after "10.10.0" as
    // text. The next line shows that a difference in the fifth part alone decides too.
    EXPECT_EQ(OsVersion::Compare(OsVersion(10, 10, 0), OsVersion(10, 9, 9)), 1);
    EXPECT_EQ(OsVersion::Compare(OsVersion(10, 6, 8), OsVersion(10, 6, 8, 0, 1)), -1);
    EXPECT_EQ(OsVersion::Compare(OsVersion(10, 6, 0), OsVersion(10, 6, 0)), 0);
    // The first argument is the number after "10.", so 6, 8, 2 gives 10.6.8.2. With 11 the first
    // two parts become zero while the 8 and the 2 are kept.
    EXPECT_EQ(OsVersion::FromMacOsX(6, 8, 2), OsVersion(10, 6, 8, 2));
    EXPECT_EQ(OsVersion::FromMacOsX(11, 8, 2), OsVersion(0, 0, 8, 2));
    EXPECT_EQ(OsVersion(1, 2, 3, 4, 5).WithoutFifthPart(), OsVersion(1, 2, 3, 4));
    EXPECT_TRUE(OsVersion().IsZero());
    EXPECT_FALSE(OsVersion(0, 0, 0, 0, 1).IsZero());
}

TEST(System, NamesFollowTheWorldsSystemVersionFile) {
    struct Case {
        const char* version;
        // The kind is the second part of a 10.x version, held at 10 for the newer 10.12.2.
        // Versions 10.3.9 and 9.2.2 give 0, the kind that goes with the unsupported name.
        int kind;
        // The name is built from the kind and the third part of the version. That is why 10.12.2
        // reads "Mac OS X 10.10.2", and why the unsupported name still ends in ".9" or ".2".
        const char* name;
        // Each decimal digit of the version takes one hex digit: two for the first part, then one
        // each for the second and third. A part above 9 does not fit and is held at 9, so 10.10.5
        // gives 0x1095 and 10.4.11 gives 0x1049.
        std::int32_t gestalt;
    } cases[] = {
        {"10.6.8", 6, "Mac OS X 10.6.8", 0x1068},
        {"10.10.5", 10, "Mac OS X 10.10.5", 0x1095},
        {"10.12.2", 10, "Mac OS X 10.10.2", 0x1092},
        {"10.4.11", 4, "Mac OS X 10.4.11", 0x1049},
        {"10.3.9", 0, "Mac OS (unsupported version).9", 0x1039},
        {"9.2.2", 0, "Mac OS (unsupported version).2", 0x0922},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        testsupport::TempRoot root(QelTest::WorldWithHost({{"OSVersion", c.version}}));
        EXPECT_EQ(System::GetOsVersion(), OsVersion::Parse(S(c.version)).WithoutFifthPart());
        EXPECT_EQ(System::GetOsKind(), c.kind);
        EXPECT_EQ(System::GetOsFriendlyName(), S(c.name));
        EXPECT_EQ(System::GetGestaltValue(0x73797376 /* 'sysv' */), c.gestalt);
        // A selector that is not answered gives 0, not an error.
        EXPECT_EQ(System::GetGestaltValue(0x61626364 /* 'abcd' */), 0);
    }
}

TEST(System, UserFacts) {
    {
        testsupport::TempRoot root;
        EXPECT_EQ(System::GetUserName(), S("tester"));
        EXPECT_EQ(System::GetFullUserName(), S("tester"));
        EXPECT_TRUE(System::IsUserAdmin());
        EXPECT_FALSE(System::IsRoot());
        ::setenv("RS_SIM_UID", "0", 1);
        // The simulated user id comes from the environment and is read anew here, since the same
        // TempRoot answered false just before. The variable belongs to the whole process, so it
        // has to be unset before the next block expects an ordinary user.
        EXPECT_TRUE(System::IsRoot());
        EXPECT_EQ(System::GetUserName(), S("root"));
        EXPECT_EQ(System::GetFullUserName(), S("System Administrator"));
        EXPECT_TRUE(System::IsUserAdmin());
        ::unsetenv("RS_SIM_UID");
    }
    {
        testsupport::TempRoot root(
            QelTest::WorldWithHost({{"Groups", mac::Value::array({"staff", "everyone"})}, {"FullName", "Tess Ter"}}));
        EXPECT_EQ(System::GetFullUserName(), S("Tess Ter"));
        // Membership decides this answer: with just "staff" and "everyone" in the host's groups
        // the user is no administrator.
        EXPECT_FALSE(System::IsUserAdmin());
    }
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"User", "t\xC3\xA9ster"}}));
        // This world changes the user's name alone, and the non-ASCII letter in it is enough to
        // turn the answer to false.
        EXPECT_FALSE(System::IsUserAdmin());
    }
}

TEST(System, PlatformPropertiesFromTheRegistry) {
    {
        testsupport::TempRoot root;
        EXPECT_EQ(System::GetModel(), S("MacBookPro8,1"));
        EXPECT_EQ(System::GetProductName(), S("MacBookPro8,1"));
        EXPECT_EQ(System::GetManufacturer(), S("Apple Inc."));
        EXPECT_EQ(System::GetSerialNumber(), S("C02TK0XLFH04"));
        EXPECT_TRUE(System::GetPlatformProperty(S("missing")).IsEmpty());
    }
    // Platform properties are raw bytes in the registry. The four entries cover bytes that are not
    // valid UTF-8, no bytes, a value that is not data, and a zero byte in the middle.
    testsupport::TempRoot root(QelTest::WorldWithHost({{"Platform", mac::Value::dictionary({
                                                                        {"model", mac::Data{'X', 0xFF}},
                                                                        {"empty", mac::Data{}},
                                                                        {"number", 7},
                                                                        {"early", mac::Data{'a', 0, 'b'}},
                                                                    })}}));
    // The byte 0xFF cannot occur in UTF-8 and is read as U+FFFD, whose three bytes are EF BF BD;
    // the X before it is kept.
    EXPECT_EQ(System::GetModel(), S("X\xEF\xBF\xBD"));
    EXPECT_TRUE(System::GetPlatformProperty(S("empty")).IsEmpty());
    EXPECT_TRUE(System::GetPlatformProperty(S("number")).IsEmpty());
    // The text ends at the first zero byte, so the "b" after it is lost.
    EXPECT_EQ(System::GetPlatformProperty(S("early")), S("a"));
}

// A program of the simulated Mac that runs until it is told to stop.
class SystemProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        // With exec the shell turns into the sleep, so the process id known from the launch is
        // that of the sleeping program and a signal sent to it ends the program itself.
        root_.writeExecutable("/Applications/X.app/Contents/MacOS/X", "exec sleep 600\n");
        // The Info.plist names X as the bundle's executable, the link between the running file and
        // the application folder that the lookups below depend on.
        mac::writePlistFile(root_.host("/Applications/X.app/Contents/Info.plist"),
                            mac::Value::dictionary({{"CFBundleExecutable", "X"}}));
        root_.writeExecutable("/usr/bin/tool", "exec sleep 600\n");
    }

    // Starts a program by its path inside the simulated Mac and returns without waiting for its
    // end. Input is null and neither output is captured, so the caller has no pipe to serve. The
    // caller owns the task and keeps it for as long as it needs to stop or collect the process.
    std::unique_ptr<mac::Task> Launch(const std::string& macPath) {
        auto task = std::make_unique<mac::Task>();
        task->setLaunchPath(macPath);
        task->setStandardInputNull();
        task->setCaptureOutput(false);
        task->setCaptureError(false);
        task->launch();
        return task;
    }

    // GoogleTest builds a new fixture object for each test, so every test gets its own root, which
    // lasts until the fixture is destroyed.
    testsupport::TempRoot root_;
};

TEST_F(SystemProcesses, ProcessesAreFoundByTheirBundleOrExecutable) {
    auto app = Launch("/Applications/X.app/Contents/MacOS/X");
    auto tool = Launch("/usr/bin/tool");
    const int appId = app->processIdentifier();
    const int toolId = tool->processIdentifier();

    // A process running from inside a bundle is reported as the bundle folder, while a bare tool
    // is reported as its own file.
    EXPECT_EQ(System::GetProcessPath(appId), S("/Applications/X.app"));
    EXPECT_EQ(System::GetProcessPath(toolId), S("/usr/bin/tool"));
    EXPECT_EQ(System::FindProcessByPath(S("/Applications/X.app")), appId);
    // The bundle and its executable both lead to the process. Another path inside the same bundle
    // does not, even with the same file name X, and gives 0.
    EXPECT_EQ(System::FindProcessByPath(S("/Applications/X.app/Contents/MacOS/X")), appId);
    EXPECT_EQ(System::FindProcessByPath(S("/Applications/X.app/Contents/Resources/X")), 0);
    EXPECT_EQ(System::FindProcessByPath(S("/usr/bin/tool")), toolId);
    EXPECT_EQ(System::FindProcessByPath(S("/usr/bin/other")), 0);
    EXPECT_EQ(System::FindProcessByPath(String()), 0);

    // This program stands for the main bundle's.
    const int self = System::GetCurrentProcessId();
    EXPECT_EQ(System::GetProcessPath(self), S("/Volumes/Tarvolk/Setup.app"));
    EXPECT_EQ(System::FindProcessByPath(S("/Volumes/Tarvolk/Setup.app")), self);
    EXPECT_EQ(Qel::Io::GetExecutablePath(), S("/Volumes/Tarvolk/Setup.app"));
    // The folder is the one that holds the bundle, not one inside it, and it ends with a slash.
    EXPECT_EQ(Qel::Io::GetExecutableFolder(), S("/Volumes/Tarvolk/"));
    EXPECT_EQ(System::GetProcessPath(-1), String());

    // Both programs would otherwise sleep for up to 600 seconds.
    app->terminate();
    tool->terminate();
}

TEST_F(SystemProcesses, StatesAndWaitingForTheEnd) {
    // Virtual time lets the limited wait below be checked for exactly 200 ms, which a real clock
    // could not promise.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    auto task = Launch("/usr/bin/tool");
    const int id = task->processIdentifier();
    EXPECT_EQ(System::GetProcessState(id), System::kProcessAlive);

    const std::uint64_t start = mac::Clock::monotonicMs();
    // False means the limit passed with the process still alive.
    EXPECT_FALSE(System::WaitForProcessExit(id, 200));
    EXPECT_EQ(mac::Clock::monotonicMs() - start, 200u);

    // Without a limit the wait is for the process itself, however the clock runs.
    std::thread stopper([&task] { task->terminate(); });
    EXPECT_TRUE(System::WaitForProcessExit(id, 0));
    stopper.join();
    // The program has ended but its parent, this test, has not collected it yet, so it is a
    // zombie. The waits below count that as ended.
    EXPECT_EQ(System::GetProcessState(id), System::kProcessZombie);
    EXPECT_TRUE(System::WaitForProcessExit(id, 200));
    EXPECT_TRUE(System::WaitForProcessExit(id, -1));
    // Collecting the exit status removes the zombie, and the id then names no process. Done
    // earlier, this would leave no zombie state to check above.
    task->waitUntilExit();
    EXPECT_EQ(System::GetProcessState(id), System::kProcessNone);
    EXPECT_EQ(System::GetProcessState(0), System::kProcessNone);
}

TEST_F(SystemProcesses, VersionOfTheBundleHoldingAPath) {
    struct Case {
        mac::Value info;
        const char* version;
    } cases[] = {
        {mac::Value::dictionary({{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "345"}}), "1.2.345.0"},
        {mac::Value::dictionary({{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "4567"}}), "1.2.3.4567"},
        {mac::Value::dictionary({{"CFBundleShortVersionString", "2.5"}}), "2.5.0.0"},
        {mac::Value::dictionary({{"CFBundleVersion", "7.1"}}), "7.1.0.0"},
        {mac::Value::dictionary({{"CFBundleName", "Tool"}}), "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Every round rewrites the same file, so a version remembered from an earlier round would
        // fail the next one.
        mac::writePlistFile(root_.host("/Applications/Tool.app/Contents/Info.plist"), c.info);
        // No file exists at this inner path; the bundle is found from the path's text, and the
        // bundle folder itself gives the same version.
        EXPECT_EQ(Qel::Version::FromBundleAtPath(S("/Applications/Tool.app/Contents/MacOS/Tool")).ToString(),
                  S(c.version));
        EXPECT_EQ(Qel::Version::FromBundleAtPath(S("/Applications/Tool.app")).ToString(), S(c.version));
    }
    // These paths have no bundle to read. "my.apparatus" contains ".app" without ending in it, and
    // Gone.app has the right name but does not exist.
    for (const char* path :
         {"/usr/bin/tool", "/private/tmp/my.apparatus/x", "my.apparatus", "/Applications/Gone.app/x", ""}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Qel::Version::FromBundleAtPath(S(path)).IsZero());
    }
    // The small world's Setup.app: "1.0" and "1.0.4".
    EXPECT_EQ(Qel::Version::OfCurrentApplication().ToString(), S("1.0.1.0"));
}

} // namespace
