// Every hotspot and parental-control method the set-up calls, through Zek::Device against a
// self-configuring simulated router that has the guest network, LEDs, USB ports, firmware update and
// parental controls, one test per method on a router of its own: each checks the typed answer, and
// a setter's change is read back.

#include "hnap/RouterSimDevice.h"

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;
namespace Vadrel = Zek::Zorva_Vadrel;
using routersimtest::items;
using routersimtest::kMay2012;

// One policy on the router, so GetPolicySettings has every kind of member to answer.
mac::Value kidsPolicy() {
    // GetPolicySettings below checks many of these values against literals of its own, so a change
    // here has to be made there too. The empty BlockedKeyword list lets that test see an empty
    // array come back with size 0.
    return mac::Value::dictionary({
        {"AccessPolicyNumber", 1},
        {"PolicyName", "Kids"},
        {"Status", "Enabled"},
        {"AppliedDeviceList", mac::Value::array({mac::Value::dictionary({{"MacAddress", "00:16:CB:00:00:01"},
                                                                         {"IPAddress", "0.0.0.0"},
                                                                         {"IPStart", "192.168.0.100"},
                                                                         {"IPEnd", "192.168.0.110"}})})},
        {"AccessSchedule", mac::Value::dictionary({{"Sunday", "0800-2000"},
                                                   {"Monday", "1500-1900"},
                                                   {"Tuesday", "1500-1900"},
                                                   {"Wednesday", "1500-1900"},
                                                   {"Thursday", "1500-1900"},
                                                   {"Friday", "1500-2100"},
                                                   {"Saturday", "0800-2100"}})},
        {"BlockedURL", mac::Value::array({"games.example"})},
        {"BlockedKeyword", mac::Value::array({})},
        {"BlockedCategory", mac::Value::array({3, 7})},
    });
}

// googletest builds a new fixture object for each test, so the router started in SetUp is new as
// well, and a setter in one test cannot change what a getter in another one reads. The test bodies
// use the inherited device_, result_ and router_.
class ExtensionMethodsOnRouter : public routersimtest::RouterSimDevice {
protected:
    void SetUp() override {
        RouterSimDevice::SetUp();
        // A fatal assertion ends just the function it stands in, so a failure inside the base
        // SetUp still returns here. Without this check the router would be started on a
        // half-prepared fixture.
        if (HasFatalFailure())
            return;
        mac::Value overrides = routersimtest::quickReboots();
        overrides.set("Parental", mac::Value::dictionary({{"Policies", mac::Value::array({kidsPolicy()})}}));
        start("self-configuring.plist", overrides);
    }
};

// The label names the method the expectation is about. Setter tests make a second, different call
// in the same body for the read-back, so a body may hold more calls than the one being counted. An
// ASSERT inside the lambda ends only the lambda, and control returns to expectOneCall.
TEST_F(ExtensionMethodsOnRouter, GetDeviceSettings) {
    expectOneCall("HNAP1/GetDeviceSettings", "OK", [&] {
        // The set-up's capability flags: firmware information and the guest network are listed.
        Core::GetDeviceSettingsResponse r;
        // Two answers come back from a call: the return code, 0 when the call worked, and the
        // router's Result in result_. ASSERT stops the body here on failure, because the checks
        // after it would read an unfilled response.
        ASSERT_EQ(device_.GetDeviceSettings(&r, &result_, 120), 0);
        // Copies the actions into std::string values, so std::find below compares text; with plain
        // const char* on both sides it would compare addresses.
        const std::vector<std::string> actions = items(r.GetSOAPActions());
        for (const char* action :
             {HotSpot::SOAPAction_GetFirmwareInfo(), HotSpot::SOAPAction_GetGuestNetwork(),
              HotSpot::SOAPAction_SetDefaultWireless(), HotSpot::SOAPAction_GetUSBCapability(),
              HotSpot::SOAPAction_SetSwitchPortLEDSettings(), HotSpot::SOAPAction_UpdateFirmwareNow()})
            EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
    });
}

