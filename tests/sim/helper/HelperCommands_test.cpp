// The general helper commands through the client against the real stand-in helper: files inside
// the root, refused paths, the network world state, allow-listed tools, and a helper that dies or
// hangs in the middle of a command.

#include "support/HelperFixture.h"

#include "mac/Clock.h"
#include "mac/HelperConnection.h"
#include "world/Lan.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <future>

namespace simhelper {
namespace {

namespace fs = std::filesystem;
using mac::Value;

// Holds the connected controller that the tests send their commands through. What a command did is
// then read back without the helper's word for it: from files under root_, from the
// mac::WorldState documents or from the mac::Journal entries.
class HelperCommandsTest : public SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so without this
        // check the controller would be connected on a half-built fixture.
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
    }

    // The mask drops the file type bits and keeps the permission, set-id and sticky bits: a
    // regular file with st_mode 0100775 gives 0775. The struct starts zeroed, so a failed stat is
    // reported and the test goes on with a mode of 0.
    mode_t modeOf(const std::string& macPath) {
        struct stat st {};
        EXPECT_EQ(::stat(root_.host(macPath).c_str(), &st), 0) << macPath;
        return st.st_mode & 07777;
    }

    // An empty journal gives a null Value, because back() on an empty container is undefined.
    Value lastCommand() {
        auto entries = mac::Journal::entries("HelperCommand");
        return entries.empty() ? Value() : entries.back();
    }

    std::shared_ptr<SMJobBlessAppController> controller_;
};

// The steps build on one another: the folder made first holds the files written next, which the
// recursive mode change and the removal then act on. That is why the commands are asserted and the
// checks between them are mostly expectations.
TEST_F(HelperCommandsTest, FileCommandsActInsideTheRoot) {
    const std::string folder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud";
    ASSERT_TRUE(controller_->ensurePathExists(folder + "/Cache/Settings"));
    EXPECT_TRUE(fs::is_directory(root_.host(folder + "/Cache/Settings")));

    const std::string settings = folder + "/Cache/Settings/Settings.xml";
    mac::Data bytes{'<', 'S', '/', '>'};
    // Modes travel as decimal numbers whose digits are read as octal. The 775 passed here must
    // come back from stat as 0775; taken as a plain number it would be 01407.
    ASSERT_TRUE(controller_->writeData(bytes, settings, 775));
    EXPECT_EQ(root_.readFile(settings), "<S/>");
    EXPECT_EQ(modeOf(settings), 0775u);

    // The plist is read back straight from the host file, so the check doesn't depend on another
    // helper command.
    ASSERT_TRUE(controller_->writePlist(Value::dictionary({{"Installed", true}}), folder + "/prefs.plist", 644));
    auto plist = mac::readPlistFile(root_.host(folder + "/prefs.plist"));
    ASSERT_TRUE(plist);
    EXPECT_TRUE((*plist)["Installed"].asBool());

    // The last argument asks for recursion. Settings.xml lies three levels below the folder and
    // still goes from 0775 to 0700; the owner's execute bit stays set, which keeps the folders
    // searchable for their owner.
    ASSERT_TRUE(controller_->chmodOnFile(folder, 700, true));
    EXPECT_EQ(modeOf(settings), 0700u);
    EXPECT_EQ(modeOf(folder + "/Cache"), 0700u);

    // Cache still holds Settings/Settings.xml, so this removes a tree that isn't empty.
    ASSERT_TRUE(controller_->removePath(folder + "/Cache"));
    EXPECT_FALSE(fs::exists(root_.host(folder + "/Cache")));
    EXPECT_FALSE(controller_->removePath(folder + "/Cache")) << "nothing left to remove";
}

