/*
 * Checks the engine's shared record: its starting values, the functions that read and write it,
 * those that pass a question on to its owner, and those that fill it from a router. The first
 * group of tests needs only a ScriptedOwner, which gives prepared answers and records the messages
 * it receives. The second group starts simulated routers, reads their device settings through
 * Zek::Device and hands them to the record, or has the record make the device itself. The record
 * keeps a pointer to its owner, so each test declares the owner first and it outlives the record.
 */
#include "engine/VazavevAduroroShared.h"

#include "EngineWorld.h"
#include "ScriptedOwner.h"
#include "engine/EngineSettings.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

using namespace enginetest;

// The check for owner messages comes last, so it covers not just the constructor but also the
// getters called before it: they answer from the record alone.
TEST(EngineRecord, AFreshRecordKnowsNothingYet) {
    ScriptedOwner owner;
    VazavevAduroroShared shared(&owner);
    EXPECT_EQ(shared.owner, &owner);
    EXPECT_EQ(GetWANLinkRouterType(&shared), RouterType::UnknownRouter);
    EXPECT_EQ(GetExpectedRouterType(&shared), RouterType::UnknownRouter);
    EXPECT_FALSE(HasDSLWanInfo(&shared));
    EXPECT_FALSE(IsKestrinRouter(&shared));
    EXPECT_FALSE(SupportsGuestNetwork(&shared));
    EXPECT_FALSE(UsesParentBrandSSIDPrefix(&shared));
    EXPECT_EQ(shared.wanCablePromptCount, 0);
    EXPECT_EQ(GetCurrentLCID(&shared), 0);
    EXPECT_EQ(GetHotspotIPAddress(&shared), 0u);
    EXPECT_TRUE(shared.regions.empty());
    EXPECT_TRUE(shared.pppUser.empty() && shared.pppPassword.empty());
    EXPECT_FALSE(shared.skipCredentials);
    EXPECT_EQ(shared.dslSettings.internetType, 0);
    // The addresses are OR-ed together, so a single bit set in any of the four fails the check.
    EXPECT_EQ(shared.staticIPAddress | shared.staticSubnetMask | shared.staticGateway | shared.staticDNS, 0u);
    EXPECT_TRUE(owner.messages().empty()) << "making the record asks the owner nothing";
}

// The plain setters change one value, but SetIsKestrinRouter has a side effect: it also puts
// wanLinkRouterType back to Router, whichever value the flag gets.
TEST(EngineRecord, SettersAndTheSelfConfiguringFlag) {
    ScriptedOwner owner;
    VazavevAduroroShared shared(&owner);
    SetHotspotIPAddress(&shared, kWirelessRouterAddress);
    EXPECT_EQ(GetHotspotIPAddress(&shared), kWirelessRouterAddress);
    SetHasDSLWanInfo(&shared, true);
    SetSupportsGuestNetwork(&shared, true);
    SetUsesParentBrandSSIDPrefix(&shared, true);
    EXPECT_TRUE(HasDSLWanInfo(&shared));
    EXPECT_TRUE(SupportsGuestNetwork(&shared));
    EXPECT_TRUE(UsesParentBrandSSIDPrefix(&shared));
    shared.expectedRouterType = RouterType::DSLRouterRJ11;
    shared.lcid = 1036;
    EXPECT_EQ(GetExpectedRouterType(&shared), RouterType::DSLRouterRJ11);
    EXPECT_EQ(GetCurrentLCID(&shared), 1036);

    for (bool kestrin : {true, false}) {
        // The setter overwrites the link type, so each pass stores RJ45 again; otherwise the
        // second pass would find Router already there and prove nothing.
        shared.wanLinkRouterType = RouterType::DSLRouterRJ45;
        SetIsKestrinRouter(&shared, kestrin);
        EXPECT_EQ(IsKestrinRouter(&shared), kestrin);
        EXPECT_EQ(GetWANLinkRouterType(&shared), RouterType::Router);
    }
}

// These functions keep no copy of the answer. cancelFromCall(2) makes the owner say no to the
// first isCancelling and yes from the second, and the record follows at once.
TEST(EngineRecord, ForwardersAskTheOwner) {
    ScriptedOwner owner;
    owner.setConfigured(true);
    owner.setAdminPassword(L"n3w-pass");
    owner.cancelFromCall(2);
    VazavevAduroroShared shared(&owner);

    EXPECT_TRUE(IsWANConfigured(&shared));
    EXPECT_FALSE(IsCancelling(&shared));
    EXPECT_TRUE(IsCancelling(&shared));
    SetHasInternet(&shared, true);
    SetWanTypeIsPPPAndWanIPIsValid(&shared);
    EXPECT_STREQ(GetCurrentAdminPassword(&shared), L"n3w-pass");

    // The whole list is compared, so a forwarder that sent an extra message, or none, would fail
    // here. The two isCancelling entries show that the answer is asked for anew each time.
    EXPECT_EQ(owner.names(true),
              (std::vector<std::string>{"wasConfigured", "isCancelling", "isCancelling", "setHasInternet:",
                                        "setWanTypeIsPPPAndWanIPIsValid:", "hotspotCurrentAdminPassword"}));
    EXPECT_TRUE(owner.hasInternet());
    EXPECT_TRUE(owner.wanTypeIsPPPAndWanIPIsValid());
}

