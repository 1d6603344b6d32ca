/*
 * Drives router discovery, validation, the settings cache and the actions built on them against
 * simulated routers, then reads back what happened from the routers' calls, the log and the
 * journal. NewHotSpotClient picks an address, checks the router behind it and hands out a device;
 * the support tests and the switches then work from the settings cached on the way. That cache and
 * the remembered addresses belong to the engine, not to a device, so they outlast both the device
 * and the simulated router. A test that puts a different router at a known address must therefore
 * empty the cache or force a new look. Passwords show up in the recorded calls only as digests.
 */
#include "engine/HotSpotClient.h"

#include "EngineWorld.h"
#include "engine/EngineSettings.h"
#include "engine/LaunchHotspotAdminPageThread.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "mac/Workspace.h"
#include "support/ServeMainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace enginetest;
namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;
namespace Vadrel = Zek::Zorva_Vadrel;

constexpr const char* kSerial = "TVK10A1234AB12C"; // the factory-fresh scenario's
constexpr const char* kModel = "Rq230";

// Fixture with the wired and the wireless router at different addresses, of which a test starts
// the ones it needs. An address without a started router simply does not answer.
class RouterClient : public EngineWorld {
protected:
    // Optional because discovery takes "no password" as a case of its own, which is different from
    // an empty one.
    std::optional<std::string> password_ = std::string(kFactoryAdminPasswordSetting);
};

// ---- discovery and validation

TEST_F(RouterClient, DiscoveryFindsTheMakersRouterAndTellsAnotherRouterNothing) {
    startRouter(kWiredRouter, "factory-fresh.plist", plainRouter()); // first in service order
    startRouter(kWirelessRouter, "factory-fresh.plist");

    int error = -1;
    // The last argument forces a new look; with false a cached router would be used, but none is
    // cached yet.
    std::unique_ptr<Zek::Device> device = HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(device->GetURL(), "http://192.168.0.1/HNAP1/");
    EXPECT_STREQ(device->GetUserName(), kHnapAdminUserSetting);
    // Three addresses are remembered separately: the router in use, the last one found, and one
    // that could not be checked. A clean discovery sets the first two and leaves the third empty.
    EXPECT_EQ(HotSpotCPPClient::GetCachedHotSpotIP(), kWirelessRouter);
    EXPECT_EQ(HotSpotCPPClient::GetLastDiscoveredHotSpotIP(), kWirelessRouter);
    EXPECT_EQ(HotSpotCPPClient::GetUnconfirmedHotSpotIP(), std::nullopt);

    // The other router was only asked what it is, without credentials.
    EXPECT_EQ(methods(kWiredRouter), std::vector<std::string>{"GetDeviceSettings"});
    // The other router lacks the actions the engine needs, so the check must stop before the
    // serial number is read, the first step that sends the password.
    EXPECT_FALSE(sawPassword(kWiredRouter));
    EXPECT_EQ(calls(kWiredRouter, "GetDeviceSettings").at(0)["User"].asString(), "");

    // The maker's router got the password only for its serial number.
    const auto settings = calls(kWirelessRouter, "GetDeviceSettings");
    ASSERT_FALSE(settings.empty());
    // GetDeviceSettings is answered without a login, so the engine must leave the password out
    // even though the device already holds it.
    for (const auto& call : settings)
        EXPECT_TRUE(withoutPassword(call));
    const auto settings2 = calls(kWirelessRouter, "GetDeviceSettings2");
    ASSERT_EQ(settings2.size(), 1u);
    EXPECT_EQ(settings2[0]["User"].asString(), kHnapAdminUserSetting);
    EXPECT_EQ(settings2[0]["Password"].asString(), mac::secretDigest(kFactoryAdminPasswordSetting));
    EXPECT_EQ(settings2[0]["Outcome"].asString(), "OK");

    std::string model;
    EXPECT_TRUE(HotSpotClient::GetCachedModelName(&model));
    EXPECT_EQ(model, kModel);
    // The device handed out must keep its credentials, as this call needs them.
    std::int32_t result = 0;
    Core::GetDeviceSettings2Response answer;
    EXPECT_EQ(device->GetDeviceSettings2(&answer, &result, 120), 0);
}