TEST_F(HelperCommandsTest, CopyAppliesTheModeAndZeroKeepsTheCopiedOne) {
    root_.writeFile("/private/tmp/source/tool", "x");
    // The source gets 0600, a mode none of the other rows ask for, so a kept mode can be told from
    // an applied one: 0 leaves 0600, while 755 gives 0755 and 640 gives 0640.
    fs::permissions(root_.host("/private/tmp/source/tool"), fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        int mode;
        mode_t expected;
    } cases[] = {{0, 0600}, {755, 0755}, {640, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode in the folder name gives each row its own target, such as "/Applications/Copy
        // 755/deep/tool". The parent folders don't exist yet, so the copy has to make them.
        const std::string target = "/Applications/Copy " + std::to_string(c.mode) + "/deep/tool";
        ASSERT_TRUE(controller_->copyPath("/private/tmp/source/tool", target, c.mode));
        EXPECT_EQ(root_.readFile(target), "x");
        EXPECT_EQ(modeOf(target), c.expected);
    }
    // A folder can't be copied into itself, since the copy would then be part of what is being
    // copied.
    EXPECT_FALSE(controller_->copyPath("/private/tmp/source", "/private/tmp/source/inside", 0));
    EXPECT_FALSE(controller_->copyPath("/private/tmp/source/tool", "/private/tmp/x", 9999)) << "not a mode";
}

TEST_F(HelperCommandsTest, PathsOutsideTheRootOrInItsStateAreRefused) {
    // A sibling of the root on the host, named after it: a root called "r" gets "r-outside", so
    // roots with different names beside each other don't share the folder.
    const fs::path outside = root_.path().parent_path() / (root_.path().filename().string() + "-outside");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root_.host("/private/tmp/escape"));
    // The rows name a path that climbs out, one that isn't absolute, one that passes a link to the
    // outside folder, one in the simulation's state and the root itself.
    struct Case {
        const char* path;
    } cases[] = {{"/../escaped"}, {"relative/path"}, {"/private/tmp/escape/file"}, {"/.sim/state/WiFi.plist"}, {"/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(controller_->writeData({'x'}, c.path, 644));
        // Checked right after the write, because the next command adds its own journal entry and
        // lastCommand() returns the newest.
        EXPECT_FALSE(lastCommand()["Error"].asString().empty());
        EXPECT_FALSE(controller_->removePath(c.path));
        EXPECT_FALSE(controller_->copyPath("/System/Library/CoreServices/SystemVersion.plist", c.path, 0));
    }
    // The link pointed here, so an empty folder shows that nothing came through it. The WiFi
    // document must still read as a dictionary, as it would not after being overwritten with "x"
    // or removed.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(mac::WorldState::read("WiFi").isDictionary());
    // The rule holds for the source as well: a copy must not bring a host file into the root.
    EXPECT_FALSE(controller_->copyPath("/../../etc/hostname", "/private/tmp/hostname", 0));
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/hostname")));
    fs::remove_all(outside);
}

TEST_F(HelperCommandsTest, DequarantineRemovesTheAttributeThroughoutTheFolder) {
    root_.writeFile("/Applications/Q.app/Contents/Info.plist", "x");
    const auto file = root_.host("/Applications/Q.app/Contents/Info.plist");
    // Linux takes ordinary attributes on files under the "user." prefix, hence the longer name.
    // Where the file system has no such attributes the call fails, and the test is skipped because
    // there would be nothing to remove.
    if (::setxattr(file.c_str(), "user.com.apple.quarantine", "0081", 4, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    ASSERT_TRUE(controller_->dequarantineFolder("/Applications/Q.app"));
    char buf[16];
    // getxattr returns the length of the value, or -1 when the attribute is absent. The file lies
    // two levels below the folder named in the command, so the removal must have gone down the
    // tree.
    EXPECT_LT(::getxattr(file.c_str(), "user.com.apple.quarantine", buf, sizeof buf), 0);
    EXPECT_FALSE(controller_->dequarantineFolder("/Applications/Missing.app"));
}

TEST_F(HelperCommandsTest, NetworkCommandsChangeOnlyTheWorldState) {
    const std::string wifi = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";
    const std::string pppoe = "PPPOE-SERVICE";
    // Adds a PPPoE service beside the adapters already in the document. It starts enabled, so
    // switching it off further down is a real change.
    mac::WorldState::update("Network", [&](Value& doc) {
        doc.mutableDictionary()["Services"].set(
            pppoe, Value::dictionary({{"Interface", Value::dictionary({{"Type", "PPP"}, {"SubType", "PPPoE"}})},
                                      {"Enabled", true},
                                      {"Configuration", Value::dictionary({{"PPP", Value(mac::Dictionary{})}})}}));
    });

    Value conflicting;
    ASSERT_TRUE(controller_->getConflictingPPPServices(&conflicting));
    EXPECT_EQ(conflicting, Value::array({pppoe}));

    ASSERT_TRUE(controller_->setService(pppoe, false));
    EXPECT_FALSE(mac::WorldState::read("Network")["Services"][pppoe]["Enabled"].asBool());
    ASSERT_TRUE(controller_->getConflictingPPPServices(&conflicting));
    EXPECT_EQ(conflicting, Value::array({pppoe})) << "disabled services are still listed, to be switched back";
    EXPECT_FALSE(controller_->setService("NO-SUCH-SERVICE", true));

    Value nonDHCP;
    ASSERT_TRUE(controller_->getNonDHCPAdapterConfigurations(&nonDHCP));
    EXPECT_EQ(nonDHCP.size(), 0u) << "both adapters use DHCP and the disabled PPPoE service is left out";
    Value manual = Value::dictionary({{"IPv4", Value::dictionary({{"ConfigMethod", "Manual"}})}});
    // A manual configuration moves the Wi-Fi service into the list that was empty a moment ago,
    // and the reply maps its identifier to the same configuration that was set.
    ASSERT_TRUE(controller_->setAdapterConfiguration(manual, wifi));
    ASSERT_TRUE(controller_->getNonDHCPAdapterConfigurations(&nonDHCP));
    EXPECT_EQ(nonDHCP[wifi], manual);

    ASSERT_TRUE(controller_->enableEthernetAdapters(false));
    // Kept in a named variable so that the document outlives the loop over its services; a
    // temporary inside the range expression could end before the first pass.
    const Value network = mac::WorldState::read("Network");
    for (const auto& [id, service] : network["Services"].dictionaryValue())
        if (service["Interface"]["Type"].asString() == "Ethernet") {
            EXPECT_FALSE(service["Enabled"].asBool());
            EXPECT_FALSE(service.contains("State"));
        }
    EXPECT_TRUE(controller_->refreshEthernetAdapters());
    EXPECT_TRUE(controller_->flushDNSCache());
    EXPECT_TRUE(controller_->clearARPTable());
}

// The adapter refresh renews a cabled service from the router at the cable's end; no cable, no state.
TEST_F(HelperCommandsTest, TheEthernetRefreshRenewsACabledServiceFromItsRouter) {
    const std::string ethernet = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0001";
    sim::lan::Lan lan;
    lan.name = "home";
    lan.address = "192.168.0.1";
    lan.macAddress = "00:1A:2B:3C:4D:5E";
    lan.endpoint = "127.0.0.9:8080";
    // The cable names its network by the text "home", which has to match lan.name.
    sim::lan::publish(lan);
    ASSERT_TRUE(sim::lan::setCable(ethernet, "home"));

    ASSERT_TRUE(controller_->refreshEthernetAdapters());
    const Value ipv4 = mac::WorldState::read("Network")["Services"][ethernet]["State"]["IPv4"];
    EXPECT_EQ(ipv4["Router"].asString(), "192.168.0.1");
    // The signature joins the router's address and hardware address, so both must have come from
    // the LAN published above.
    EXPECT_EQ(ipv4["NetworkSignature"].asString(),
              "IPv4.Router=192.168.0.1;IPv4.RouterHardwareAddress=00:1A:2B:3C:4D:5E");
    const auto refreshes = mac::Journal::entries("AdapterRefresh");
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(refreshes.back()["Services"][ethernet].asString(), "192.168.0.101");

    ASSERT_TRUE(sim::lan::setCable(ethernet, ""));
    // This refresh succeeds too, but it must drop the State left by the first one, or a stale
    // router address would remain.
    ASSERT_TRUE(controller_->refreshEthernetAdapters());
    EXPECT_FALSE(mac::WorldState::read("Network")["Services"][ethernet].contains("State"));
}

TEST_F(HelperCommandsTest, NilIdentifiersAndArgumentsSendNothing) {
    // Connecting may already have journaled commands, so the count is compared with its value here
    // and not with zero.
    const auto before = journalCount("HelperCommand");
    std::string out = "x", err = "x";
    EXPECT_FALSE(controller_->setService(std::nullopt, true));
    // Two halves of one rule: first a configuration without an identifier, then an identifier
    // without a configuration.
    EXPECT_FALSE(controller_->setAdapterConfiguration(Value(mac::Dictionary{}), std::nullopt));
    EXPECT_FALSE(controller_->setAdapterConfiguration(Value(), std::string("id")));
    EXPECT_FALSE(controller_->launchCtlWithArguments(Value()));
    EXPECT_FALSE(controller_->launchElevatedTask(std::nullopt, std::nullopt, Value(), &out, &err));
    EXPECT_EQ(journalCount("HelperCommand"), before);
}

TEST_F(HelperCommandsTest, OnlyAllowListedToolsRunWithTheirPathsMapped) {
    root_.writeFile("/private/tmp/work/a.txt", "payload");
    std::string out, err;
    // The source is relative and is resolved against the working folder, the target is an absolute
    // Mac path; both must end up in the same folder of the root.
    ASSERT_TRUE(controller_->launchElevatedTask(std::string("/bin/cp"), std::string("/private/tmp/work"),
                                                Value::array({"-f", "a.txt", "/private/tmp/work/b.txt"}), &out, &err))
        << err;
    EXPECT_EQ(root_.readFile("/private/tmp/work/b.txt"), "payload");

    // Refused are a shell, a plain file of the root named as a tool, sources that climb out by an
    // absolute and by a relative path, and a folder tucked into an option.
    struct Case {
        const char* tool;
        Value arguments;
    } refused[] = {
        {"/bin/sh", Value::array({"-c", "true"})},
        {"/private/tmp/work/a.txt", Value::array({})},
        {"/bin/cp", Value::array({"/../../etc/hostname", "/private/tmp/work/c.txt"})},
        {"/bin/cp", Value::array({"../../../../etc/hostname", "c.txt"})},
        {"/bin/cp", Value::array({"--target-directory=/tmp", "/private/tmp/work/a.txt"})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.tool);
        EXPECT_FALSE(controller_->launchElevatedTask(std::string(c.tool), std::string("/private/tmp/work"), c.arguments,
                                                     &out, &err));
    }
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/work/c.txt")));

    // The system tools' stand-in runs with its arguments as given.
    ASSERT_TRUE(mac::writePlistFile(root_.host("/Library/LaunchDaemons/x.plist"),
                                    Value::dictionary({{"Label", "com.example.x"}})));
    ASSERT_TRUE(controller_->launchElevatedTask(std::string("/bin/launchctl"), std::nullopt,
                                                Value::array({"load", "-w", "/Library/LaunchDaemons/x.plist"}), &out,
                                                &err));
    // Read before the next launchctl call, which would put its own entry at the back.
    auto calls = mac::Journal::entries("SystemTool");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back()["Arguments"], Value::array({"load", "-w", "/Library/LaunchDaemons/x.plist"}));
    EXPECT_TRUE(controller_->launchCtlWithArguments(Value::array({"list"})));
}

TEST_F(HelperCommandsTest, HelperDyingMidCommandAnswersNoAndLeavesTheConnectionBroken) {
    // The fault names a command, FlushDNSCache, and has to stand in the world state before that
    // command is sent.
    mac::WorldState::write("HelperFaults", Value::dictionary({{"Crash", Value::array({"FlushDNSCache"})}}));
    EXPECT_FALSE(controller_->flushDNSCache());
    // This command is in no fault list. It fails because the connection broke with the one before
    // it and isn't made anew.
    EXPECT_FALSE(controller_->ensurePathExists("/private/tmp/after"));
    Value services;
    EXPECT_FALSE(controller_->getConflictingPPPServices(&services));
    EXPECT_TRUE(services.isNull());
    std::string out = "x";
    EXPECT_FALSE(controller_->launchElevatedTask(std::string("/bin/cp"), std::nullopt, Value(), &out, nullptr));
    // The "x" put in beforehand must be gone, so a caller can't take old output for the failed
    // task's. A null pointer for the error text is accepted.
    EXPECT_EQ(out, "");
    EXPECT_TRUE(controller_->isValid()) << "a broken connection is not noticed, as on the Mac";
}

TEST_F(HelperCommandsTest, HungHelperTimesOutOnTheClockSeam) {
    mac::WorldState::write("HelperFaults", Value::dictionary({{"Stall", Value::array({"RefreshEthernetAdapters"})}}));
    // Set before the call starts, so that its wait for the reply is measured in virtual time from
    // the beginning.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    // The call blocks until it times out, so it needs a thread of its own while the test moves the
    // clock. Without std::launch::async the work could be deferred, and wait_for would then not
    // report it ready. The loop allows 500 waits of 10 ms, about five real seconds.
    auto pending = std::async(std::launch::async, [&] { return controller_->refreshEthernetAdapters(); });
    // Virtual time passes only as the test moves it: well past the reply time-out, in steps.
    for (int i = 0; i < 500 && pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i)
        mac::Clock::advance(10000);
    // A wait of zero just asks for the state. The assertion guards get(), which would block for as
    // long as the call hangs.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(pending.get());
}

} // namespace
} // namespace simhelper