// A returned pointer stays usable after the call, but its text lasts only until the same function
// is called again. Callers that need an older value must copy it first.
TEST(EngineRecord, TheWirelessNetworkIsCopiedIntoOneBufferPerFunction) {
    ScriptedOwner owner;
    owner.setWirelessNetwork(std::string("Tarvolk-4F2A"), std::string("correct horse"));
    VazavevAduroroShared shared(&owner);

    const wchar_t* ssid = GetCurrentWirelessSSIDW(&shared);
    const wchar_t* password = GetCurrentWirelessPasswordW(&shared);
    EXPECT_STREQ(ssid, L"Tarvolk-4F2A");
    EXPECT_STREQ(password, L"correct horse");

    // Non-ASCII network names survive the copy; the previous copy of another function stays.
    owner.setWirelessNetwork(std::string("Caf\xC3\xA9 \xE2\x98\x95"), std::nullopt);
    // The owner hands over UTF-8 and the getter decodes it: the bytes C3 A9 become U+00E9, and E2
    // 98 95 become U+2615.
    EXPECT_STREQ(GetCurrentWirelessSSIDW(&shared), L"Caf\u00E9 \u2615");
    // The owner no longer has a password at this point, yet the old pointer still shows it,
    // because the SSID call filled a different buffer. This check must stay ahead of the next
    // password call, which rewrites the buffer. An absent password then comes back as an empty
    // string, not as null.
    EXPECT_STREQ(password, L"correct horse");
    EXPECT_STREQ(GetCurrentWirelessPasswordW(&shared), L"");
    EXPECT_STREQ(GetSelectedAdapterGUIDW(&shared), L"") << "no adapter";
}

