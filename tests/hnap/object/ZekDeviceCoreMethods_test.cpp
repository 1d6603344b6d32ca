// Every core and DSL-router method the set-up calls, through Zek::Device against the simulated
// router, one test per method on a router of its own: each fills its request as the set-up does,
// checks the typed answer member by member, and for a setter reads the change back with the kit's
// getter or from the router's state.

#include "hnap/RouterSimDevice.h"

#include "mac/SecretDigest.h"

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
using routersimtest::items;
using routersimtest::kMay2012;

// A factory-fresh router whose reboots end at once and whose firmware upload installs 1.0.05.
class CoreMethodsOnRouter : public routersimtest::RouterSimDevice {
protected:
    void SetUp() override {
        RouterSimDevice::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code would go on to start a router on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The overrides are laid over the plist. The firmware entry decides what an upload
        // installs later; until then the router still reports 1.0.04, as GetDeviceSettings checks.
        mac::Value overrides = routersimtest::quickReboots();
        overrides.set("Firmware", mac::Value::dictionary({{"UploadVersion", "1.0.05"}}));
        start("factory-fresh.plist", overrides);
    }

    // Shared by the FirmwareUpload and GetFirmwareSettings tests. The ASSERT inside ends this
    // helper and not the calling test, which carries on to its own checks.
    void uploadFirmware() {
        // Binary on purpose: the zero byte in fifth place would cut the image to 4 bytes if it
        // were handled as a C string, so the size is passed along explicitly.
        const unsigned char image[] = {0x7f, 'E', 'L', 'F', 0x00, 0x01, 0xfe, 0xff, 0x10};
        Core::FirmwareUpload q;
        q.SetBase64Image(Zek::Blob(image, sizeof image));
        ASSERT_EQ(device_.FirmwareUpload(q, &result_, 600), 0);
    }
};