TEST_F(RouterClient, AWrongSerialNumberFailsDiscovery) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    int error = -1;
    EXPECT_EQ(HotSpotCPPClient::NewHotSpotClient(password_, &error, std::string("TVK99Z9999ZZ99Z"), kModel, false),
              nullptr);
    // The codes tell the causes apart: 7 for a router that is not the expected one, 5 when none
    // could be confirmed, 3 for a missing password.
    EXPECT_EQ(error, 7);
    EXPECT_EQ(HotSpotCPPClient::GetCachedHotSpotIP(), std::nullopt);
    // The old text shows that the name is cleared when nothing is cached, not left as it was.
    std::string model = "left over";
    EXPECT_FALSE(HotSpotClient::GetCachedModelName(&model));
    EXPECT_EQ(model, "");

    const std::string log = logText();
    EXPECT_NE(log.find("Actual (SerialNumber) differs from expected"), std::string::npos);
    EXPECT_NE(log.find("HotSpotCPPClient::NewHotSpotClient: DiscoverAndValidateHotspot failed"), std::string::npos);
}

TEST_F(RouterClient, ASerialNumberThatCannotBeReadLeavesTheRouterUnconfirmed) {
    startRouter(kWiredRouter, "factory-fresh.plist");
    // Both tries of the serial number's read lose their connection.
    router(kWiredRouter).addFault({.method = "GetDeviceSettings2", .times = 2, .kind = simrouter::FaultKind::Drop});

    int error = -1;
    EXPECT_EQ(HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, false), nullptr);
    EXPECT_EQ(error, 5); // the Wi-Fi router does not answer either
    // The wired router looked right as far as it could be asked, so its address is kept aside
    // instead of being cached as the router to use.
    EXPECT_EQ(HotSpotCPPClient::GetUnconfirmedHotSpotIP(), kWiredRouter);
    EXPECT_EQ(HotSpotCPPClient::GetCachedHotSpotIP(), std::nullopt);
    EXPECT_EQ(calls(kWiredRouter, "GetDeviceSettings2").size(), 2u);

    // Once a router validates, the unconfirmed one is forgotten.
    startRouter(kWirelessRouter, "factory-fresh.plist");
    // The first fault was used up by the two earlier tries, so it is added again. The forced look
    // then meets the wired router first, fails there once more and goes on to the wireless one.
    router(kWiredRouter).addFault({.method = "GetDeviceSettings2", .times = 2, .kind = simrouter::FaultKind::Drop});
    std::unique_ptr<Zek::Device> device = HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, true);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(HotSpotCPPClient::GetCachedHotSpotIP(), kWirelessRouter);
    EXPECT_EQ(HotSpotCPPClient::GetUnconfirmedHotSpotIP(), std::nullopt);
}

TEST_F(RouterClient, ACachedRouterIsUsedWithoutAnotherLook) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    int error = -1;
    ASSERT_NE(HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, false), nullptr);
    // From here on any request would fail, so a device can come only from the cached address.
    routers_.clear(); // the router is gone

    // Neither serial number nor model is given and the password is a different one: the cache
    // supplies the address alone, and the caller's password goes into the device unchecked.
    std::unique_ptr<Zek::Device> device =
        HotSpotCPPClient::NewHotSpotClient(std::string("other"), &error, std::nullopt, std::nullopt, false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(device->GetURL(), "http://192.168.0.1/HNAP1/");
    EXPECT_STREQ(device->GetPassword(), "other");

    // A forced look finds nothing and forgets the router.
    EXPECT_EQ(HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, true), nullptr);
    EXPECT_EQ(error, 5);
    EXPECT_EQ(HotSpotCPPClient::GetCachedHotSpotIP(), std::nullopt);
    // Forgetting the router in use does not touch the last one found, so the two must not be
    // stored as one.
    EXPECT_EQ(HotSpotCPPClient::GetLastDiscoveredHotSpotIP(), kWirelessRouter);
}

TEST_F(RouterClient, NoPasswordMeansNoDiscovery) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    int error = -1;
    EXPECT_EQ(HotSpotCPPClient::NewHotSpotClient(std::nullopt, &error, kSerial, kModel, false), nullptr);
    EXPECT_EQ(error, 3);
    // An empty journal shows that the password is looked at before the network, so not even the
    // open GetDeviceSettings is sent.
    EXPECT_TRUE(router(kWirelessRouter).journal().empty());
}