// The expected values are the router's starting state: guest network off, five guests.
// SetGuestNetwork writes a different value to each of the four members it sets, so its read-back
// cannot pass on this state.
TEST_F(ExtensionMethodsOnRouter, GetGuestNetwork) {
    expectOneCall("HotSpot/GetGuestNetwork", "OK", [&] {
        HotSpot::GetGuestNetworkResponse r;
        ASSERT_EQ(device_.GetGuestNetwork(&r, &result_, 120), 0);
        EXPECT_FALSE(r.GetEnabled());
        EXPECT_STREQ(r.GetSSID(), "TarvolkAB12C-guest");
        // The SSID is read narrow and the password wide here, and the other way round in
        // SetGuestNetwork, so the two tests together cover both forms of both getters.
        EXPECT_EQ(r.GetPasswordW(), L"guestpass");
        EXPECT_EQ(r.GetMaxGuestsAllowed(), 5);
        EXPECT_TRUE(r.GetCanBeActive());
    });
}

TEST_F(ExtensionMethodsOnRouter, SetGuestNetwork) {
    expectOneCall("HotSpot/SetGuestNetwork", "OK", [&] {
        HotSpot::SetGuestNetwork q;
        q.SetMaxGuestsAllowed(3);
        q.SetPassword("visitors1");
        // The accented letter lies outside ASCII, so the SSID read back matches only if the wide
        // text survives the trip to the router and back.
        q.SetSSIDW(L"D\u00E9n-guest");
        q.SetEnabled(true);
        ASSERT_EQ(device_.SetGuestNetwork(q, &result_, 120), 0);
        // result_ is reused by the read-back, so the setter's Result has to be checked before
        // GetGuestNetwork overwrites it.
        EXPECT_EQ(result_, Zek_Result_OK);
        HotSpot::GetGuestNetworkResponse back;
        ASSERT_EQ(device_.GetGuestNetwork(&back, &result_, 120), 0);
        EXPECT_TRUE(back.GetEnabled());
        EXPECT_EQ(back.GetSSIDW(), L"D\u00E9n-guest");
        EXPECT_STREQ(back.GetPassword(), "visitors1");
        EXPECT_EQ(back.GetMaxGuestsAllowed(), 3);
    });
}

TEST_F(ExtensionMethodsOnRouter, GetDeviceInfo) {
    expectOneCall("HotSpot/GetDeviceInfo", "OK", [&] {
        HotSpot::GetDeviceInfoResponse r;
        ASSERT_EQ(device_.GetDeviceInfo(&r, &result_, 120), 0);
        const auto infos = items(r.GetDeviceInfos());
        ASSERT_EQ(infos.size(), 1u);
        // mac(...) is the fixture's helper that turns an address into text. It does not clash with
        // mac::Value elsewhere, because a name in front of :: is looked up among namespaces and
        // types, and functions are ignored there.
        EXPECT_EQ(mac(infos[0].GetMACAddress()), "00:16:CB:00:00:01");
        EXPECT_STREQ(infos[0].GetFriendlyName(), "Robin's MacBook");
        EXPECT_EQ(infos[0].GetFriendlyNameW(), L"Robin's MacBook");
    });
}

TEST_F(ExtensionMethodsOnRouter, GetSwitchPortLEDSettings) {
    expectOneCall("HotSpot/GetSwitchPortLEDSettings", "OK", [&] {
        HotSpot::GetSwitchPortLEDSettingsResponse r;
        ASSERT_EQ(device_.GetSwitchPortLEDSettings(&r, &result_, 120), 0);
        // The LEDs start switched on, so SetSwitchPortLEDSettings has to write false: writing true
        // would leave nothing for its read-back to notice.
        EXPECT_TRUE(r.GetEnabled());
    });
}