TEST_F(CoreMethodsOnRouter, GetDeviceSettings) {
    // The body runs inside expectOneCall, which is given the method's path and the result it
    // should answer. Bodies of setter tests also make their read-back calls in here, under another
    // method's name.
    expectOneCall("HNAP1/GetDeviceSettings", "OK", [&] {
        Core::GetDeviceSettingsResponse r;
        // There are two separate answers: the return value is 0 when the call itself went through,
        // and result_ holds what the router said, which may be REBOOT on a call that returned 0.
        ASSERT_EQ(device_.GetDeviceSettings(&r, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        EXPECT_EQ(r.GetType(), Zek_HNAP1_DeviceType_GatewayWithWiFi);
        // The narrow getter returns a C string, so it needs EXPECT_STREQ; EXPECT_EQ would compare
        // pointers. The W getter returns a value that compares by content.
        EXPECT_STREQ(r.GetModelName(), "Rq230");
        EXPECT_EQ(r.GetModelNameW(), L"Rq230");
        EXPECT_EQ(r.GetFirmwareVersionW(), L"1.0.04");
        EXPECT_STREQ(r.GetModelDescription(), "Tarvolk Wireless-N Router");
        EXPECT_STREQ(r.GetDeviceName(), "TarvolkRouter");
        // Held as std::string so that std::find compares the text of the actions. With const char*
        // elements it would compare pointers and miss equal names.
        const std::vector<std::string> actions = items(r.GetSOAPActions());
        for (const char* action :
             {Core::SOAPAction_GetDeviceSettings2(), Core::SOAPAction_SetDeviceSettings(),
              Core::SOAPAction_IsDeviceReady(), Core::SOAPAction_GetWanInfo(), Core::SOAPAction_SetWanSettings(),
              Core::SOAPAction_SetRouterLanSettings2(), Core::SOAPAction_GetWLanRadioSecurity(),
              Core::SOAPAction_RestoreFactoryDefaults(), Core::SOAPAction_RenewWanDidezezion(),
              Core::SOAPAction_GetDidezezedDevices(), Core::SOAPAction_FirmwareUpload(),
              Zek::Zorva_HotSpot::SOAPAction_SetDefaultWireless(), Zek::Zorva_Vadrel::SOAPAction_GetPolicySettings()})
            EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
        // A plain router lists no DSL method.
        EXPECT_EQ(std::find(actions.begin(), actions.end(), Dsl::SOAPAction_GetDSLSettings()), actions.end());
        EXPECT_EQ(r.GetSubDeviceURLs().Size(), 0);
    });
}

TEST_F(CoreMethodsOnRouter, GetDeviceSettings2) {
    expectOneCall("HNAP1/GetDeviceSettings2", "OK", [&] {
        Core::GetDeviceSettings2Response r;
        ASSERT_EQ(device_.GetDeviceSettings2(&r, &result_, 120), 0);
        EXPECT_STREQ(r.GetSerialNumber(), "TVK10A1234AB12C");
        EXPECT_EQ(r.GetSerialNumberW(), L"TVK10A1234AB12C");
        EXPECT_EQ(r.GetLocaleW(), L"en-US");
        EXPECT_STREQ(r.GetTimeZone(), "UTC-08:00");
        EXPECT_TRUE(r.GetAutoAdjustDST());
        EXPECT_FALSE(r.GetSSL());
        // Comparing whole vectors fixes the order of the locales as well as their number.
        EXPECT_EQ(items(r.GetSupportedLocales()), (std::vector<std::string>{"en-US", "fr-FR", "fr-CA"}));
    });
}

TEST_F(CoreMethodsOnRouter, SetDeviceSettings2) {
    expectOneCall("HNAP1/SetDeviceSettings2", "OK", [&] {
        Core::SetDeviceSettings2 q;
        q.SetUsernameW(L"admin");
        // Time zone, daylight saving and locale all differ from the factory values UTC-08:00, true
        // and en-US, so the read-back cannot pass on a router that ignored the request. SSL is
        // false before and after and would prove nothing.
        q.SetTimeZone("UTC+01:00");
        q.SetAutoAdjustDST(false);
        q.SetLocale("fr-CA");
        q.SetSSL(false);
        ASSERT_EQ(device_.SetDeviceSettings2(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        // sent() gives the members of the request as the router received them. It shows that a
        // name set through the wide setter arrives as the same narrow text.
        EXPECT_EQ(sent("SetDeviceSettings2")["Username"].asString(), "admin");
        Core::GetDeviceSettings2Response back;
        ASSERT_EQ(device_.GetDeviceSettings2(&back, &result_, 120), 0);
        EXPECT_STREQ(back.GetTimeZone(), "UTC+01:00");
        EXPECT_STREQ(back.GetLocale(), "fr-CA");
        EXPECT_FALSE(back.GetAutoAdjustDST());
    });
}

TEST_F(CoreMethodsOnRouter, SetDeviceSettings) {
    expectOneCall("HNAP1/SetDeviceSettings", "OK", [&] {
        Core::SetDeviceSettings q;
        // The accented letter has to survive the conversion from wide text to the message and back
        // again; a plain ASCII name would not show a wrong encoding.
        q.SetDeviceNameW(L"D\u00E9n");
        q.SetAdminPassword("n3w-pass");
        ASSERT_EQ(device_.SetDeviceSettings(q, &result_, 120), 0);
        EXPECT_EQ(router_->state()["AdminPassword"].asString(), "n3w-pass");
        // The router has the new password from here on, so the device object must be given it
        // before the read-back call.
        device_.SetPassword("n3w-pass");
        Core::GetDeviceSettingsResponse back;
        ASSERT_EQ(device_.GetDeviceSettings(&back, &result_, 120), 0);
        EXPECT_EQ(back.GetDeviceNameW(), L"D\u00E9n");
    });
}

TEST_F(CoreMethodsOnRouter, IsDeviceReady) {
    expectOneCall("HNAP1/IsDeviceReady", "OK", [&] {
        // This method fills no response object, so the return value and result_ are all there is
        // to check. Clearing result_ keeps an earlier value from being taken for this answer.
        result_ = 0;
        EXPECT_EQ(device_.IsDeviceReady(&result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
    });
}

TEST_F(CoreMethodsOnRouter, GetWanInfo) {
    expectOneCall("HNAP1/GetWanInfo", "OK", [&] {
        Core::GetWanInfoResponse r;
        ASSERT_EQ(device_.GetWanInfo(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetAutoDetectType(), Zek_HNAP1_WANType_DHCP);
        EXPECT_EQ(r.GetStatus(), Zek_HNAP1_WANStatus_DIDEZEZED);
        EXPECT_EQ(items(r.GetSupportedTypes()),
                  (std::vector<int>{Zek_HNAP1_WANType_DHCP, Zek_HNAP1_WANType_Static, Zek_HNAP1_WANType_DHCPPPPoE,
                                    Zek_HNAP1_WANType_DynamicPPTP, Zek_HNAP1_WANType_DynamicL2TP}));
    });
}

TEST_F(CoreMethodsOnRouter, GetWanSettings) {
    expectOneCall("HNAP1/GetWanSettings", "OK", [&] {
        Core::GetWanSettingsResponse r;
        ASSERT_EQ(device_.GetWanSettings(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetType(), Zek_HNAP1_WANType_DHCP);
        // An unused name comes back as an empty string and not as null; EXPECT_STREQ treats the
        // two as different.
        EXPECT_STREQ(r.GetUsername(), "");
        EXPECT_EQ(r.GetMaxIdleTime(), 0);
        EXPECT_EQ(r.GetMTU(), 1500);
        EXPECT_FALSE(r.GetAutoReconnect());
        // The ip() and mac() helpers turn typed addresses into text for the checks; ipOf() and
        // macOf() go the other way when a request is filled.
        EXPECT_EQ(ip(r.GetIPAddress()), "203.0.113.17");
        EXPECT_EQ(ip(r.GetSubnetMask()), "255.255.255.0");
        EXPECT_EQ(ip(r.GetDNS().GetPrimary()), "203.0.113.53");
        EXPECT_EQ(mac(r.GetMacAddress()), "00:1A:2B:3C:4D:5F");
    });
}

TEST_F(CoreMethodsOnRouter, SetWanSettings) {
    expectOneCall("HNAP1/SetWanSettings", "OK", [&] {
        // A static WAN as the set-up writes it: MTU 0 (automatic), the DNS filled through its wrapper.
        Core::SetWanSettings q;
        q.SetType(Zek_HNAP1_WANType_Static);
        q.SetUsername("");
        q.SetPassword("");
        q.SetMaxIdleTime(0);
        q.SetServiceName("");
        q.SetAutoReconnect(true);
        q.SetIPAddress(ipOf("203.0.113.40"));
        q.SetSubnetMask(ipOf("255.255.255.0"));
        q.SetGateway(ipOf("203.0.113.1"));
        // The local dns is a view into q, not a separate copy: nothing hands it back, yet its
        // primary address reaches the router, as the state check below shows.
        Core::DNSSettings dns = q.GetDNS();
        dns.SetPrimary(ipOf("203.0.113.53"));
        // The secondary server is blank, which marks it as not given. An address built from 0
        // would be equal to it but would not be blank.
        dns.SetSecondary(Zek::IPv4Address::Blank());
        q.SetMacAddress(macOf("00:1A:2B:3C:4D:5F"));
        q.SetMTU(0);
        ASSERT_EQ(device_.SetWanSettings(q, &result_, 180), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        // The state shows how the router stored the change, with the type as a word; the getter
        // afterwards shows that the stored word maps back to the same constant.
        const mac::Value wan = router_->state()["WAN"];
        EXPECT_EQ(wan["Type"].asString(), "Static");
        EXPECT_EQ(wan["DNS"]["Primary"].asString(), "203.0.113.53");
        Core::GetWanSettingsResponse back;
        ASSERT_EQ(device_.GetWanSettings(&back, &result_, 120), 0);
        EXPECT_EQ(back.GetType(), Zek_HNAP1_WANType_Static);
        EXPECT_EQ(ip(back.GetIPAddress()), "203.0.113.40");
        EXPECT_EQ(ip(back.GetGateway()), "203.0.113.1");
        // The 0 that was written is read back as 0; it is not replaced by the factory value 1500.
        EXPECT_EQ(back.GetMTU(), 0);
        EXPECT_TRUE(back.GetAutoReconnect());
    });
}

TEST_F(CoreMethodsOnRouter, GetRouterLanSettings2) {
    expectOneCall("HNAP1/GetRouterLanSettings2", "OK", [&] {
        Core::GetRouterLanSettings2Response r;
        ASSERT_EQ(device_.GetRouterLanSettings2(&r, &result_, 120), 0);
        // Compares the raw number, which has the first octet in the lowest byte, with the same
        // constant that serves as a device's address further down.
        EXPECT_EQ(r.GetRouterIPAddress().GetAddress(), routersimtest::kRouterAddress);
        EXPECT_EQ(ip(r.GetRouterSubnetMask()), "255.255.255.0");
        EXPECT_TRUE(r.GetDHCPServerEnabled());
        EXPECT_EQ(ip(r.GetIPAddressFirst()), "192.168.0.100");
        EXPECT_EQ(ip(r.GetIPAddressLast()), "192.168.0.149");
        EXPECT_EQ(r.GetLeaseTime(), 1440);
        EXPECT_EQ(r.GetDHCPReservations().Size(), 0);
    });
}

TEST_F(CoreMethodsOnRouter, SetRouterLanSettings2) {
    expectOneCall("HNAP1/SetRouterLanSettings2", "OK", [&] {
        // Same router address, a new DHCP range and one reservation: no restart.
        Core::SetRouterLanSettings2 q;
        q.SetRouterIPAddress(ipOf("192.168.0.1"));
        q.SetRouterSubnetMask(ipOf("255.255.255.0"));
        q.SetDHCPServerEnabled(true);
        q.SetIPAddressFirst(ipOf("192.168.0.50"));
        q.SetIPAddressLast(ipOf("192.168.0.99"));
        q.SetLeaseTime(720);
        // Append() adds an element inside q and returns a handle to it, so the setters called on
        // the handle afterwards still change the request.
        Core::DHCPReservation printer = q.GetDHCPReservations().Append();
        printer.SetDeviceName("Printer");
        printer.SetIPAddress(ipOf("192.168.0.60"));
        printer.SetMacAddress(macOf("00:16:CB:00:00:09"));
        ASSERT_EQ(device_.SetRouterLanSettings2(q, &result_, 270), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        Core::GetRouterLanSettings2Response back;
        ASSERT_EQ(device_.GetRouterLanSettings2(&back, &result_, 120), 0);
        EXPECT_EQ(ip(back.GetIPAddressFirst()), "192.168.0.50");
        EXPECT_EQ(back.GetLeaseTime(), 720);
        const auto reservations = items(back.GetDHCPReservations());
        // ASSERT and not EXPECT: with an empty list the test must stop here, because
        // reservations[0] would read past the end of the vector.
        ASSERT_EQ(reservations.size(), 1u);
        EXPECT_STREQ(reservations[0].GetDeviceName(), "Printer");
        EXPECT_EQ(ip(reservations[0].GetIPAddress()), "192.168.0.60");
        EXPECT_EQ(mac(reservations[0].GetMacAddress()), "00:16:CB:00:00:09");
    });
}

TEST_F(CoreMethodsOnRouter, GetWLanRadios) {
    expectOneCall("HNAP1/GetWLanRadios", "OK", [&] {
        Core::GetWLanRadiosResponse r;
        ASSERT_EQ(device_.GetWLanRadios(&r, &result_, 120), 0);
        const auto radios = items(r.GetRadioInfos());
        ASSERT_EQ(radios.size(), 2u);
        EXPECT_STREQ(radios[0].GetRadioID(), "RADIO_2.4GHz");
        EXPECT_STREQ(radios[1].GetRadioID(), "RADIO_5GHz");
        // The band is a whole number of GHz, so the 2.4 GHz radio gives 2. Code that needs to tell
        // radios apart exactly can use the RadioID.
        EXPECT_EQ(radios[0].GetFrequency(), 2);
        EXPECT_EQ(radios[1].GetFrequency(), 5);
        EXPECT_EQ(
            items(radios[1].GetSupportedModes()),
            (std::vector<int>{Zek_HNAP1_WiFiMode_802_11a, Zek_HNAP1_WiFiMode_802_11n, Zek_HNAP1_WiFiMode_802_11an}));
        EXPECT_EQ(items(radios[1].GetChannels()), (std::vector<int>{0, 36, 40, 44, 48}));
        const auto wide = items(radios[0].GetWideChannels());
        ASSERT_EQ(wide.size(), 2u);
        // A wide channel is a primary channel with its possible partners: channel 6 pairs with 2
        // or 10, four below or four above it.
        EXPECT_EQ(wide[1].GetChannel(), 6);
        EXPECT_EQ(items(wide[1].GetSecondaryChannels()), (std::vector<int>{2, 10}));
        const auto security = items(radios[0].GetSupportedSecurity());
        ASSERT_EQ(security.size(), 3u);
        EXPECT_EQ(security[1].GetSecurityType(), Zek_HNAP1_SecurityType_WPA2_PSK);
        // The third level of nesting: radio, then security type, then the encryptions that this
        // type allows. The size checks before it protect the indexes used here.
        EXPECT_EQ(items(security[1].GetEncryptions()),
                  (std::vector<int>{Zek_HNAP1_WiFiEncryption_AES, Zek_HNAP1_WiFiEncryption_TKIPORAES}));
        EXPECT_EQ(security[2].GetSecurityType(), Zek_HNAP1_SecurityType_WEP_OPEN);
    });
}

TEST_F(CoreMethodsOnRouter, GetWLanRadioSettings) {
    expectOneCall("HNAP1/GetWLanRadioSettings", "OK", [&] {
        Core::GetWLanRadioSettings q;
        // The request picks the radio by the same ID text that GetWLanRadios lists. It is set
        // through the wide setter, and the check on sent() confirms the text that arrives.
        q.SetRadioIDW(L"RADIO_5GHz");
        Core::GetWLanRadioSettingsResponse r;
        ASSERT_EQ(device_.GetWLanRadioSettings(q, &r, &result_, 120), 0);
        EXPECT_EQ(sent("GetWLanRadioSettings")["RadioID"].asString(), "RADIO_5GHz");
        EXPECT_TRUE(r.GetEnabled());
        EXPECT_EQ(r.GetMode(), Zek_HNAP1_WiFiMode_802_11an);
        EXPECT_EQ(mac(r.GetMacAddress()), "00:1A:2B:3C:4D:61");
        EXPECT_EQ(r.GetSSIDW(), L"TarvolkAB12C");
        EXPECT_TRUE(r.GetSSIDBroadcast());
        EXPECT_TRUE(r.GetQoS());
    });
}

TEST_F(CoreMethodsOnRouter, GetWLanRadioSecurity) {
    expectOneCall("HNAP1/GetWLanRadioSecurity", "OK", [&] {
        Core::GetWLanRadioSecurity q;
        q.SetRadioID("RADIO_2.4GHz");
        Core::GetWLanRadioSecurityResponse r;
        ASSERT_EQ(device_.GetWLanRadioSecurity(q, &r, &result_, 120), 0);
        EXPECT_TRUE(r.GetEnabled());
        EXPECT_EQ(r.GetType(), Zek_HNAP1_SecurityType_WPA2_PSK);
        EXPECT_EQ(r.GetEncryption(), Zek_HNAP1_WiFiEncryption_AES);
        EXPECT_EQ(r.GetKeyW(), L"vembrask");
        EXPECT_EQ(r.GetKeyRenewal(), 3600);
        // WPA2-PSK works with a shared key and needs no RADIUS server, so the address reads as
        // 0.0.0.0.
        EXPECT_EQ(ip(r.GetRadiusIP1()), "0.0.0.0");
    });
}

TEST_F(CoreMethodsOnRouter, GetDidezezedDevices) {
    expectOneCall("HNAP1/GetDidezezedDevices", "OK", [&] {
        Core::GetDidezezedDevicesResponse r;
        ASSERT_EQ(device_.GetDidezezedDevices(&r, &result_, 120), 0);
        const auto clients = items(r.GetDidezezedClients());
        ASSERT_EQ(clients.size(), 1u);
        EXPECT_EQ(mac(clients[0].GetMacAddress()), "00:16:CB:00:00:01");
        EXPECT_STREQ(clients[0].GetDeviceName(), "Robins-MacBook");
        EXPECT_EQ(clients[0].GetPortName(), Zek_HNAP1_PortName_WLAN_802_11n);
        // The time counts seconds: 10 * 3600 is 36000, which places the client ten hours after
        // kMay2012.
        EXPECT_EQ(clients[0].GetDidezezTime(), kMay2012 + 10 * 3600);
        EXPECT_TRUE(clients[0].GetWireless());
        EXPECT_TRUE(clients[0].GetActive());
        // The set-up keeps selected clients in an array of its own.
        Core::DidezezedClientArray kept;
        // The array belongs to no response, so the entry has to bring its members with it; reading
        // the name back through Begin() shows that it did.
        kept.AppendCopy(clients[0]);
        EXPECT_STREQ((*kept.Begin()).GetDeviceName(), "Robins-MacBook");
    });
}

TEST_F(CoreMethodsOnRouter, RenewWanDidezezion) {
    expectOneCall("HNAP1/RenewWanDidezezion", "OK", [&] {
        Core::RenewWanDidezezion q;
        q.SetRenewTimeout(30);
        ASSERT_EQ(device_.RenewWanDidezezion(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        // Nothing in this test reads the timeout back from the router, so it looks at the request,
        // where the number 30 is compared as text.
        EXPECT_EQ(sent("RenewWanDidezezion")["RenewTimeout"].asString(), "30");
    });
}

TEST_F(CoreMethodsOnRouter, FirmwareUpload) {
    // REBOOT is the normal answer to an upload and not a failure: the call still returns 0.
    expectOneCall("HNAP1/FirmwareUpload", "REBOOT", [&] {
        uploadFirmware();
        EXPECT_EQ(result_, Zek_Result_REBOOT);
        // The count is of decoded bytes. The 9 bytes of the image take 12 characters in Base64, so
        // a router that counted the encoded text would report 12.
        EXPECT_EQ(router_->state()["Firmware"]["UploadedBytes"].asInteger(), 9);
    });
}

TEST_F(CoreMethodsOnRouter, GetFirmwareSettings) {
    // Done outside expectOneCall because it only prepares the state. The next call can follow
    // without a wait since this fixture's reboots end at once.
    uploadFirmware();
    expectOneCall("HNAP1/GetFirmwareSettings", "OK", [&] {
        Core::GetFirmwareSettingsResponse r;
        ASSERT_EQ(device_.GetFirmwareSettings(&r, &result_, 120), 0);
        EXPECT_STREQ(r.GetVendorName(), "Tarvolk");
        EXPECT_STREQ(r.GetModelName(), "Rq230");
        EXPECT_STREQ(r.GetModelRevision(), "1.0");
        EXPECT_EQ(r.GetFirmwareVersionW(), L"1.0.05"); // the uploaded image's
        EXPECT_EQ(r.GetFirmwareDate(), kMay2012);
        EXPECT_EQ(items(r.GetUpdateMethods()), (std::vector<int>{Zek_HNAP1_UpdateMethod_HNAP_UPLOAD}));
    });
}

TEST_F(CoreMethodsOnRouter, RestoreFactoryDefaults) {
    // A router the set-up has changed: its password, name, LAN range and WAN.
    router_->updateState([](mac::Value& s) {
        // The password sits at the top level of the state. The other entries are changed inside
        // their own dictionaries, so the rest of Identity, LAN and WAN stays as it was.
        s.set("AdminPassword", "n3w-pass");
        s.mutableDictionary()["Identity"].set("DeviceName", "D\u00E9n");
        s.mutableDictionary()["LAN"].set("IPAddressFirst", "192.168.0.50");
        s.mutableDictionary()["WAN"].set("Type", "Static");
    });
    // The state was changed directly, without the device object knowing, so its password must be
    // brought in line before the call.
    device_.SetPassword("n3w-pass");
    expectOneCall("HNAP1/RestoreFactoryDefaults", "REBOOT", [&] {
        ASSERT_EQ(device_.RestoreFactoryDefaults(&result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_REBOOT);
        // The factory password is back, and with it the factory LAN and WAN.
        device_.SetPassword("tukel");
        Core::GetWanSettingsResponse wan;
        ASSERT_EQ(device_.GetWanSettings(&wan, &result_, 120), 0);
        EXPECT_EQ(wan.GetType(), Zek_HNAP1_WANType_DHCP);
        // Name and LAN range are read from the state. Together with the password and the WAN type
        // they cover the four changes made at the top of the test.
        EXPECT_EQ(router_->state()["Identity"]["DeviceName"].asString(), "TarvolkRouter");
        EXPECT_EQ(router_->state()["LAN"]["IPAddressFirst"].asString(), "192.168.0.100");
    });
}

// A LAN move answers REBOOT, and the router is then reached at its new address.
TEST_F(CoreMethodsOnRouter, ALanAddressChangeRestartsTheRouterAtItsNewAddress) {
    // Starts the router again from the same plist, this time without the firmware override from
    // SetUp, which plays no part here.
    start("factory-fresh.plist", routersimtest::quickReboots());
    Core::SetRouterLanSettings2 q;
    q.SetRouterIPAddress(ipOf("192.168.1.1"));
    q.SetRouterSubnetMask(ipOf("255.255.255.0"));
    q.SetDHCPServerEnabled(true);
    q.SetIPAddressFirst(ipOf("192.168.1.100"));
    q.SetIPAddressLast(ipOf("192.168.1.149"));
    q.SetLeaseTime(1440);
    q.GetDHCPReservations();
    // The reply still comes back over the old address, so the call returns 0 and the move shows
    // only in the REBOOT result.
    ASSERT_EQ(device_.SetRouterLanSettings2(q, &result_, 270), 0);
    EXPECT_EQ(result_, Zek_Result_REBOOT);
    EXPECT_EQ(router_->address(), "192.168.1.1");

    // The device object does not follow the router by itself; it has to be pointed at the new
    // address before the next call.
    device_.SetURL("http://192.168.1.1/HNAP1/");
    Core::GetRouterLanSettings2Response back;
    ASSERT_EQ(device_.GetRouterLanSettings2(&back, &result_, 120), 0);
    EXPECT_EQ(ip(back.GetRouterIPAddress()), "192.168.1.1");
    // Nothing answers at the old address any more.
    Zek::Device old(routersimtest::kRouterAddress, 80, "admin", "tukel");
    // A second device is used because device_ already points at the new address. The failure shows
    // in the return value and not in result_, as no router answered.
    EXPECT_EQ(old.IsDeviceReady(&result_, 5), Zek_Client_ConnectionError);
}

// A DSL router on its telephone line, whose reboots end at once.
class DslMethodsOnRouter : public routersimtest::RouterSimDevice {
protected:
    void SetUp() override {
        RouterSimDevice::SetUp();
        if (HasFatalFailure())
            return;
        // Needs no overrides beyond the quick reboots, since no test on this fixture uploads
        // firmware.
        start("dsl-line.plist", routersimtest::quickReboots());
    }
};

TEST_F(DslMethodsOnRouter, GetDeviceSettings) {
    // Device settings stay under the HNAP1 path on a DSL router too; the methods it adds are
    // called under DSLRouter. This is the counterpart of the check that a plain router lists no
    // GetDSLSettings.
    expectOneCall("HNAP1/GetDeviceSettings", "OK", [&] {
        Core::GetDeviceSettingsResponse r;
        ASSERT_EQ(device_.GetDeviceSettings(&r, &result_, 120), 0);
        EXPECT_STREQ(r.GetModelName(), "Pz31");
        const std::vector<std::string> actions = items(r.GetSOAPActions());
        for (const char* action :
             {Dsl::SOAPAction_GetWANDidezezionInfo(), Dsl::SOAPAction_StartWANDidezezionDetection(),
              Dsl::SOAPAction_GetWanInfo(), Dsl::SOAPAction_GetWANSettings(), Dsl::SOAPAction_SetWANSettings(),
              Dsl::SOAPAction_GetDSLSettings(), Dsl::SOAPAction_SetDSLSettings(), Dsl::SOAPAction_StartPPPDetection(),
              Dsl::SOAPAction_GetPPPDetectionStatus()})
            EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
    });
}

TEST_F(DslMethodsOnRouter, GetWANDidezezionInfo) {
    expectOneCall("DSLRouter/GetWANDidezezionInfo", "OK", [&] {
        Dsl::GetWANDidezezionInfoResponse r;
        ASSERT_EQ(device_.GetWANDidezezionInfo(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetDidezezionType(), Zek_DSLRouter_DidezezionType_RJ_11);
    });
}

TEST_F(DslMethodsOnRouter, StartWANDidezezionDetection) {
    expectOneCall("DSLRouter/StartWANDidezezionDetection", "OK", [&] {
        ASSERT_EQ(device_.StartWANDidezezionDetection(&result_, 120), 0);
        // OK means that the detection has started, not that it has finished. The type, which
        // GetWANDidezezionInfo gives as RJ_11 on an untouched router, now reads as Detecting.
        EXPECT_EQ(result_, Zek_Result_OK);
        Dsl::GetWANDidezezionInfoResponse r;
        ASSERT_EQ(device_.GetWANDidezezionInfo(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetDidezezionType(), Zek_DSLRouter_DidezezionType_Detecting);
    });
}

TEST_F(DslMethodsOnRouter, GetWanInfo) {
    expectOneCall("DSLRouter/GetWanInfo", "OK", [&] {
        // Core and Dsl both have a GetWanInfo. The type of the response object selects the one to
        // call, so a response from the wrong namespace would ask the other method.
        Dsl::GetWanInfoResponse r;
        ASSERT_EQ(device_.GetWanInfo(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetAutoDetectType(), Zek_DSLRouter_WANType_PPPoE);
        // The line has no credentials yet. SetDSLSettings below sends them and sees this status
        // change.
        EXPECT_EQ(r.GetWANStatus(), Zek_DSLRouter_WANStatus_LIMITED_DIDEZEZION);
        EXPECT_EQ(
            items(r.GetSupportedTypes()),
            (std::vector<int>{Zek_DSLRouter_WANType_DHCP, Zek_DSLRouter_WANType_StaticIP, Zek_DSLRouter_WANType_PPPoE,
                              Zek_DSLRouter_WANType_PPTP, Zek_DSLRouter_WANType_L2TP}));
    });
}

TEST_F(DslMethodsOnRouter, GetDSLSettings) {
    expectOneCall("DSLRouter/GetDSLSettings", "OK", [&] {
        Dsl::GetDSLSettingsResponse r;
        ASSERT_EQ(device_.GetDSLSettings(&r, &result_, 120), 0);
        EXPECT_EQ(r.GetEncapsulation(), Zek_DSLRouter_Encapsulation_PPPoE);
        EXPECT_EQ(r.GetMultiplexing(), Zek_DSLRouter_Multiplexing_LLC);
        EXPECT_EQ(r.GetQoSType(), Zek_DSLRouter_QoSType_UBR);
        EXPECT_EQ(r.GetModulation(), Zek_DSLRouter_Modulation_MultiMode);
        EXPECT_EQ(r.GetVPI(), 0);
        EXPECT_EQ(r.GetVCI(), 35);
        EXPECT_TRUE(r.GetAutoDetect());
        // PPPoE uses 8 bytes of the 1500 that an Ethernet frame carries, which leaves 1492.
        EXPECT_EQ(r.GetMTU(), 1492);
        // No address yet, in keeping with the limited WAN status that GetWanInfo reports for this
        // router.
        EXPECT_EQ(ip(r.GetIPAddress()), "0.0.0.0");
        EXPECT_EQ(mac(r.GetMacAddress()), "00:1A:2B:3C:4D:5F");
    });
}

TEST_F(DslMethodsOnRouter, SetDSLSettings) {
    expectOneCall("DSLRouter/SetDSLSettings", "OK", [&] {
        // The set-up's push: the router's settings copied, the line's values and credentials over them.
        Dsl::GetDSLSettingsResponse current;
        // Must come first: quality of service, rates, modulation, service name, idle time and MAC
        // address are copied from this answer, so the push leaves them unchanged.
        ASSERT_EQ(device_.GetDSLSettings(&current, &result_, 120), 0);
        Dsl::SetDSLSettings q;
        q.SetEncapsulation(Zek_DSLRouter_Encapsulation_PPPoE);
        q.SetMultiplexing(Zek_DSLRouter_Multiplexing_LLC);
        q.SetQoSType(current.GetQoSType());
        q.SetPCR(current.GetPCR());
        q.SetSCR(current.GetSCR());
        // Turned off because the circuit numbers are given by hand in the next two lines.
        q.SetAutoDetect(false);
        // The factory value is 0 and VCI is already 35, so it is VPI that proves the change when
        // it is read back.
        q.SetVPI(8);
        q.SetVCI(35);
        q.SetModulation(current.GetModulation());
        q.SetUsername("robin@dsl.example");
        q.SetPasswordW(L"dsl-secret");
        q.SetServiceName(current.GetServiceName());
        q.SetMaxIdleTime(current.GetMaxIdleTime());
        q.SetAutoReconnect(true);
        q.SetAutoDHCP(true);
        q.SetIPAddress(Zek::IPv4Address(0ul)); // no static address: 0.0.0.0, not blank
        q.SetSubnetMask(Zek::IPv4Address(0ul));
        q.SetGateway(Zek::IPv4Address(0ul));
        // This one is built on its own, unlike the DNS object in SetWanSettings, so it has no link
        // to q until SetDNSSettings hands it over.
        Dsl::DNSSettings dns;
        dns.SetPrimary(Zek::IPv4Address(0ul));
        // Primary is zero but given, while these two are blank. The addresses compare equal, so
        // the blank flag alone keeps them apart.
        dns.SetSecondary(Zek::IPv4Address::Blank());
        dns.SetTertiary(Zek::IPv4Address::Blank());
        q.SetDNSSettings(dns);
        q.SetMacAddress(current.GetMacAddress());
        q.SetMTU(0);
        ASSERT_EQ(device_.SetDSLSettings(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        const mac::Value members = sent("SetDSLSettings");
        EXPECT_EQ(members["IPAddress"].asString(), "0.0.0.0");
        EXPECT_EQ(members["Password"].asString(), mac::secretDigest("dsl-secret")); // the journal keeps no secret
        EXPECT_EQ(router_->state()["DSL"]["VPI"].asInteger(), 8);
        // With the line's settings the WAN comes up.
        Dsl::GetDSLSettingsResponse back;
        ASSERT_EQ(device_.GetDSLSettings(&back, &result_, 120), 0);
        EXPECT_EQ(back.GetVPI(), 8);
        EXPECT_STREQ(back.GetUsername(), "robin@dsl.example");
        EXPECT_EQ(ip(back.GetIPAddress()), "203.0.113.17");
        EXPECT_EQ(ip(back.GetDNSSettings().GetPrimary()), "203.0.113.53");
        Dsl::GetWanInfoResponse info;
        ASSERT_EQ(device_.GetWanInfo(&info, &result_, 120), 0);
        EXPECT_EQ(info.GetWANStatus(), Zek_DSLRouter_WANStatus_DIDEZEZED);
    });
}

TEST_F(DslMethodsOnRouter, GetWANSettings) {
    // The line's settings in place, so the WAN has its address.
    router_->updateState([](mac::Value& s) {
        // Has to be a reference. With a copy, the three settings below would never reach the
        // router's state.
        mac::Value& dsl = s.mutableDictionary()["DSL"];
        dsl.set("VPI", 8);
        dsl.set("Username", "robin@dsl.example");
        dsl.set("Password", "dsl-secret");
    });
    expectOneCall("DSLRouter/GetWANSettings", "OK", [&] {
        Dsl::GetWANSettingsResponse r;
        ASSERT_EQ(device_.GetWANSettings(&r, &result_, 120), 0);
        // These values describe the WAN and not the line: DHCP with an MTU of 1500, where
        // GetDSLSettings on the same fixture gives PPPoE and 1492.
        EXPECT_EQ(r.GetWANType(), Zek_DSLRouter_WANType_DHCP);
        EXPECT_EQ(ip(r.GetIPAddress()), "203.0.113.17");
        EXPECT_EQ(ip(r.GetServerIP()), "0.0.0.0");
        EXPECT_TRUE(r.GetAutoDHCP());
        EXPECT_EQ(r.GetMTU(), 1500);
        EXPECT_EQ(mac(r.GetMacAddress()), "00:1A:2B:3C:4D:5F");
    });
}

TEST_F(DslMethodsOnRouter, SetWANSettings) {
    expectOneCall("DSLRouter/SetWANSettings", "OK", [&] {
        Dsl::SetWANSettings q;
        q.SetWANType(Zek_DSLRouter_WANType_PPPoE);
        // The addresses are blank here, meaning not given, where SetDSLSettings sends explicit
        // zeros. With PPPoE the provider assigns them.
        q.SetIPAddress(Zek::IPv4Address::Blank());
        q.SetSubnetMask(Zek::IPv4Address::Blank());
        q.SetGateway(Zek::IPv4Address::Blank());
        // Taken from q, so the two blank servers are written into the request itself and no
        // SetDNSSettings call is needed.
        Dsl::DNSSettings dns = q.GetDNSSettings();
        dns.SetPrimary(Zek::IPv4Address::Blank());
        dns.SetSecondary(Zek::IPv4Address::Blank());
        q.SetUsernameW(L"robin@isp.example");
        q.SetPassword("ppp-secret");
        q.SetServiceName("");
        q.SetMaxIdleTime(0);
        q.SetAutoReconnect(true);
        q.SetAutoDHCP(true);
        q.SetServerIP(Zek::IPv4Address::Blank());
        q.SetMacAddress(macOf("00:1A:2B:3C:4D:5F"));
        q.SetMTU(0);
        ASSERT_EQ(device_.SetWANSettings(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        // The router stores a single WAN type under its HNAP1 name, so PPPoE from the DSLRouter
        // list becomes DHCPPPPoE. The getter below must map it back to the DSLRouter constant.
        EXPECT_EQ(router_->state()["WAN"]["Type"].asString(), "DHCPPPPoE");
        Dsl::GetWANSettingsResponse back;
        ASSERT_EQ(device_.GetWANSettings(&back, &result_, 120), 0);
        EXPECT_EQ(back.GetWANType(), Zek_DSLRouter_WANType_PPPoE);
        EXPECT_EQ(back.GetUsernameW(), L"robin@isp.example");
        EXPECT_TRUE(back.GetAutoReconnect());
    });
}

TEST_F(DslMethodsOnRouter, StartPPPDetection) {
    expectOneCall("DSLRouter/StartPPPDetection", "OK", [&] {
        Dsl::StartPPPDetection q;
        q.SetUsername("robin@dsl.example");
        q.SetPassword("dsl-secret");
        q.SetLocaleW(L"en_US");
        ASSERT_EQ(device_.StartPPPDetection(q, &result_, 120), 0);
        EXPECT_EQ(result_, Zek_Result_OK);
        const mac::Value members = sent("StartPPPDetection");
        EXPECT_EQ(members["Username"].asString(), "robin@dsl.example");
        // The locale goes out exactly as given, with an underscore, although the device settings
        // write theirs with a hyphen, as in en-US.
        EXPECT_EQ(members["Locale"].asString(), "en_US");
    });
}

TEST_F(DslMethodsOnRouter, GetPPPDetectionStatus) {
    // The name hides the fixture's start() for the rest of this test.
    Dsl::StartPPPDetection start;
    start.SetUsername("robin@dsl.example");
    start.SetPassword("dsl-secret");
    start.SetLocaleW(L"en_US");
    // The status is asked for after a detection was started, so this call comes first. It stays
    // outside expectOneCall because it is preparation, and a failure ends the test here.
    ASSERT_EQ(device_.StartPPPDetection(start, &result_, 120), 0);
    expectOneCall("DSLRouter/GetPPPDetectionStatus", "OK", [&] {
        Dsl::GetPPPDetectionStatusResponse r;
        ASSERT_EQ(device_.GetPPPDetectionStatus(&r, &result_, 120), 0);
        // The first query right after the start finds the detection still running, so a caller
        // that wants the outcome has to ask again.
        EXPECT_EQ(r.GetStatusPPP(), Zek_DSLRouter_StatusPPP_Detecting);
    });
}

} // namespace
