// Finding and joining the router over Wi-Fi (set-up key's network, factory-reset networks, the
// user's answers), the rejoin after a reboot, against the router simulator in virtual time.

#include "setup/worker/HotspotDiscovery.h"

#include "WorkerWorld.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Journal.h"

#include <gtest/gtest.h>

namespace {

using namespace workertest;

// Runs router discovery inside a worker step against simulated routers, then checks the result
// code, the values left in the thread dictionary, the questions put to the page and the log. Both
// fixtures register a "discover" step in SetUp() that copies what the tests need into members; one
// sets kUseAirport, the other clears it. The afterDiscovery_ hook lets a test go on within the
// same step, as the reboot tests do. Table tests call freshRun() first, then set the script, then
// run, because freshRun() replaces both worker and harness.
constexpr const char* kNeighbourSSID = "TarvolkQR77Z";
constexpr const char* kNeighbourRouter = "192.168.1.1";

// The rejoin after a reboot: the router comes back, or never does.
struct RejoinCase {
    const char* name;
    bool routerComesBack;
    VazavevAduroroErrorCode code;
};
// The Wi-Fi test starts no router between the rows, so the row that takes the router away has to
// stay last.
constexpr RejoinCase kRejoinCases[] = {{"back", true, 0}, {"never back", false, kVAErrorRouterNeverReady}};

// Without a serial number only the shape of the name counts: a brand word in front and five
// upper-case letters or digits at the end. With a serial number of five or more characters its
// last five must also equal the name's: "TVK10A1234AB12C" ends in "AB12C" and fits "TarvolkAB12C",
// while "XAB12" does not. A shorter serial number cannot be compared and rules nothing out.
TEST(FactoryResetNetworkName, BrandWordAndUpperCaseSuffix) {
    struct Case {
        const char* name;
        std::optional<std::string> serial;
        bool factory;
    } cases[] = {
        {"TarvolkAB12C", std::nullopt, true},
        {"ZorvaAB12C", std::nullopt, true},
        {"Zorva-home-AB12C", std::nullopt, true}, // begins with the word, ends in five
        {"TarvolkAB12c", std::nullopt, false},    // lower-case last character
        {"HomeNetAB12C", std::nullopt, false},
        {"Tarvolk", std::nullopt, false}, // the word alone ends in "rvolk"
        {"TarvolkAB12C", std::string("TVK10A1234AB12C"), true},
        {"TarvolkAB12C", std::string("TVK10A1234XY99Z"), false},
        {"TarvolkAB12C", std::string("ZZZZ"), true}, // four characters: any suffix
        {"TarvolkAB12C", std::string("AB12C"), true},
        {"TarvolkAB12C", std::string("XAB12"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.serial.value_or("none"));
        EXPECT_EQ(discovery::IsFactoryResetNetworkName(c.name, c.serial), c.factory);
    }
}

class HotspotDiscovery : public WorkerWorld {
protected:
    // What discovery left in the thread dictionary, read before the thread ends.
    struct Outcome {
        // Starts at -1, which no test here expects, so a run whose step was never reached cannot
        // pass for a success.
        VazavevAduroroErrorCode code = -1;
        std::string currentSSID, originalSSID, cachedSSID;
        bool hasWirelessPassword = false;
        std::string wirelessPassword;
        std::uint32_t routerAddress = 0;
        std::string workingAdminPassword;
        std::optional<std::string> settingsWirelessPassword;
        mac::Value offered;
    };

    void SetUp() override {
        WorkerWorld::SetUp();
        if (HasFatalFailure())
            return;
        // Drops helper commands recorded by earlier tests, so that the counts and the loop over
        // journal entries see this test's commands only.
        mac::Journal::clear();
        steps_->on("discover", [this](Worker& w) {
            w.setBoolThreadValue(true, WorkerKey::kUseAirport);
            outcome_.code = discovery::discoverHotspotAndDidezez(w);
            outcome_.currentSSID = w.stringThreadValueForKey(WorkerKey::kCurrentWirelessSSID);
            outcome_.originalSSID = w.stringThreadValueForKey(WorkerKey::kOriginalSSID);
            outcome_.cachedSSID = w.stringThreadValueForKey(WorkerKey::kCachedDidezezionSSID);
            // Presence is noted apart from the text, because an empty string alone could not tell
            // a missing password from an empty one.
            outcome_.hasWirelessPassword = w.threadObjectForKey(WorkerKey::kCurrentWirelessPassword).has_value();
            outcome_.wirelessPassword = w.stringThreadValueForKey(WorkerKey::kCurrentWirelessPassword);
            outcome_.routerAddress = w.hotspotIPAddress();
            outcome_.workingAdminPassword = w.stringThreadValueForKey(WorkerKey::kWorkingAdminPassword);
            if (auto settings = w.settings())
                outcome_.settingsWirelessPassword = settings->wirelessPassword();
            std::any list = w.threadObjectForKey(WorkerKey::kMultipleHotspotNetworks);
            if (auto* value = std::any_cast<mac::Value>(&list))
                outcome_.offered = *value;
            // The hook's answer replaces discovery's as the result of the step, while
            // outcome_.code keeps what discovery itself returned.
            if (afterDiscovery_)
                return afterDiscovery_(w, outcome_.code);
            return outcome_.code;
        });
    }

    // The settings file of the set-up key with a serial number.
    void writeSettingsWithSerial(const std::string& ssid, const std::string& wifiPassword,
                                 const std::string& adminPassword, const std::string& serial) {
        // The values go into the attributes as they are, without XML escaping, so callers must not
        // pass quotes, ampersands or angle brackets.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings SerialNumber=\"" + serial +
                          "\" WirelessSSID=\"" + ssid + "\" WirelessPassword=\"" + wifiPassword +
                          "\" AdminPassword=\"" + adminPassword + "\"></Settings>\n";
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(), xml);
        // Settings read from an earlier file must not outlive it, so the shared object is reset
        // after the new file is written.
        HSSettings::resetSharedSettings();
    }

    // A new worker and harness for the next case of a table.
    void freshRun() {
        // Only the outcome, the worker and the harness are renewed. The simulated routers, files,
        // log, journal and afterDiscovery_ carry over from case to case, so tests that count or
        // search them must allow for earlier cases. The script belongs to the harness and has to
        // be set after this call.
        outcome_ = {};
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    void run() {
        // A failed ASSERT leaves only this helper, and the caller's own checks still run. The
        // front() in the message below is evaluated only when the expectation fails, that is, when
        // there is at least one question.
        ASSERT_TRUE(harness_->run());
        EXPECT_TRUE(harness_->unexpectedQuestions().empty()) << harness_->unexpectedQuestions().front();
    }

    Outcome outcome_;
    std::function<VazavevAduroroErrorCode(Worker&, VazavevAduroroErrorCode)> afterDiscovery_;
};

TEST_F(HotspotDiscovery, AFactoryNetworkIsFoundOnceAndJoinedWithTheFactoryPassword) {
    run();
    EXPECT_EQ(outcome_.code, 0);
    EXPECT_EQ(outcome_.currentSSID, kFactorySSID);
    EXPECT_EQ(outcome_.originalSSID, kFactorySSID);
    EXPECT_EQ(outcome_.wirelessPassword, kFactoryWifiPasswordSetting);
    EXPECT_EQ(outcome_.routerAddress, enginetest::kWirelessRouterAddress);
    // Both radios carry the factory name: one network, no question.
    EXPECT_EQ(harness_->count(kHSCMultipleHotspotSSIDsFound), 0u);
    // One saved profile means that the network was joined in a single attempt.
    EXPECT_EQ(helperCalls("wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:"), 1u);
    EXPECT_EQ(outcome_.cachedSSID, kFactorySSID);
    // The probe's GetDeviceSettings carried the factory login.
    EXPECT_FALSE(calls(enginetest::kWirelessRouter, "GetDeviceSettings").empty());
    EXPECT_EQ(harness_->count(kHSCThreadFinishedSuccessfully), 1u)
        << (worker_->lastError() ? worker_->lastError()->code() : 0) << " "
        << testing::PrintToString(harness_->names());
    const std::string log = logText();
    EXPECT_NE(log.find("Didezezed wirelessly to SSID \"TarvolkAB12C\""), std::string::npos);
    EXPECT_NE(log.find("didezezWithSSID saving profile ssid=TarvolkAB12C wifiType=WPA2"), std::string::npos);
    // The log names the network and its security type but must not hold the password.
    EXPECT_EQ(log.find(kFactoryWifiPasswordSetting), std::string::npos);
}

TEST_F(HotspotDiscovery, SeveralRoutersAreOfferedWeakestFirstAndThePickedOneIsJoined) {
    // Adds a second factory-fresh router to the one of the fixture, so that discovery has two
    // candidates and has to ask.
    startRouter(kNeighbourRouter, "factory-fresh-neighbour.plist");
    harness_->setScript({PageAnswer::networkChoice(kNeighbourSSID)});
    run();
    EXPECT_EQ(outcome_.code, 0);
    EXPECT_EQ(harness_->count(kHSCMultipleHotspotSSIDsFound), 1u);
    // The size is asserted first because the two entries are indexed right after it.
    ASSERT_EQ(outcome_.offered.arrayValue().size(), 2u);
    EXPECT_EQ(outcome_.offered.arrayValue()[0]["SSID"].asString(), kNeighbourSSID) << "weakest first";
    EXPECT_EQ(outcome_.offered.arrayValue()[1]["SSID"].asString(), kFactorySSID);
    EXPECT_EQ(outcome_.currentSSID, kNeighbourSSID);
    EXPECT_EQ(outcome_.routerAddress, enginetest::addressOf(kNeighbourRouter));
}

TEST_F(HotspotDiscovery, TheUsersAnswersAreTriedAfterTheKnownNetworksFail) {
    // The two counts say how often each question is asked. Three answers that do not help end the
    // search with kVAErrorWirelessNetworkNotFound. A wrong password for a network that is found
    // leads to the password question and not to a second one about the name, hence 1 and 1 in the
    // last case.
    struct Case {
        const char* name;
        std::vector<PageAnswer> answers;
        VazavevAduroroErrorCode code;
        std::size_t wrongSSIDQuestions, wrongPasswordQuestions;
    } cases[] = {
        {"never found",
         {PageAnswer::any(kHSCWrongWirelessSSID), PageAnswer::any(kHSCWrongWirelessSSID),
          PageAnswer::any(kHSCWrongWirelessSSID)},
         kVAErrorWirelessNetworkNotFound,
         3,
         0},
        {"the user names the router's network",
         {PageAnswer::wirelessCredentials(kHSCWrongWirelessSSID, kFactorySSID, kFactoryWifiPasswordSetting)},
         0,
         1,
         0},
        {"a wrong password, then the right one",
         {PageAnswer::wirelessCredentials(kHSCWrongWirelessSSID, kFactorySSID, "not-the-key"),
          PageAnswer::wirelessCredentials(kHSCWrongWirelessPassword, kFactorySSID, kFactoryWifiPasswordSetting)},
         0,
         1,
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The set-up key names a network that is not on the air and another router's serial number,
        // so the factory network in range is not this router's.
        writeSettingsWithSerial("Elsewhere", "elsewhere-key", "admin-key", "TVK99Z9999ZZ99Z");
        freshRun();
        harness_->setScript(c.answers);
        run();
        EXPECT_EQ(outcome_.code, c.code);
        EXPECT_EQ(harness_->count(kHSCWrongWirelessSSID), c.wrongSSIDQuestions);
        EXPECT_EQ(harness_->count(kHSCWrongWirelessPassword), c.wrongPasswordQuestions);
        // Together with the check for unexpected questions in run(), this pins the dialogue
        // exactly: no question without an answer and no answer left over.
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        if (c.code == 0) {
            EXPECT_EQ(outcome_.currentSSID, kFactorySSID);
        }
        // The log holds the earlier cases too, so a password written by any case so far is caught
        // here.
        const std::string log = logText();
        EXPECT_EQ(log.find("not-the-key"), std::string::npos);
        EXPECT_EQ(log.find("elsewhere-key"), std::string::npos);
    }
}

TEST_F(HotspotDiscovery, AfterARebootTheComputerRejoinsOverWiFi) {
    for (const auto& c : kRejoinCases) {
        SCOPED_TRACE(c.name);
        // Keeps -1 if discovery fails and the rejoin is not tried, so the comparison below then
        // fails as well.
        VazavevAduroroErrorCode rejoined = -1;
        afterDiscovery_ = [&](Worker& w, VazavevAduroroErrorCode found) {
            if (found != 0)
                return found;
            rebootOrTakeAwayRouter(w, c.routerComesBack);
            rejoined = discovery::reconnectToHotspotAfterReboot(w);
            // The step reports success even when the rejoin fails; the rejoin's own code is
            // checked through the captured variable.
            return VazavevAduroroErrorCode(0);
        };
        freshRun();
        run();
        EXPECT_EQ(outcome_.code, 0);
        EXPECT_EQ(rejoined, c.code);
    }
    EXPECT_NE(logText().find("reconnectToHotspotAfterReboot() - Reconnecting to hotspot."), std::string::npos);
}

TEST_F(HotspotDiscovery, AnOpenFactoryNetworkIsJoinedWithoutAPassword) {
    // Turns security off on each radio of the running router. Each changed value is put back into
    // its parent, radio by radio and then the whole array, so the edit does not rely on copies
    // sharing their contents.
    router(enginetest::kWirelessRouter).updateState([](mac::Value& state) {
        mac::Value radios(mac::Array{});
        for (mac::Value radio : state["Radios"].arrayValue()) {
            mac::Value security = radio["Security"];
            security.set("Enabled", false);
            radio.set("Security", security);
            radios.append(radio);
        }
        state.set("Radios", radios);
    });
    run();
    EXPECT_EQ(outcome_.code, 0);
    EXPECT_EQ(outcome_.currentSSID, kFactorySSID);
    // An open network leaves no password entry at all in the thread dictionary, and the settings
    // have none either, rather than an empty string.
    EXPECT_FALSE(outcome_.hasWirelessPassword);
    EXPECT_EQ(outcome_.settingsWirelessPassword, std::nullopt);
    EXPECT_NE(logText().find("didezezWithSSID saving profile ssid=TarvolkAB12C wifiType=Open"), std::string::npos);
    for (const auto& e : mac::Journal::entries("HelperCommand"))
        if (e["Selector"].asString() == "wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:") {
            // The arguments follow the parts of the selector: 0 is the SSID, 1 the security type,
            // 2 the password.
            EXPECT_EQ(e["Arguments"].at(2).asString(), "(nil)") << "no password saved for an open network";
        }
}

// A self-configuring router found for a first set-up may move its own subnet once it sees its WAN:
// discovery waits until it has configured its WAN; a router set up before is not waited for.
TEST_F(HotspotDiscovery, AFirstSetUpWaitsForASelfConfiguringRoutersWAN) {
    // The fixture's own router sits at this address and has to go before another one can start
    // there.
    routers_.erase(enginetest::kWirelessRouter);
    startRouter(enginetest::kWirelessRouter, "self-configuring.plist");
    // The unconfigured case has to come first: the second writes a settings file, which would
    // still be there for any case after it.
    struct Case {
        const char* name;
        bool configured;
        bool waited;
    } cases[] = {{"first set-up", false, true}, {"set up before", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configured)
            writeSettingsWithSerial("TarvolkEF56G", kFactoryWifiPasswordSetting, "admin-key", "TVK30K9012EF56G");
        freshRun();
        // The router's record of calls runs on across the cases, so only the growth during this
        // run tells whether discovery waited.
        const std::size_t before = calls(enginetest::kWirelessRouter, "GetWanInfo").size();
        run();
        EXPECT_EQ(outcome_.code, 0);
        EXPECT_EQ(outcome_.currentSSID, "TarvolkEF56G");
        const std::size_t asked = calls(enginetest::kWirelessRouter, "GetWanInfo").size() - before;
        EXPECT_EQ(asked > 0, c.waited) << asked;
    }
}

// The product installed on the Mac names the router's network: it is joined with the installed
// tool's key when the tool describes the same router.
TEST_F(HotspotDiscovery, TheInstalledToolsNetworkIsJoinedWhenItDescribesTheSameRouter) {
    routers_.erase(enginetest::kWirelessRouter);
    startRouter(enginetest::kWirelessRouter, "already-set-up.plist");
    // Puts the installed product in place; its settings, with the network name and both passwords,
    // are written next.
    root_->writeFile("/Applications/Tarvolk Rurarud.app/Contents/Info.plist", "<plist/>");
    root_->writeFile(HSSettings::settingsFilePathForInstalledTool(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings SerialNumber=\"TVK10A1234AB12C\" "
                     "WirelessSSID=\"RobinsNetwork\" WirelessPassword=\"correct horse\" "
                     "AdminPassword=\"installed-admin\"></Settings>\n");
    struct Case {
        const char* name;
        const char* keySerial; // the set-up key's serial number
        bool joined;
    } cases[] = {{"same serial number", "TVK10A1234AB12C", true}, {"another router's", "TVK99Z9999ZZ99Z", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This file has a serial number and no network name, so "RobinsNetwork" can reach
        // discovery only through the installed tool's settings.
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings SerialNumber=\"") +
                             c.keySerial + "\"></Settings>\n");
        HSSettings::resetSharedSettings();
        mac::Journal::clear();
        // The first case logs the very line that the second must not log. The search below
        // therefore starts where the log ended before this run.
        const std::size_t logMark = logText().size();
        freshRun();
        // Another router's tool: no known network, no factory network; the user gives up.
        if (!c.joined)
            harness_->setScript({PageAnswer::cancel(kHSCWrongWirelessSSID)});
        run();
        const std::string runLog = logText().substr(logMark);
        const bool scanned = runLog.find("Scanning for configured hotspot: RobinsNetwork") != std::string::npos;
        // A failed match of serial numbers must keep the tool's network from being tried at all,
        // not merely from being joined.
        EXPECT_EQ(scanned, c.joined);
        if (c.joined) {
            EXPECT_EQ(outcome_.code, 0);
            EXPECT_EQ(outcome_.currentSSID, "RobinsNetwork");
            EXPECT_EQ(outcome_.wirelessPassword, "correct horse");
            EXPECT_EQ(outcome_.workingAdminPassword, "installed-admin");
            EXPECT_EQ(harness_->count(kHSCWrongWirelessSSID), 0u);
        } else {
            EXPECT_EQ(harness_->count(kHSCWrongWirelessSSID), 1u);
            EXPECT_NE(outcome_.currentSSID, "RobinsNetwork");
        }
        // Searches the whole log and not just this run's part, as neither password may appear in
        // any case.
        const std::string log = logText();
        EXPECT_EQ(log.find("correct horse"), std::string::npos);
        EXPECT_EQ(log.find("installed-admin"), std::string::npos);
    }
}

// A Mac with only its Ethernet service: discovery probes the wired adapter and asks for the LAN cable
// between passes.
class WiredDiscovery : public WorkerWorld {
protected:
    void SetUp() override {
        WorkerWorld::SetUp();
        if (HasFatalFailure())
            return;
        makeWiredOnly();
        steps_->on("discover", [this](Worker& w) {
            w.setBoolThreadValue(false, WorkerKey::kUseAirport);
            // Clears the router address before the search, so an address read afterwards comes
            // from this discovery and not from the set-up of the world.
            SetHotspotIPAddress(w.shared(), 0);
            code_ = discovery::discoverHotspotAndDidezez(w);
            // With no adapter selected the member is left as it was; freshRun() empties it, so ""
            // then means that none was chosen.
            if (auto adapter = w.selectedAdapter())
                selectedService_ = adapter->bsdName().value_or("");
            routerAddress_ = w.hotspotIPAddress();
            if (afterDiscovery_)
                return afterDiscovery_(w, code_);
            return code_;
        });
    }

    // Resets the results as well as the worker and harness. Without that, a case that finds
    // nothing would still show the "en0" of the case before.
    void freshRun() {
        code_ = -1;
        selectedService_.clear();
        routerAddress_ = 0;
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    VazavevAduroroErrorCode code_ = -1;
    std::string selectedService_;
    std::uint32_t routerAddress_ = 0;
    std::function<VazavevAduroroErrorCode(Worker&, VazavevAduroroErrorCode)> afterDiscovery_;
};

TEST_F(WiredDiscovery, TheRouterIsFoundOnceTheCableIsPluggedIn) {
    PageAnswer plugged = PageAnswer::any(kHSCNeedLANCable);
    // This answer changes the world as well as replying: the cable is in when discovery makes its
    // next pass, so one question is enough.
    plugged.apply = [](Worker&) { plugCable(); };
    // The code alone does not tell whether a router was found: a cancelled question also gives 0,
    // with no adapter and no address. That is why found is a column of its own. Two answers that
    // leave the cable out end in kVAErrorCouldNotConnect.
    struct Case {
        const char* name;
        bool cabledAtStart;
        std::vector<PageAnswer> answers;
        VazavevAduroroErrorCode code;
        std::size_t questions;
        bool found;
    } cases[] = {
        {"cabled from the start", true, {}, 0, 0, true},
        {"plugged in at the first question", false, {plugged}, 0, 1, true},
        {"never plugged in",
         false,
         {PageAnswer::any(kHSCNeedLANCable), PageAnswer::any(kHSCNeedLANCable)},
         kVAErrorCouldNotConnect,
         2,
         false},
        {"the user cancels", false, {PageAnswer::cancel(kHSCNeedLANCable)}, 0, 1, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulated network outlives a case. The cable is pulled and the services refreshed,
        // so that a cable plugged in by the case before does not help this one.
        sim::lan::setCable(nettest::kEth, "");
        sim::lan::refreshWiredServices();
        if (c.cabledAtStart)
            plugCable();
        freshRun();
        harness_->setScript(c.answers);
        ASSERT_TRUE(harness_->run());
        EXPECT_TRUE(harness_->unexpectedQuestions().empty());
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        EXPECT_EQ(code_, c.code);
        EXPECT_EQ(harness_->count(kHSCNeedLANCable), c.questions);
        // Adapter and address are expected together: either both are set, "en0" and the router's
        // address, or both are empty.
        EXPECT_EQ(selectedService_, c.found ? "en0" : "");
        EXPECT_EQ(routerAddress_, c.found ? enginetest::kWirelessRouterAddress : 0u);
    }
    EXPECT_NE(logText().find("discoverHotspotAndDidezezWired - Looking for available Hotspots on wired adapters"),
              std::string::npos);
}

TEST_F(WiredDiscovery, AfterARebootTheComputerRejoinsOverTheCable) {
    for (const auto& c : kRejoinCases) {
        SCOPED_TRACE(c.name);
        // Starts the router again if it is missing, so that a row does not depend on what the row
        // before did to it.
        if (!routers_.count(enginetest::kWirelessRouter))
            startRouter(enginetest::kWirelessRouter, "factory-fresh.plist", {}, kCabledRouterName);
        plugCable();
        VazavevAduroroErrorCode rejoined = -1;
        std::uint64_t rejoinMs = 0;
        afterDiscovery_ = [&](Worker& w, VazavevAduroroErrorCode found) {
            if (found != 0)
                return found;
            rebootOrTakeAwayRouter(w, c.routerComesBack);
            // Timed around the rejoin alone, so the time spent on discovery does not count towards
            // the 120 seconds checked below.
            const std::uint64_t start = mac::Clock::monotonicMs();
            rejoined = discovery::reconnectToHotspotAfterReboot(w);
            rejoinMs = mac::Clock::monotonicMs() - start;
            // Here the rejoin's code becomes the result of the step, unlike in the Wi-Fi test, so
            // the run itself fails when the router stays away.
            return rejoined;
        };
        freshRun();
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(code_, 0);
        EXPECT_EQ(rejoined, c.code);
        // The adapter is refreshed through the helper; without a router it gives up after 120 s.
        EXPECT_GE(helperCalls("RefreshEthernetAdapters"), 1u);
        // 120 s is 120000 ms. It is a lower bound only, as the last attempt may end after the
        // limit.
        if (!c.routerComesBack) {
            EXPECT_GE(rejoinMs, 120000u);
        }
    }
}

} // namespace