// Each row fails at a different point: the model, the needed actions, or the serial read. In the
// last row REBOOT makes validation fail outright, unlike ERROR, which leaves the router
// unconfirmed.
TEST_F(RouterClient, ValidationFailuresLogAndEmptyTheCache) {
    struct Case {
        const char* name;
        mac::Value overrides;
        std::optional<std::string> serial;
        std::optional<std::string> model;
        const char* line;
    } cases[] = {
        {"another model", mac::Value(), std::nullopt, std::string("Vd51"),
         "Actual (ModelName) (Rq230) differs from expected (Vd51)"},
        {"no GetDeviceSettings2", mac::Value::dictionary({{"Unlisted", mac::Value::array({"GetDeviceSettings2"})}}),
         std::nullopt, std::nullopt,
         "Device http://192.168.0.1/HNAP1/ does not support GetDeviceSettings2 and/or SetDefaultWireless"},
        {"another maker", plainRouter(), std::nullopt, std::nullopt,
         "Device http://192.168.0.1/HNAP1/ does not support GetDeviceSettings2 and/or SetDefaultWireless"},
        {"serial read answered REBOOT",
         mac::Value::dictionary(
             {{"Sequences", mac::Value::dictionary({{"GetDeviceSettings2", mac::Value::array({mac::Value::dictionary(
                                                                               {{"Result", "REBOOT"}})})}})}}),
         std::string(kSerial), std::nullopt, "GetDeviceSettings2 failed with result 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        startRouter(kWirelessRouter, "factory-fresh.plist", c.overrides);
        // The device starts without an address; ValidateHotSpot points it at the one passed in.
        Zek::Device device("", kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
        int status = -1;
        EXPECT_FALSE(HotSpotClient::ValidateHotSpot(device, &status, kWirelessRouter, c.serial, c.model));
        EXPECT_NE(logText().find(c.line), std::string::npos);
        std::string model;
        // The settings were fetched to make the check, so a failure has to throw them out again,
        // or later support tests would answer for a rejected router.
        EXPECT_FALSE(HotSpotClient::GetCachedModelName(&model));
        // The device keeps its credentials for whatever its owner does next.
        EXPECT_STREQ(device.GetPassword(), kFactoryAdminPasswordSetting);
    }
}

TEST_F(RouterClient, ASerialReadRefusedByItsResultLeavesTheRouterUnconfirmed) {
    startRouter(
        kWirelessRouter, "factory-fresh.plist",
        mac::Value::dictionary(
            {{"Sequences", mac::Value::dictionary({{"GetDeviceSettings2", mac::Value::array({mac::Value::dictionary(
                                                                              {{"Result", "ERROR"}})})}})}}));
    Zek::Device device("", kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    int status = -1;
    // True with a status other than 0 means "not refuted, not confirmed": the router has the
    // needed actions but its serial number could not be read. A caller must look at both values
    // before using the router.
    EXPECT_TRUE(HotSpotClient::ValidateHotSpot(device, &status, kWirelessRouter, std::string(kSerial), std::nullopt));
    EXPECT_EQ(status, Zek::CallResultNotOK);
}

TEST_F(RouterClient, ValidationWithoutExpectationsNeedsOnlyTheTwoActions) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    Zek::Device device("", kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    int status = -1;
    // With no serial number to compare there is no reason to log in, so validation ends after the
    // open GetDeviceSettings and the password is not sent.
    EXPECT_TRUE(HotSpotClient::ValidateHotSpot(device, &status, kWirelessRouter, std::nullopt, std::nullopt));
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(device.GetURL(), "http://192.168.0.1/HNAP1/");
    EXPECT_EQ(methods(kWirelessRouter), std::vector<std::string>{"GetDeviceSettings"});
    EXPECT_FALSE(sawPassword(kWirelessRouter));
}

TEST_F(RouterClient, ValidationLooksAtTheRouterItValidates) {
    // The cache describes the maker's router; the router at the other address is still asked itself.
    startRouter(kWirelessRouter, "factory-fresh.plist");
    startRouter(kWiredRouter, "factory-fresh.plist", plainRouter());
    Zek::Device maker(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    int status = -1;
    // Fills the cache from the maker's router first. If validation trusted it, the wired router
    // would seem to have the needed actions and would be sent the password for its serial number.
    ASSERT_TRUE(HotSpotClient::CacheDeviceSettings(maker, &status));

    Zek::Device device("", kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    EXPECT_FALSE(HotSpotClient::ValidateHotSpot(device, &status, kWiredRouter, std::string(kSerial), std::nullopt));
    EXPECT_EQ(methods(kWiredRouter), std::vector<std::string>{"GetDeviceSettings"});
    EXPECT_FALSE(sawPassword(kWiredRouter));
}

// ---- the cache and action support

TEST_F(RouterClient, TheCacheIsFetchedOnceAndTellsWhatTheRouterSupports) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    Zek::Device device(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    struct Case {
        const char* name;
        // Plain function pointers let the rows share one loop; the functions are static and take
        // the device and a status to fill in.
        bool (*test)(Zek::Device&, int*);
        bool supported;
    } cases[] = {
        {"switch-port lights", HotSpotClient::SupportsSwitchPortLEDSettings, true},
        {"guest network", HotSpotClient::SupportsGuestNetworkSettings, true},
        {"firmware update", HotSpotClient::SupportsFirmwareUpdate, false},
        {"security service", HotSpotClient::SupportsTMSSS, true},
        {"mainstream model", HotSpotClient::IsMainstreamHotSpot, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        // False alone could also mean that the settings were not fetched, so the status must be 0
        // for the answer to count as "not supported".
        EXPECT_EQ(c.test(device, &status), c.supported);
        EXPECT_EQ(status, 0);
    }
    EXPECT_TRUE(HotSpotClient::IsActionSupportedW(device, nullptr, L"http://kelmarstrand.lan/HNAP1/GetWanInfo"));
    // Five support tests and the direct question share a single fetch; the null status passed
    // above is accepted.
    EXPECT_EQ(calls(kWirelessRouter, "GetDeviceSettings").size(), 1u);

    // Another router: the cache is emptied and fetched again from it.
    routers_.clear();
    startRouter(kWirelessRouter, "self-configuring.plist",
                mac::Value::dictionary({{"Identity", mac::Value::dictionary({{"ModelName", "Vd52"}})}}));
    // The new router has the same address as the old one, so nothing else tells the engine that
    // the cached settings are stale. Without this line both questions below would be answered for
    // the first router.
    HotSpotClient::ClearCache();
    int status = -1;
    EXPECT_TRUE(HotSpotClient::SupportsFirmwareUpdate(device, &status));
    EXPECT_TRUE(HotSpotClient::IsMainstreamHotSpot(device, &status));
    // The count starts at zero with the new router, so this is the one fetch after the cache was
    // emptied.
    EXPECT_EQ(calls(kWirelessRouter, "GetDeviceSettings").size(), 1u);
}

TEST_F(RouterClient, AFailedFetchLeavesTheCacheAndTellsTheStatus) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    Zek::Device device(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    int status = -1;
    // The fault hits the first call alone. The second question must therefore ask the router
    // again, which shows that a failed fetch is not remembered as "not supported".
    router(kWirelessRouter)
        .addFault({.method = "GetDeviceSettings", .call = 1, .kind = simrouter::FaultKind::SoapFault});
    EXPECT_FALSE(HotSpotClient::SupportsTMSSS(device, &status));
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(HotSpotClient::SupportsTMSSS(device, &status));
    EXPECT_EQ(status, 0);
}

TEST_F(RouterClient, ARebootAnswerSetsTheDomainButNotTheCache) {
    startRouter(kWirelessRouter, "alternate-domain.plist");
    Zek::Device device(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    router(kWirelessRouter)
        .addFault({.method = "GetDeviceSettings", .kind = simrouter::FaultKind::Result, .result = "REBOOT"});
    int status = -1;
    // Status 0 with a false return: the call was answered, but with REBOOT, so the settings are
    // not kept. The domain is taken from the answer all the same, since later calls need it to be
    // understood.
    EXPECT_FALSE(HotSpotClient::CacheDeviceSettings(device, &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Zek_GetAlternateNamespaceDomain());
    std::string model;
    EXPECT_FALSE(HotSpotClient::GetCachedModelName(&model));
    EXPECT_NE(logText().find("GetDeviceSettings failed with result 2"), std::string::npos);
}

// Needs no router, hence no fixture. CallResultNotOK lies in between: the router answered, so the
// call did not fail on the way, but it did not succeed either. A status such as 5 means neither.
TEST(CallOutcomes, SucceededAnsweredAndOK) {
    EXPECT_TRUE(HotSpotClient::HnapCallSucceeded(0));
    EXPECT_FALSE(HotSpotClient::HnapCallSucceeded(Zek::CallResultNotOK));
    EXPECT_TRUE(HotSpotClient::HnapCallAnswered(Zek::CallResultNotOK));
    EXPECT_FALSE(HotSpotClient::HnapCallAnswered(5));
    EXPECT_TRUE(HotSpotClient::HnapResultIsOK(Zek_Result_OK));
    EXPECT_FALSE(HotSpotClient::HnapResultIsOK(Zek_Result_REBOOT));
}

// ---- the alternate domain and the security service

TEST_F(RouterClient, ARouterOnTheAlternateDomainSwitchesTheKitAndActivatesProtection) {
    startRouter(kWirelessRouter, "alternate-domain.plist");
    int error = -1;
    std::unique_ptr<Zek::Device> device = HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, false);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(error, 0);
    // The switch is global to the kit and not a property of the device, so it also shapes the
    // calls made below.
    EXPECT_TRUE(Zek_GetAlternateNamespaceDomain());

    int status = -1;
    int result = 0;
    ASSERT_TRUE(HotSpotClient::SupportsTMSSS(*device, &status));
    // 1036 is the Windows language number for French (France); the router is sent it as fr_FR. The
    // table test further down passes 1033 and expects en_US.
    HotSpotClient::ActivateTMSSSProtection(*device, &status, &result, true, 1036);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(result, Zek_Result_OK);
    const std::vector<std::string> activation = {"GetPolicySettingsCapabilities", "GetTMSSSSettings", "ActivateTMSSS",
                                                 "SetTMSSSSettings", "SetDefaultPolicySetting"};
    std::vector<std::string> sent;
    for (const auto& entry : router(kWirelessRouter).journal()) {
        // Discovery left its own calls in the same journal, so they are skipped and the list holds
        // the security service's calls in the order sent.
        if (entry["Namespace"].asString() != "Vadrel")
            continue;
        sent.push_back(entry["Method"].asString());
        EXPECT_EQ(entry["Outcome"].asString(), "OK");
        EXPECT_NE(entry["SOAPAction"].asString().find("tarvolk.lan"), std::string::npos);
    }
    // The order matters: both reads come first because they decide whether anything is written,
    // and the settings follow the activation.
    EXPECT_EQ(sent, activation);
    EXPECT_EQ(calls(kWirelessRouter, "ActivateTMSSS").at(0)["Members"]["Locale"].asString(), "fr_FR");
    const mac::Value set = calls(kWirelessRouter, "SetTMSSSSettings").at(0)["Members"];
    EXPECT_EQ(set["WTPEnabled"].asString(), "true");
    EXPECT_EQ(set["WTPThreshold"].asString(), "65");
    EXPECT_EQ(set["PCEnabled"].asString(), "false");
    EXPECT_EQ(calls(kWirelessRouter, "SetDefaultPolicySetting").at(0)["Members"]["AccessPolicyNumber"].asString(), "4");

    // The router now has what was asked: a repeat only reads.
    HotSpotClient::ActivateTMSSSProtection(*device, &status, &result, true, 1036);
    // Both reads run again and reach two, while the writes stay at one. This shows that the
    // decision is made from the router's present state, not from a memory of the earlier call.
    EXPECT_EQ(calls(kWirelessRouter, "GetPolicySettingsCapabilities").size(), 2u);
    EXPECT_EQ(calls(kWirelessRouter, "GetTMSSSSettings").size(), 2u);
    EXPECT_EQ(calls(kWirelessRouter, "ActivateTMSSS").size(), 1u);
    EXPECT_EQ(calls(kWirelessRouter, "SetTMSSSSettings").size(), 1u);
}

TEST_F(RouterClient, ProtectionIsChangedOnlyWhereTheRouterDiffers) {
    // Builds a router whose protection is already in a given state, so a row can place it on
    // either side of the wanted values.
    const auto tmsss = [](bool wtp, int threshold, bool pc) {
        return mac::Value::dictionary(
            {{"Parental", mac::Value::dictionary({{"TMSSS", mac::Value::dictionary({{"WTPEnabled", wtp},
                                                                                    {"WTPThreshold", threshold},
                                                                                    {"PCEnabled", pc}})}})}});
    };
    mac::Value noCategories = mac::Value::dictionary(
        {{"Parental",
          mac::Value::dictionary({{"Capabilities", mac::Value::dictionary({{"MaxBlockedCategoryArray", 0}})}})}});
    // The threshold counts only while parental controls are on: 30 against the wanted 65 causes a
    // write with them on and none with them off. The write passes PCEnabled back as found. A
    // router that can block zero categories is left alone.
    struct Case {
        const char* name;
        mac::Value overrides;
        bool enable;
        std::size_t writes; // SetTMSSSSettings calls
        const char* pcEnabled;
    } cases[] = {
        {"already as wanted", tmsss(true, 65, false), true, 0, nullptr},
        {"parental controls on with another threshold", tmsss(true, 30, true), true, 1, "true"},
        {"parental controls off, threshold ignored", tmsss(true, 30, false), true, 0, nullptr},
        {"switched off", tmsss(true, 65, false), false, 1, "false"},
        {"no content categories", noCategories, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        // The cache needs no emptying between rows: all run the same scenario and override
        // parental values alone, so the list of supported actions stays valid.
        startRouter(kWirelessRouter, "factory-fresh.plist", c.overrides);
        Zek::Device device(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
        int status = -1;
        int result = 0;
        HotSpotClient::ActivateTMSSSProtection(device, &status, &result, c.enable, 1033);
        const auto writes = calls(kWirelessRouter, "SetTMSSSSettings");
        EXPECT_EQ(writes.size(), c.writes);
        // Null marks the rows without a write, where at(0) would throw.
        if (c.pcEnabled) {
            EXPECT_EQ(writes.at(0)["Members"]["PCEnabled"].asString(), c.pcEnabled);
            EXPECT_EQ(calls(kWirelessRouter, "ActivateTMSSS").at(0)["Members"]["Locale"].asString(), "en_US");
        }
    }
}

// ---- lights, readiness

TEST_F(RouterClient, SwitchPortLightsAreWrittenOnlyWhenTheyDiffer) {
    startRouter(kWirelessRouter, "factory-fresh.plist"); // lights on
    Zek::Device device(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    int status = -1;
    int result = 0;
    HotSpotClient::SetSwitchPortLEDsEnabled(device, &status, &result, false);
    EXPECT_EQ(status, 0);
    // The first call found the lights on and wrote; this one reads the new state and has nothing
    // to change, hence two reads and one write.
    HotSpotClient::SetSwitchPortLEDsEnabled(device, &status, &result, false);
    EXPECT_EQ(calls(kWirelessRouter, "GetSwitchPortLEDSettings").size(), 2u);
    ASSERT_EQ(calls(kWirelessRouter, "SetSwitchPortLEDSettings").size(), 1u);
    EXPECT_EQ(calls(kWirelessRouter, "SetSwitchPortLEDSettings")[0]["Members"]["Enabled"].asString(), "false");

    routers_.clear();
    // Without this the cached list of the first router would still name the two actions, and the
    // engine would send them to a router that lacks them.
    HotSpotClient::ClearCache();
    startRouter(kWirelessRouter, "factory-fresh.plist",
                mac::Value::dictionary(
                    {{"Unlisted", mac::Value::array({"GetSwitchPortLEDSettings", "SetSwitchPortLEDSettings"})}}));
    // A router without the actions is skipped silently; the one call it sees is the fetch of its
    // settings.
    HotSpotClient::SetSwitchPortLEDsEnabled(device, &status, &result, true);
    EXPECT_EQ(methods(kWirelessRouter), std::vector<std::string>{"GetDeviceSettings"});
}

TEST_F(RouterClient, WaitUntilDeviceReadyPollsEveryFiveSeconds) {
    // Queues the given number of ERROR answers; once they are used up the router answers as usual,
    // so 2 makes the third call the first good one.
    const auto notReady = [](int times) {
        mac::Value steps(mac::Array{});
        for (int i = 0; i < times; ++i)
            steps.append(mac::Value::dictionary({{"Result", "ERROR"}}));
        return mac::Value::dictionary({{"Sequences", mac::Value::dictionary({{"IsDeviceReady", steps}})}});
    };
    // The times come to 5 s for each call, plus 5 s more when the wait gives up: three calls to
    // readiness take 15 s, four calls without it 25 s. A limit of 0 still makes one call.
    struct Case {
        const char* name;
        int notReadyCalls;
        int seconds;
        bool ready;
        std::size_t calls;
        std::uint64_t elapsedMs; // at least
    } cases[] = {
        {"ready at once", 0, 60, true, 1, 5000},
        {"ready on the third call", 2, 60, true, 3, 15000},
        {"no time at all: one call", 50, 0, false, 1, 10000},
        {"never ready in 20 s", 50, 20, false, 4, 25000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        startRouter(kWirelessRouter, "factory-fresh.plist", notReady(c.notReadyCalls));
        Zek::Device device(kWirelessRouterAddress, 80, kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
        const std::uint64_t before = mac::Clock::monotonicMs();
        EXPECT_EQ(HotSpotClient::WaitUntilDeviceReady(device, c.seconds), c.ready);
        const std::uint64_t elapsed = mac::Clock::monotonicMs() - before;
        EXPECT_EQ(calls(kWirelessRouter, "IsDeviceReady").size(), c.calls);
        EXPECT_GE(elapsed, c.elapsedMs);
        // The upper bound is less than one further pause, so a single extra wait would be noticed.
        EXPECT_LT(elapsed, c.elapsedMs + 5000);
    }
}

// ---- this Mac toward the router

class RouterClientOneRouter : public EngineWorld {
protected:
    // Ethernet and Wi-Fi both on the router at 192.168.0.1, Ethernet first; the Wi-Fi service carries the
    // router's hardware address in its network signature.
    static mac::Value oneRouter(bool wifiFirst) {
        // The Ethernet entry has no network signature on purpose: it shows what happens when the
        // adapter looked at first can't tell the router's hardware address.
        return macWith(
            {"192.168.0.101", kWirelessRouter},
            {"192.168.0.100", kWirelessRouter, "IPv4.Router=192.168.0.1;IPv4.RouterHardwareAddress=00:1a:2b:3c:4d:5e"},
            wifiFirst);
    }
    mac::Value world() override { return oneRouter(false); }
    std::optional<std::string> password_ = std::string(kFactoryAdminPasswordSetting);
};

TEST_F(RouterClientOneRouter, TheLocalAddressPrefersWiFi) {
    // The answer depends on the cached router, so before a discovery there is none even though
    // both adapters have an address.
    EXPECT_EQ(HotSpotCPPClient::GetLocalIPAddressForHotSpot(), std::nullopt) << "no cached router";
    startRouter(kWirelessRouter, "factory-fresh.plist");
    int error = -1;
    ASSERT_NE(HotSpotCPPClient::NewHotSpotClient(password_, &error, kSerial, kModel, false), nullptr);
    // Ethernet comes first in service order, yet the Wi-Fi address .100 is returned, not .101.
    EXPECT_EQ(HotSpotCPPClient::GetLocalIPAddressForHotSpot(), "192.168.0.100");
}

TEST_F(RouterClientOneRouter, TheRoutersHardwareAddressComesFromTheFirstAdaptersSignature) {
    // The Ethernet service comes first and has no signature: its answer is none.
    EXPECT_EQ(HotSpotCPPClient::GetRouterHardwareAddress(kWirelessRouter), std::nullopt);
    // No adapter has this router, so there is no signature to look at; the answer is the same as
    // for an adapter without one.
    EXPECT_EQ(HotSpotCPPClient::GetRouterHardwareAddress("10.9.9.9"), std::nullopt);
}

// Changes the service order and nothing else. With Wi-Fi first, the lookup meets the signature
// that the Ethernet-first world hides.
class RouterClientOnWiFi : public RouterClientOneRouter {
protected:
    mac::Value world() override { return oneRouter(true); }
};

TEST_F(RouterClientOnWiFi, TheRoutersHardwareAddressIsReadFromTheNetworkSignature) {
    EXPECT_EQ(HotSpotCPPClient::GetRouterHardwareAddress(kWirelessRouter), "00:1a:2b:3c:4d:5e");
}

TEST_F(RouterClientOnWiFi, TheAdminPageIsOpenedAfterTheRouterLetsThisMacIn) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    // Clears what the set-up recorded, as the kinds are compared as a whole list below.
    mac::Journal::clear();
    LaunchHotspotAdminPage(password_, std::string(kWirelessRouter));

    const auto exemptions = calls(kWirelessRouter, "AddWebGUIAuthExemption");
    ASSERT_EQ(exemptions.size(), 1u);
    // The exemption is for the Wi-Fi adapter of this Mac, and the call carries the password, since
    // the router must accept it before the page can open without a login.
    EXPECT_EQ(exemptions[0]["Members"]["MACAddress"].asString(), "00:1B:63:00:00:05");
    EXPECT_EQ(exemptions[0]["Members"]["Duration"].asString(), "10");
    EXPECT_EQ(exemptions[0]["Password"].asString(), mac::secretDigest(kFactoryAdminPasswordSetting));

    std::vector<std::string> kinds;
    for (const auto& entry : mac::Journal::entries())
        kinds.push_back(entry["Kind"].asString());
    // The exemption has to be asked for before the page opens, or the browser would arrive while
    // the router still wants a login.
    EXPECT_EQ(kinds, (std::vector<std::string>{"RouterCall", mac::kWorkspaceOpenURLJournalKind}));
    EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).at(0)["URL"].asString(), "http://192.168.0.1/");
}

TEST_F(RouterClientOnWiFi, TheAdminPageThreadAsksTheRouterThenOpensThePageAndReports) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    // The thread reports back through the main loop, so this thread is declared the main one
    // before the work starts.
    mac::MainLoop::setMainThread();
    mac::Journal::clear();
    struct Owner {
        int finished = 0;
        void launchHotspotAdminPageFinished(BackgroundThread*) { ++finished; }
    };
    auto owner = std::make_shared<Owner>();
    // Held by a shared pointer in the test, so the thread object is still there to be asked
    // whether it is running after it has reported.
    auto thread = std::make_shared<LaunchHotspotAdminPageThread>(password_, std::string(kWirelessRouter));
    thread->startWithDelegate(owner, &Owner::launchHotspotAdminPageFinished);
    // The completion is performed on this (main) thread's loop; wait for it with a generous limit.
    ASSERT_TRUE(testsupport::serveMainLoopUntil([&] { return owner->finished != 0; }));
    ASSERT_EQ(owner->finished, 1);
    EXPECT_FALSE(thread->running());
    EXPECT_EQ(calls(kWirelessRouter, "AddWebGUIAuthExemption").size(), 1u);
    ASSERT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), 1u);
    EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).at(0)["URL"].asString(), "http://192.168.0.1/");
}

TEST_F(RouterClientOnWiFi, TheAdminPageOpensWithoutAnExemptionWhenNothingCanBeAsked) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    // The exemption is optional but the page address is not: without a password, or with a router
    // no adapter belongs to, the page opens all the same, while without a router there is nothing
    // to open.
    struct Case {
        const char* name;
        std::optional<std::string> password;
        std::optional<std::string> router;
        std::size_t opened;
    } cases[] = {
        {"no password", std::nullopt, std::string(kWirelessRouter), 1},
        {"a router no adapter has", password_, std::string("10.0.0.138"), 1},
        {"no router", password_, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        LaunchHotspotAdminPage(c.password, c.router);
        EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), c.opened);
        // A missing password or adapter must be noticed before calling, so the router sees no
        // attempt at all.
        EXPECT_TRUE(mac::Journal::entries("RouterCall").empty());
    }
}

} // namespace