TEST_F(ExtensionMethodsOnRouter, SetSwitchPortLEDSettings) {
    expectOneCall("HotSpot/SetSwitchPortLEDSettings", "OK", [&] {
        HotSpot::SetSwitchPortLEDSettings q;
        q.SetEnabled(false);
        ASSERT_EQ(device_.SetSwitchPortLEDSettings(q, &result_, 120), 0);
        HotSpot::GetSwitchPortLEDSettingsResponse back;
        ASSERT_EQ(device_.GetSwitchPortLEDSettings(&back, &result_, 120), 0);
        EXPECT_FALSE(back.GetEnabled());
        // Checks the request as the router received it, where the boolean travels as the word
        // false. The typed read-back above cannot show that spelling.
        EXPECT_EQ(sent("SetSwitchPortLEDSettings")["Enabled"].asString(), "false");
    });
}

TEST_F(ExtensionMethodsOnRouter, AddWebGUIAuthExemption) {
    expectOneCall("HotSpot/AddWebGUIAuthExemption", "OK", [&] {
        HotSpot::AddWebGUIAuthExemption q;
        // Given in lower case and expected in upper case in the router's state: the address
        // travels as a parsed MACAddress, so the spelling used here is lost.
        q.SetMACAddress(macOf("00:16:cb:00:00:01"));
        q.SetDuration(10);
        ASSERT_EQ(device_.AddWebGUIAuthExemption(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        const mac::Value exemption = router_->state()["WebGUIExemptions"].at(0);
        EXPECT_EQ(exemption["MACAddress"].asString(), "00:16:CB:00:00:01");
        EXPECT_EQ(exemption["Duration"].asInteger(), 10);
    });
}

TEST_F(ExtensionMethodsOnRouter, GetUSBCapability) {
    expectOneCall("HotSpot/GetUSBCapability", "OK", [&] {
        HotSpot::GetUSBCapabilityResponse r;
        ASSERT_EQ(device_.GetUSBCapability(&r, &result_, 120), 0);
        const auto ports = items(r.GetUSBPortCapabilityList());
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_STREQ(ports[0].GetID(), "USB1");
        // The set-up keeps the first port's modes in an array of its own.
        HotSpot::USBPortModeArray modes;
        // Appends one mode at a time, so the comparison below also shows that an array built by
        // Append, not parsed from an answer, keeps its elements in order.
        for (int mode : items(ports[0].GetSupportedModeList()))
            modes.Append(mode);
        // Vector equality compares count and order as well as values, so an extra mode or a
        // swapped pair fails too.
        EXPECT_EQ(items(modes), (std::vector<int>{Zek_HotSpot_USBPortMode_Unused, Zek_HotSpot_USBPortMode_Storage,
                                                  Zek_HotSpot_USBPortMode_VirtualUSB}));
    });
}

TEST_F(ExtensionMethodsOnRouter, GetUSBPortSettings) {
    expectOneCall("HotSpot/GetUSBPortSettings", "OK", [&] {
        HotSpot::GetUSBPortSettingsResponse r;
        ASSERT_EQ(device_.GetUSBPortSettings(&r, &result_, 120), 0);
        const auto ports = items(r.GetUSBPortList());
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_STREQ(ports[0].GetID(), "USB1");
        EXPECT_EQ(ports[0].GetMode(), Zek_HotSpot_USBPortMode_Unused);
    });
}

TEST_F(ExtensionMethodsOnRouter, GetFirmwareInfo) {
    expectOneCall("HotSpot/GetFirmwareInfo", "OK", [&] {
        HotSpot::GetFirmwareInfoResponse r;
        ASSERT_EQ(device_.GetFirmwareInfo(&r, &result_, 120), 0);
        EXPECT_STREQ(r.GetFirmwareVersion(), "2.1.10");
        EXPECT_EQ(r.GetFirmwareVersionW(), L"2.1.10");
        EXPECT_EQ(r.GetNewFirmwareVersionW(), L"2.1.12");
        EXPECT_STREQ(r.GetNewFirmwareDetails(), "Stability fixes");
        EXPECT_EQ(r.GetFirmwareDate(), kMay2012);
        // EXPECT_STREQ tells a null pointer from an empty string, so this member has to read as
        // text of length zero and not as null.
        EXPECT_STREQ(r.GetNewFirmwareStatusDetails(), "");
    });
}

TEST_F(ExtensionMethodsOnRouter, GetFirmwareUpdateSettings) {
    expectOneCall("HotSpot/GetFirmwareUpdateSettings", "OK", [&] {
        HotSpot::GetFirmwareUpdateSettingsResponse r;
        ASSERT_EQ(device_.GetFirmwareUpdateSettings(&r, &result_, 120), 0);
        HotSpot::FirmwareUpdateSettings settings = r.GetFirmwareUpdateSettings();
        EXPECT_EQ(settings.GetUpdatePolicy(), Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates);
        // 3 * 3600 is 10800 seconds, three hours after kMay2012. SetFirmwareUpdateSettings writes
        // two hours, half the limit and another policy, so none of its three read-back checks can
        // pass on these starting values.
        EXPECT_EQ(settings.GetPeriodicUpdateTime(), kMay2012 + 3 * 3600);
        EXPECT_EQ(settings.GetUpdateLimitSeconds(), 3600);
    });
}

TEST_F(ExtensionMethodsOnRouter, SetFirmwareUpdateSettings) {
    expectOneCall("HotSpot/SetFirmwareUpdateSettings", "OK", [&] {
        HotSpot::FirmwareUpdateSettings settings;
        settings.SetUpdatePolicy(Zek_HotSpot_UpdatePolicy_OnlyCheckForUpdates);
        settings.SetPeriodicUpdateTime(kMay2012 + 2 * 3600);
        settings.SetUpdateLimitSeconds(1800);
        HotSpot::SetFirmwareUpdateSettings q(settings);
        ASSERT_EQ(device_.SetFirmwareUpdateSettings(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        HotSpot::GetFirmwareUpdateSettingsResponse back;
        ASSERT_EQ(device_.GetFirmwareUpdateSettings(&back, &result_, 120), 0);
        EXPECT_EQ(back.GetFirmwareUpdateSettings().GetUpdatePolicy(), Zek_HotSpot_UpdatePolicy_OnlyCheckForUpdates);
        EXPECT_EQ(back.GetFirmwareUpdateSettings().GetPeriodicUpdateTime(), kMay2012 + 2 * 3600);
        EXPECT_EQ(back.GetFirmwareUpdateSettings().GetUpdateLimitSeconds(), 1800);
    });
}

TEST_F(ExtensionMethodsOnRouter, UpdateFirmwareNow) {
    expectOneCall("HotSpot/UpdateFirmwareNow", "OK", [&] {
        HotSpot::UpdateFirmwareNow q;
        q.SetUpdatePolicy(Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates);
        ASSERT_EQ(device_.UpdateFirmwareNow(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        const mac::Value members = sent("UpdateFirmwareNow");
        EXPECT_EQ(members["UpdatePolicy"].asString(), "CheckForAndInstallUpdates");
        // The URL was never set on q, so the member must be absent from the request, which is
        // different from being sent empty.
        EXPECT_FALSE(members.contains("UpdateServerURL"));
    });
}

TEST_F(ExtensionMethodsOnRouter, GetFirmwareUpdateStatus) {
    HotSpot::UpdateFirmwareNow now;
    now.SetUpdatePolicy(Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates);
    // Made outside expectOneCall because it only brings the router into the state to be asked
    // about. Without it the first status would be Idle, as the start of the firmware update
    // sequence test shows.
    ASSERT_EQ(device_.UpdateFirmwareNow(now, &result_, 120), 0);
    expectOneCall("HotSpot/GetFirmwareUpdateStatus", "OK", [&] {
        HotSpot::GetFirmwareUpdateStatusResponse r;
        ASSERT_EQ(device_.GetFirmwareUpdateStatus(&r, &result_, 120), 0);
        // The update advances with status calls and not with time: the first one after
        // UpdateFirmwareNow sees checking at 0 percent, and a second one would already see the
        // download. This is why the body asks once.
        EXPECT_EQ(r.GetUpdateStatus(), Zek_HotSpot_UpdateStatus_CheckingForUpdates);
        EXPECT_EQ(r.GetUpdateProgressPercent(), 0);
        EXPECT_STREQ(r.GetDefaultUpdateServerURL(), "http://update.tarvolk.lan/firmware");
        EXPECT_EQ(r.GetLastSuccessfulUpdateTime(), kMay2012);
    });
}

TEST_F(ExtensionMethodsOnRouter, SetDefaultWireless) {
    expectOneCall("HotSpot/SetDefaultWireless", "OK", [&] {
        HotSpot::SetDefaultWireless q;
        q.SetSSIDW(L"RobinsNetwork");
        q.SetKey("correct horse");
        q.SetGuestEnabled(true);
        q.SetGuestSSID("RobinsNetwork-guest");
        q.SetGuestPasswordW(L"apple banana");
        q.SetMaxGuestsAllowed(3);
        ASSERT_EQ(device_.SetDefaultWireless(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        // The key is now the administrator password too.
        device_.SetPassword("correct horse");
        Core::GetWLanRadioSecurity which;
        // The request named no radio, so looking at the 5 GHz one shows that the key was applied
        // to it without being asked for by ID. The WPA2 type below was not named in the request
        // either.
        which.SetRadioID("RADIO_5GHz");
        Core::GetWLanRadioSecurityResponse security;
        ASSERT_EQ(device_.GetWLanRadioSecurity(which, &security, &result_, 120), 0);
        EXPECT_EQ(security.GetType(), Zek_HNAP1_SecurityType_WPA2_PSK);
        EXPECT_EQ(security.GetKeyW(), L"correct horse");
        HotSpot::GetGuestNetworkResponse guest;
        ASSERT_EQ(device_.GetGuestNetwork(&guest, &result_, 120), 0);
        EXPECT_TRUE(guest.GetEnabled());
        EXPECT_STREQ(guest.GetSSID(), "RobinsNetwork-guest");
    });
}

TEST_F(ExtensionMethodsOnRouter, GetPolicySettingsCapabilities) {
    expectOneCall("Vadrel/GetPolicySettingsCapabilities", "OK", [&] {
        Vadrel::GetPolicySettingsCapabilitiesResponse r;
        ASSERT_EQ(device_.GetPolicySettingsCapabilities(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetFirstAccessPolicyNumber(), 1);
        EXPECT_EQ(r.GetMaxPolicyNumber(), 14);
        EXPECT_EQ(r.GetMaxPolicyName(), 32);
        EXPECT_EQ(r.GetMaxAppliedDeviceList(), 8);
        EXPECT_EQ(r.GetMaxBlockedURLString(), 64);
        EXPECT_EQ(r.GetMaxBlockedKeywordString(), 32);
        EXPECT_EQ(r.GetMaxBlockedCategoryArray(), 8);
    });
}

TEST_F(ExtensionMethodsOnRouter, GetPolicySettings) {
    expectOneCall("Vadrel/GetPolicySettings", "OK", [&] {
        Vadrel::GetPolicySettingsResponse r;
        ASSERT_EQ(device_.GetPolicySettings(&r, &result_, 120), 0);
        const auto policies = items(r.GetAccessPolicyList());
        ASSERT_EQ(policies.size(), 1u);
        const Vadrel::AccessPolicy& kids = policies[0];
        EXPECT_EQ(kids.GetAccessPolicyNumber(), 1);
        EXPECT_EQ(kids.GetPolicyNameW(), L"Kids");
        EXPECT_EQ(kids.GetStatus(), Zek_Vadrel_PolicyStatus_Enabled);
        const auto devices = items(kids.GetAppliedDeviceList());
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(mac(devices[0].GetMacAddress()), "00:16:CB:00:00:01");
        EXPECT_EQ(ip(devices[0].GetIPEnd()), "192.168.0.110");
        // Friday is the one day with 1500-2100; Thursday ends at 1900 and Saturday begins at 0800,
        // so a neighbouring day's hours would be noticed.
        EXPECT_STREQ(kids.GetAccessSchedule().GetFriday(), "1500-2100");
        EXPECT_EQ(items(kids.GetBlockedURL()), (std::vector<std::string>{"games.example"}));
        EXPECT_EQ(kids.GetBlockedKeyword().Size(), 0);
        EXPECT_EQ(items(kids.GetBlockedCategory()), (std::vector<int>{3, 7}));
    });
}

TEST_F(ExtensionMethodsOnRouter, GetTMSSSSettings) {
    expectOneCall("Vadrel/GetTMSSSSettings", "OK", [&] {
        Vadrel::GetTMSSSSettingsResponse r;
        ASSERT_EQ(device_.GetTMSSSSettings(&r, &result_, 120), 0);
        EXPECT_FALSE(r.GetWTPEnabled());
        EXPECT_EQ(r.GetWTPThreshold(), 2);
        EXPECT_FALSE(r.GetPCEnabled());
    });
}

TEST_F(ExtensionMethodsOnRouter, SetTMSSSSettings) {
    expectOneCall("Vadrel/SetTMSSSSettings", "OK", [&] {
        Vadrel::SetTMSSSSettings q;
        // All three members differ from the starting values that GetTMSSSSettings checks, false, 2
        // and false, so a member dropped on the way would show.
        q.SetWTPEnabled(true);
        q.SetWTPThreshold(3);
        q.SetPCEnabled(true);
        ASSERT_EQ(device_.SetTMSSSSettings(q, &result_, 120), 0);
        Vadrel::GetTMSSSSettingsResponse back;
        ASSERT_EQ(device_.GetTMSSSSettings(&back, &result_, 120), 0);
        EXPECT_TRUE(back.GetWTPEnabled());
        EXPECT_EQ(back.GetWTPThreshold(), 3);
        EXPECT_TRUE(back.GetPCEnabled());
    });
}

TEST_F(ExtensionMethodsOnRouter, ActivateTMSSS) {
    expectOneCall("Vadrel/ActivateTMSSS", "OK", [&] {
        Vadrel::ActivateTMSSS q;
        // The locale is an enum value here and the text de_DE in the router's state, so the check
        // on ActivatedLocale covers the conversion on the way out.
        q.SetLocale(Zek_Vadrel_Locale_de_DE);
        Vadrel::ActivateTMSSSResponse r;
        ASSERT_EQ(device_.ActivateTMSSS(q, &r, &result_, 120), 0);
        EXPECT_EQ(r.GetTAVSNW(), L"TAV-0000-0001");
        EXPECT_EQ(router_->state()["Parental"]["ActivatedLocale"].asString(), "de_DE");
    });
}

TEST_F(ExtensionMethodsOnRouter, SetDefaultPolicySetting) {
    expectOneCall("Vadrel/SetDefaultPolicySetting", "OK", [&] {
        Vadrel::SetDefaultPolicySetting q;
        // Number 1 is the policy that SetUp put on the router, the sole one there.
        q.SetAccessPolicyNumber(1);
        ASSERT_EQ(device_.SetDefaultPolicySetting(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        Vadrel::GetDefaultPolicySettingResponse back;
        ASSERT_EQ(device_.GetDefaultPolicySetting(&back, &result_, 120), 0);
        EXPECT_EQ(back.GetAccessPolicyNumber(), 1);
    });
}

} // namespace