// Success and kSetupResultNoEffect are not failures and must leave no line in the log; a cancel
// counts as a failure and is logged with its code in hex.
TEST(EngineRecord, EngineFailuresAreLoggedWithTheEnginesSourcePath) {
    testsupport::TempRoot root;
    testsupport::AppLog log;
    EXPECT_FALSE(EngineFailed(0));
    EXPECT_FALSE(EngineFailed(kSetupResultNoEffect));
    // The logged line number is that of the EngineFailed call, so that call must stay directly
    // below this statement.
    const int line = __LINE__ + 1;
    EXPECT_TRUE(EngineFailed(kSetupResultCancelled));
    const std::string text = log.text();
    EXPECT_NE(text.find("Ravozuz/qvxlib/VazavevAduroroShared(" + std::to_string(line) +
                        ") : ** FAILED HRESULT 0x82bd0111! **\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("FAILED HRESULT 0x0"), std::string::npos);
    // The exclamation mark closes the number, so only the code 1 itself matches and not a longer
    // one that begins with 1.
    EXPECT_EQ(text.find("FAILED HRESULT 0x1!"), std::string::npos);
}

// ---- against routers

class EngineRecordOnRouter : public EngineWorld {
protected:
    mac::Value world() override { return macWith({"10.0.1.23", kWiredRouter}, {"192.168.0.100", "0.0.0.0"}); }

    // An id that is not found gives null. In the table of TheSelectedAdapterTests that would show
    // up as a wrong answer to "missing", so a broken world does not pass unnoticed.
    TeskLibAdapterInfoRef adapter(const std::string& id) {
        for (const auto& a : TeskLibAdapterInfo::enumerateAdapters(std::nullopt))
            if (a->hasGUID(id))
                return a;
        return nullptr;
    }
};

TEST_F(EngineRecordOnRouter, CapabilitiesComeFromTheRoutersActions) {
    struct Case {
        const char* scenario;
        bool dsl;
        bool kestrin;
        bool guest;
    } cases[] = {
        {"factory-fresh.plist", false, false, true},
        {"dsl-line.plist", true, false, true},
        {"self-configuring.plist", false, true, true},
        {"alternate-domain.plist", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Every scenario uses the same router address, so the previous router has to go before the
        // next one starts.
        routers_.clear();
        startRouter(kWirelessRouter, c.scenario);
        Zek::Device device(kWirelessRouterAddress, 80, "", "");
        Zek::Kelmarstrand_HNAP1::GetDeviceSettingsResponse settings;
        ASSERT_EQ(device.GetDeviceSettings(&settings, nullptr, 120), 0);

        ScriptedOwner owner;
        VazavevAduroroShared shared(&owner);
        // The flags start as true and the link type as RJ11, the opposite of what most rows
        // expect. A false or Router afterwards therefore proves that InitHotspotCapabilities wrote
        // the value and did not merely leave a default.
        shared.hasDSLWanInfo = shared.isKestrin = shared.supportsGuestNetwork = true;
        shared.wanLinkRouterType = RouterType::DSLRouterRJ11;
        EXPECT_EQ(InitHotspotCapabilities(&shared, kWirelessRouterAddress, settings), c.guest);
        EXPECT_EQ(HasDSLWanInfo(&shared), c.dsl);
        EXPECT_EQ(IsKestrinRouter(&shared), c.kestrin);
        EXPECT_EQ(SupportsGuestNetwork(&shared), c.guest);
        EXPECT_EQ(GetWANLinkRouterType(&shared), RouterType::Router);
        EXPECT_EQ(GetHotspotIPAddress(&shared), kWirelessRouterAddress);
    }
}

// The same factory-fresh scenario supports a guest network in the table above. Here
// GetGuestNetwork is named under "Unlisted", and that alone turns the answer to false, so support
// is judged by that action.
TEST_F(EngineRecordOnRouter, ARouterWithoutAGuestNetwork) {
    startRouter(kWirelessRouter, "factory-fresh.plist",
                mac::Value::dictionary({{"Unlisted", mac::Value::array({"GetGuestNetwork"})}}));
    Zek::Device device(kWirelessRouterAddress, 80, "", "");
    Zek::Kelmarstrand_HNAP1::GetDeviceSettingsResponse settings;
    ASSERT_EQ(device.GetDeviceSettings(&settings, nullptr, 120), 0);
    ScriptedOwner owner;
    VazavevAduroroShared shared(&owner);
    EXPECT_FALSE(InitHotspotCapabilities(&shared, kWirelessRouterAddress, settings));
}

// NewEngineDevice asks the owner for the password when the device is made, and the device keeps
// what it got. After a password change an existing device goes on being refused, and a new one has
// to be made.
TEST_F(EngineRecordOnRouter, TheEnginesDeviceUsesTheOwnersCurrentPassword) {
    startRouter(kWiredRouter, "factory-fresh.plist", mac::Value::dictionary({{"AdminPassword", "n3w-pass"}}));
    ScriptedOwner owner;
    VazavevAduroroShared shared(&owner);
    SetHotspotIPAddress(&shared, kWiredRouterAddress);

    // This device must be made before the owner learns the new password; made later, it would hold
    // the right one and the refusal below would not happen.
    std::unique_ptr<Zek::Device> factory = NewEngineDevice(&shared);
    owner.setAdminPassword(L"n3w-pass");
    std::unique_ptr<Zek::Device> current = NewEngineDevice(&shared);
    EXPECT_STREQ(current->GetURL(), "http://10.0.1.1/HNAP1/");
    EXPECT_STREQ(current->GetUserName(), kHnapAdminUserSetting);
    EXPECT_EQ(owner.count("hotspotCurrentAdminPassword"), 2);

    std::int32_t result = 0;
    EXPECT_EQ(factory->IsDeviceReady(&result, 120), 3) << "the factory password is refused";
    EXPECT_EQ(current->IsDeviceReady(&result, 120), 0);
}

TEST_F(EngineRecordOnRouter, TheSelectedAdapterTests) {
    struct Case {
        const char* name;
        TeskLibAdapterInfoRef adapter;
        bool missing;
        bool routerUnknown;
    } cases[] = {
        {"no adapter", nullptr, true, true},
        {"a record without a service", std::make_shared<TeskLibAdapterInfo>(), true, true},
        {"router 0.0.0.0", adapter(nettest::kWiFi), false, true},
        {"a router", adapter(nettest::kEth), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOwner owner;
        owner.setSelectedAdapter(c.adapter);
        VazavevAduroroShared shared(&owner);
        EXPECT_EQ(IsSelectedAdapterMissing(&shared), c.missing);
        EXPECT_EQ(IsSelectedAdapterRouterUnknown(&shared), c.routerUnknown);
        // The expected id is widened character by character, which is correct for ASCII. A missing
        // adapter or an adapter without a GUID must give an empty string.
        EXPECT_EQ(std::wstring(GetSelectedAdapterGUIDW(&shared)),
                  c.adapter && c.adapter->guid() ? std::wstring(c.adapter->guid()->begin(), c.adapter->guid()->end())
                                                 : std::wstring());
    }
}

} // namespace
