// Every method the set-up calls answers like the router of its scenario: the reply element in the
// right namespace, Result OK and the members with the scenario's values.

#include "HnapTestClient.h"

#include <gtest/gtest.h>

namespace simrouter::test {
namespace {

// One row of the getter table: the router to start, the call to make on it and the members its
// reply must hold. A row with an empty expected list, such as IsDeviceReady, still has the reply's
// status, name, namespace and Result checked.
struct GetterCase {
    const char* scenario;
    // Used twice by the loop: to address the call, and to work out the namespace the reply must
    // carry. One wrong key therefore shows up as a failed call, not as a wrong expectation.
    const char* key;
    const char* method;
    // Raw XML put inside the method element, so a row must write its tags out itself, as the radio
    // rows do with RadioID.
    const char* request;
    // A dot in the path steps into a nested member, as in DNS.Primary. An empty text is no
    // wildcard: it is compared like other text, so DHCPReservations must read as an empty string.
    std::vector<std::pair<std::string, std::string>> expected; // member path -> text ("*" only present)
};

// The same method name can appear under two keys with different members: GetWanInfo answers Status
// under HNAP1 but WANStatus under DSLRouter. A row must also name a scenario whose router offers
// the method, which is why the firmware and DSL rows leave factory-fresh.plist.
const GetterCase kGetters[] = {
    {"factory-fresh.plist",
     "HNAP1",
     "GetDeviceSettings2",
     "",
     {{"SerialNumber", "TVK10A1234AB12C"},
      {"TimeZone", "UTC-08:00"},
      {"AutoAdjustDST", "true"},
      {"Locale", "en-US"},
      {"SSL", "false"}}},
    {"factory-fresh.plist", "HNAP1", "IsDeviceReady", "", {}},
    {"factory-fresh.plist",
     "HNAP1",
     "GetWanInfo",
     "",
     {{"Status", "DIDEZEZED"}, {"AutoDetectType", "DHCP"}, {"SupportedTypes", "*"}}},
    {"factory-fresh.plist",
     "HNAP1",
     "GetWanSettings",
     "",
     {{"Type", "DHCP"},
      {"IPAddress", "203.0.113.17"},
      {"DNS.Primary", "203.0.113.53"},
      {"MacAddress", "00:1A:2B:3C:4D:5F"},
      {"MTU", "1500"}}},
    {"factory-fresh.plist",
     "HNAP1",
     "GetRouterLanSettings2",
     "",
     {{"RouterIPAddress", "192.168.0.1"},
      {"RouterSubnetMask", "255.255.255.0"},
      {"IPAddressFirst", "192.168.0.100"},
      {"LeaseTime", "1440"},
      {"DHCPReservations", ""}}},
    {"factory-fresh.plist", "HNAP1", "GetWLanRadios", "", {{"RadioInfos", "*"}}},
    {"factory-fresh.plist",
     "HNAP1",
     "GetWLanRadioSettings",
     "<RadioID>RADIO_2.4GHz</RadioID>",
     {{"SSID", "TarvolkAB12C"}, {"Enabled", "true"}, {"SSIDBroadcast", "true"}, {"Mode", "802.11bgn"}}},
    {"factory-fresh.plist",
     "HNAP1",
     "GetWLanRadioSecurity",
     "<RadioID>RADIO_5GHz</RadioID>",
     {{"Type", "WPA2-PSK"}, {"Encryption", "AES"}, {"Key", "vembrask"}, {"RadiusIP1", "0.0.0.0"}}},
    {"factory-fresh.plist", "HNAP1", "GetDidezezedDevices", "", {{"DidezezedClients", "*"}}},
    {"factory-fresh.plist",
     "HNAP1",
     "GetFirmwareSettings",
     "",
     {{"ModelName", "Rq230"}, {"ModelRevision", "1.0"}, {"FirmwareDate", "2012-05-01T00:00:00Z"}}},
    {"factory-fresh.plist",
     "HotSpot",
     "GetGuestNetwork",
     "",
     {{"Enabled", "false"}, {"MaxGuestsAllowed", "5"}, {"CanBeActive", "true"}}},
    {"factory-fresh.plist", "HotSpot", "GetDeviceInfo", "", {{"DeviceInfos", "*"}}},
    {"factory-fresh.plist", "HotSpot", "GetSwitchPortLEDSettings", "", {{"Enabled", "true"}}},
    {"factory-fresh.plist", "HotSpot", "GetUSBCapability", "", {{"USBPortCapabilityList", "*"}}},
    {"factory-fresh.plist", "HotSpot", "GetUSBPortSettings", "", {{"USBPortList", "*"}}},
    {"factory-fresh.plist", "Vadrel", "GetPolicySettings", "", {{"AccessPolicyList", ""}}},
    {"factory-fresh.plist",
     "Vadrel",
     "GetPolicySettingsCapabilities",
     "",
     {{"FirstAccessPolicyNumber", "1"}, {"MaxPolicyNumber", "14"}, {"MaxBlockedCategoryArray", "8"}}},
    {"factory-fresh.plist", "Vadrel", "GetTMSSSSettings", "", {{"WTPEnabled", "false"}, {"WTPThreshold", "2"}}},
    {"self-configuring.plist",
     "HotSpot",
     "GetFirmwareInfo",
     "",
     {{"FirmwareVersion", "2.1.10"}, {"NewFirmwareVersion", "2.1.12"}, {"NewFirmwareDetails", "Stability fixes"}}},
    {"self-configuring.plist",
     "HotSpot",
     "GetFirmwareUpdateSettings",
     "",
     {{"FirmwareUpdateSettings.UpdatePolicy", "CheckForAndInstallUpdates"}}},
    {"self-configuring.plist",
     "HotSpot",
     "GetFirmwareUpdateStatus",
     "",
     {{"UpdateStatus", "Idle"}, {"UpdateProgressPercent", "0"}}},
    {"dsl-line.plist", "DSLRouter", "GetWANDidezezionInfo", "", {{"DidezezionType", "RJ_11"}}},
    {"dsl-line.plist",
     "DSLRouter",
     "GetWanInfo",
     "",
     {{"WANStatus", "LIMITED_DIDEZEZION"}, {"AutoDetectType", "PPPoE"}, {"SupportedTypes", "*"}}},
    {"dsl-line.plist",
     "DSLRouter",
     "GetWANSettings",
     "",
     {{"WANType", "DHCP"}, {"IPAddress", "0.0.0.0"}, {"DNSSettings.Primary", "0.0.0.0"}, {"AutoDHCP", "true"}}},
    {"dsl-line.plist",
     "DSLRouter",
     "GetDSLSettings",
     "",
     {{"Encapsulation", "PPPoE"}, {"Multiplexing", "LLC"}, {"VCI", "35"}, {"Modulation", "MultiMode"}}},
    {"dsl-line.plist", "DSLRouter", "GetPPPDetectionStatus", "", {{"StatusPPP", "Idle"}}},
};

// Starts a new router for each row, so rows share no state and may be added or reordered freely.
TEST(RouterMethods, GettersAnswerTheScenarioInTheirNamespace) {
    for (const auto& c : kGetters) {
        // The same assertions run for each row, so a failure's source line alone would not tell
        // which scenario and method it belongs to.
        SCOPED_TRACE(std::string(c.scenario) + " " + c.key + "/" + c.method);
        auto router = startRouter(c.scenario);
        HnapTestClient client(*router);
        HnapReply reply = client.call(c.key, c.method, c.request);
        // A failure here leaves the whole test, so the rows after it are not tried. The body is
        // printed because it holds the router's own account of what went wrong.
        ASSERT_EQ(reply.status, 200) << reply.body;
        // The reply's element name and namespace sit in the same dictionary as its ordinary
        // members, marked by a leading exclamation mark. A call to GetWanInfo must be answered by
        // an element named GetWanInfoResponse.
        EXPECT_EQ(reply.members["!Name"].asString(), std::string(c.method) + "Response");
        EXPECT_EQ(reply.members["!Namespace"].asString(), Namespaces::uri(c.key, false));
        EXPECT_EQ(reply.result(), "OK");
        for (const auto& [path, text] : c.expected) {
            const mac::Value& v = valueAtPath(reply.members, path);
            // The star is for lists whose contents the row does not pin down. It asks for an array
            // with at least one element, so an empty list fails.
            if (text == "*")
                EXPECT_TRUE(v.isArray() && v.size() > 0) << path;
            else
                EXPECT_EQ(v.asString(), text) << path;
        }
    }
}

// The request names no method, so the result is read from its own member, GetDeviceSettingsResult.
// The action list is then checked from both sides: actions this router must offer and actions it
// must not.
TEST(RouterMethods, GetDeviceSettingsIsAPlainGetListingTheProfilesActions) {
    auto router = startRouter("factory-fresh.plist");
    HnapTestClient client(*router);
    HnapReply reply = client.get();
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.members["GetDeviceSettingsResult"].asString(), "OK");
    EXPECT_EQ(reply.members["ModelName"].asString(), "Rq230");
    EXPECT_EQ(reply.members["PresentationURL"].asString(), "http://192.168.0.1/");
    std::vector<std::string> actions;
    for (const auto& a : reply.members["SOAPActions"].arrayValue())
        actions.push_back(a.asString());
    // Compares whole action addresses, so one with a different domain, key or letter case counts
    // as absent.
    auto has = [&](const std::string& a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
    EXPECT_TRUE(has("http://kelmarstrand.lan/HNAP1/GetWanSettings"));
    EXPECT_TRUE(has("http://zorva.lan/HNAPExt/HotSpot/SetDefaultWireless"));
    EXPECT_TRUE(has("http://zorva.lan/HNAPExt/Vadrel/ActivateTMSSS"));
    // The two absent actions do exist in the simulator: the getter table calls them on
    // dsl-line.plist and self-configuring.plist. Their absence here shows that the list follows
    // the scenario's profiles and not the set of methods the simulator implements.
    EXPECT_FALSE(has("http://zorva.lan/HNAPExt/DSLRouter/GetWANDidezezionInfo"));
    EXPECT_FALSE(has("http://zorva.lan/HNAPExt/HotSpot/GetFirmwareInfo"));

    // The GET must leave exactly one entry, filed under GetDeviceSettings although the request
    // named no method. The fatal size check protects the indexing that follows.
    auto journal = router->journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["HTTPMethod"].asString(), "GET");
    EXPECT_EQ(journal[0]["Method"].asString(), "GetDeviceSettings");
}

// One router takes the whole sequence, and each write is followed by a look at what it changed.
// None of these writes sends an administrator password, so the client can keep the one it started
// with.
TEST(RouterMethods, WritesChangeWhatLaterReadsAnswer) {
    auto router = startRouter("factory-fresh.plist");
    HnapTestClient client(*router);

    // The time zone, locale and daylight saving values all differ from the factory ones in the
    // getter table (UTC-08:00, en-US, true), so a write that was accepted but ignored would fail
    // the reads below.
    EXPECT_EQ(client
                  .core("SetDeviceSettings2",
                        "<Username>admin</Username><TimeZone>UTC+01:00</TimeZone>"
                        "<AutoAdjustDST>false</AutoAdjustDST><Locale>fr-CA</Locale><SSL>false</SSL>")
                  .result(),
              "OK");
    HnapReply settings2 = client.core("GetDeviceSettings2");
    EXPECT_EQ(settings2.members["TimeZone"].asString(), "UTC+01:00");
    EXPECT_EQ(settings2.members["Locale"].asString(), "fr-CA");
    EXPECT_EQ(settings2.members["AutoAdjustDST"].asString(), "false");

    EXPECT_EQ(client
                  .core("SetWLanRadioSettings", "<RadioID>RADIO_5GHz</RadioID><SSID>Upstairs</SSID>"
                                                "<SSIDBroadcast>false</SSIDBroadcast>")
                  .result(),
              "OK");
    // Settings are kept per radio, so the read has to name the same RadioID as the write.
    HnapReply radio = client.core("GetWLanRadioSettings", "<RadioID>RADIO_5GHz</RadioID>");
    EXPECT_EQ(radio.members["SSID"].asString(), "Upstairs");
    EXPECT_EQ(radio.members["SSIDBroadcast"].asString(), "false");

    EXPECT_EQ(client
                  .call("HotSpot", "SetGuestNetwork",
                        "<Enabled>true</Enabled><SSID>Visitors</SSID>"
                        "<Password>pear plum</Password><MaxGuestsAllowed>3</MaxGuestsAllowed>")
                  .result(),
              "OK");
    HnapReply guest = client.call("HotSpot", "GetGuestNetwork");
    EXPECT_EQ(guest.members["SSID"].asString(), "Visitors");
    // The factory state has the guest network off, so true here has to come from the write.
    EXPECT_EQ(guest.members["Enabled"].asString(), "true");

    EXPECT_EQ(client
                  .call("Vadrel", "SetTMSSSSettings",
                        "<WTPEnabled>true</WTPEnabled><WTPThreshold>3</WTPThreshold><PCEnabled>true</PCEnabled>")
                  .result(),
              "OK");
    // The factory threshold is 2, so reading 3 proves the write was stored.
    EXPECT_EQ(client.call("Vadrel", "GetTMSSSSettings").members["WTPThreshold"].asString(), "3");
    // The locale is written with an underscore here, while SetDeviceSettings2 above takes a
    // hyphen. Both refuse xx_XX in the refusal test further down.
    HnapReply activated = client.call("Vadrel", "ActivateTMSSS", "<Locale>de_DE</Locale>");
    EXPECT_EQ(activated.result(), "OK");
    EXPECT_FALSE(activated.members["TAVSN"].asString().empty());

    EXPECT_EQ(client.call("HotSpot", "SetSwitchPortLEDSettings", "<Enabled>false</Enabled>").result(), "OK");
    EXPECT_EQ(client.call("HotSpot", "GetSwitchPortLEDSettings").members["Enabled"].asString(), "false");
    EXPECT_EQ(client
                  .call("HotSpot", "AddWebGUIAuthExemption",
                        "<MACAddress>00:16:cb:00:00:01</MACAddress>"
                        "<Duration>10</Duration>")
                  .result(),
              "OK");
    // Read from the router's state instead of through a getter. The address was sent with a
    // lower-case cb and must be stored in upper case, so code that looks up an exemption has to
    // compare against the upper-case form.
    EXPECT_EQ(router->state()["WebGUIExemptions"].at(0)["MACAddress"].asString(), "00:16:CB:00:00:01");
    EXPECT_EQ(client.call("Vadrel", "SetDefaultPolicySetting", "<AccessPolicyNumber>2</AccessPolicyNumber>").result(),
              "OK");
    // The number arrives as text in the request and is held as an integer in the state.
    EXPECT_EQ(router->state()["Parental"]["DefaultPolicy"].asInteger(), 2);
}

// One call sets the wireless name, the key, the guest network and the administrator password. The
// order of the steps matters: the old password has to be tried before the client is given the new
// one.
TEST(RouterMethods, SetDefaultWirelessMakesTheKeyTheAdministratorPassword) {
    auto router = startRouter("factory-fresh.plist");
    HnapTestClient client(*router);
    HnapReply reply = client.call("HotSpot", "SetDefaultWireless",
                                  "<SSID>RobinsNetwork</SSID><Key>apple banana</Key><GuestEnabled>true</GuestEnabled>"
                                  "<GuestSSID>RobinsNetwork-guest</GuestSSID><GuestPassword>kiwi melon</GuestPassword>"
                                  "<MaxGuestsAllowed>4</MaxGuestsAllowed>");
    ASSERT_EQ(reply.result(), "OK");
    // The client still sends the old password here. A wrong password is refused with HTTP 401,
    // unlike a bad value, which is answered with status 200 and an error in Result.
    EXPECT_EQ(client.core("GetDeviceSettings2").status, 401) << "the factory password no longer works";
    // From here on the client signs in with the wireless key; without this line the reads below
    // would be refused as well.
    client.password = "apple banana";
    // The name is read from the 2.4 GHz radio and the key from the 5 GHz one, although the write
    // named no radio: a single call has to reach both.
    EXPECT_EQ(client.core("GetWLanRadioSettings", "<RadioID>RADIO_2.4GHz</RadioID>").members["SSID"].asString(),
              "RobinsNetwork");
    EXPECT_EQ(client.core("GetWLanRadioSecurity", "<RadioID>RADIO_5GHz</RadioID>").members["Key"].asString(),
              "apple banana");
    HnapReply guest = client.call("HotSpot", "GetGuestNetwork");
    EXPECT_EQ(guest.members["Enabled"].asString(), "true");
    // The factory limit is 5, so 4 can only be the value just sent.
    EXPECT_EQ(guest.members["MaxGuestsAllowed"].asString(), "4");
}

// A refused value is not a protocol error: the reply keeps status 200 and carries the reason in
// Result. Each case gets its own router, so a change let through by one case cannot disturb the
// next.
TEST(RouterMethods, RefusedWritesAnswerTheirErrorAndChangeNothing) {
    struct Case {
        const char* key;
        const char* method;
        const char* members;
        const char* result;
    };
    const Case cases[] = {
        {"HNAP1", "SetDeviceSettings2", "<TimeZone>UTC</TimeZone><Locale>xx_XX</Locale>", "ERROR"},
        {"HNAP1", "SetWanSettings", "<Type>BigPond</Type><MacAddress>00:1A:2B:3C:4D:5F</MacAddress>",
         "ERROR_BAD_WANTYPE"},
        {"HNAP1", "SetWanSettings", "<Type>Static</Type><IPAddress>300.1.1.1</IPAddress>", "ERROR_BAD_IP_ADDRESS"},
        {"HNAP1", "SetRouterLanSettings2",
         "<RouterIPAddress>10.0.0.1</RouterIPAddress>"
         "<RouterSubnetMask>255.0.255.0</RouterSubnetMask>",
         "ERROR_BAD_SUBNET"},
        {"HNAP1", "GetWLanRadioSettings", "<RadioID>RADIO_60GHz</RadioID>", "ERROR_BAD_RADIOID"},
        {"HNAP1", "SetDeviceSettings", "<DeviceName>x</DeviceName><AdminPassword></AdminPassword>", "ERROR"},
        {"HotSpot", "SetDefaultWireless", "<SSID>Net</SSID><Key>short</Key>", "ERROR_ILLEGAL_KEY_VALUE"},
        {"HotSpot", "SetGuestNetwork", "<Enabled>true</Enabled><SSID>G</SSID><MaxGuestsAllowed>99</MaxGuestsAllowed>",
         "ERROR_INVALID_MAXGUESTSALLOWED"},
        {"Vadrel", "ActivateTMSSS", "<Locale>xx_XX</Locale>", "ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.members);
        auto router = startRouter("factory-fresh.plist");
        // A copy taken before the call. Comparing the whole state afterwards also catches a write
        // that stored its good members before it came upon the bad one.
        const mac::Value before = router->state();
        HnapTestClient client(*router);
        HnapReply reply = client.call(c.key, c.method, c.members);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.result(), c.result);
        EXPECT_EQ(router->state(), before);
    }
}

// Covers requests the router cannot match to a method it offers, as opposed to known methods with
// bad values. These are answered with a SOAP fault and status 500.
TEST(RouterMethods, UnlistedOrMismatchedRequestsAnswerLikeARouterThatDoesNotKnowThem) {
    auto router = startRouter("factory-fresh.plist");
    HnapTestClient client(*router);
    // Holds a finished reply, not a request: the calls are made while the array below is being
    // built.
    struct Case {
        HnapReply reply;
        const char* outcome;
    };
    // Elements of a braced list are evaluated from first to last, so the requests go out in this
    // order and case i matches journal entry i. In the fourth case the SOAPAction header names
    // GetWanInfo while the body holds GetWanSettings; the fifth body is not XML.
    Case cases[] = {
        {client.call("DSLRouter", "GetDSLSettings"), "Unsupported"},          // not in this router's profiles
        {client.core("GetConfigBlob"), "Unsupported"},                        // a method nobody implements
        {client.call("HotSpot", "GetGuestNetwork", "", true), "Unsupported"}, // the other domain
        {client.send("POST", "\"http://kelmarstrand.lan/HNAP1/GetWanInfo\"",
                     soapEnvelope("<GetWanSettings xmlns=\"http://kelmarstrand.lan/HNAP1/\"/>")),
         "BadRequest"},
        {client.send("POST", "\"x\"", "<not-xml"), "BadRequest"},
    };
    auto journal = router->journal();
    // Refused requests are journalled too, one entry for each. The check is fatal because the loop
    // indexes the journal by case number.
    ASSERT_EQ(journal.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].reply.status, 500);
        EXPECT_EQ(cases[i].reply.members["!Name"].asString(), "Fault");
        // The client sees the same fault in each case; the journal is where an unknown method and
        // a malformed request are told apart.
        EXPECT_EQ(journal[i]["Outcome"].asString(), cases[i].outcome);
    }
}

// In this scenario the extension methods move to the alternate domain while the core HNAP1 methods
// keep theirs. The test checks both the advertised list and the answers to real calls.
TEST(RouterMethods, AlternateDomainRoutersListAndAnswerExtensionsUnderTheAlternateDomain) {
    auto router = startRouter("alternate-domain.plist");
    HnapTestClient client(*router);
    std::vector<std::string> actions;
    const HnapReply settings = client.get();
    for (const auto& a : settings.members["SOAPActions"].arrayValue())
        actions.push_back(a.asString());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "http://tarvolk.lan/HNAPExt/HotSpot/SetDefaultWireless"),
              actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "http://kelmarstrand.lan/HNAP1/IsDeviceReady"), actions.end());
    // The loop would pass without checking anything if the list were empty; the two lookups above
    // rule that out.
    for (const auto& a : actions)
        EXPECT_EQ(a.find("zorva.lan"), std::string::npos) << a;

    HnapReply alternate = client.call("HotSpot", "GetGuestNetwork", "", true);
    EXPECT_EQ(alternate.result(), "OK");
    EXPECT_EQ(alternate.members["!Namespace"].asString(), "http://tarvolk.lan/HNAPExt/HotSpot/");
    // The mirror image of the earlier test, where a router of the default domain refuses the
    // alternate one: a router answers its extensions under one domain, not both.
    EXPECT_EQ(client.call("HotSpot", "GetGuestNetwork", "", false).status, 500);
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");
}

// The write replaces the whole device list instead of adding to it: the factory list is not empty,
// yet exactly the two devices sent come back, in the order sent.
TEST(RouterMethods, SetDeviceInfoIsWhatGetDeviceInfoAnswersAfterwards) {
    auto router = startRouter("factory-fresh.plist");
    HnapTestClient client(*router);
    ASSERT_EQ(client
                  .call("HotSpot", "SetDeviceInfo",
                        "<DeviceInfos><DeviceInfo><MACAddress>00:16:cb:00:00:05</MACAddress>"
                        "<FriendlyName>Kids Tablet</FriendlyName></DeviceInfo><DeviceInfo>"
                        "<MACAddress>00:16:CB:00:00:06</MACAddress><FriendlyName>Study PC</FriendlyName>"
                        "</DeviceInfo></DeviceInfos>")
                  .result(),
              "OK");
    // Copied out of the reply, which is a temporary and gone at the end of this statement.
    const mac::Value infos = client.call("HotSpot", "GetDeviceInfo").members["DeviceInfos"];
    ASSERT_EQ(infos.size(), 2u);
    // Sent with a lower-case cb and answered in upper case, as with the web exemption address
    // above.
    EXPECT_EQ(infos.at(0)["MACAddress"].asString(), "00:16:CB:00:00:05");
    EXPECT_EQ(infos.at(0)["FriendlyName"].asString(), "Kids Tablet");
    EXPECT_EQ(infos.at(1)["FriendlyName"].asString(), "Study PC");

    // Taken after the good write, so the refused one has to leave the two-device list in place and
    // not merely an empty one.
    const mac::Value before = router->state();
    EXPECT_EQ(client
                  .call("HotSpot", "SetDeviceInfo",
                        "<DeviceInfos><DeviceInfo><MACAddress>nonsense</MACAddress></DeviceInfo></DeviceInfos>")
                  .result(),
              "ERROR");
    EXPECT_EQ(router->state(), before);
    // An empty list is a valid request that clears the device list, not an error like the
    // malformed address before it.
    ASSERT_EQ(client.call("HotSpot", "SetDeviceInfo", "<DeviceInfos></DeviceInfos>").result(), "OK");
    EXPECT_EQ(client.call("HotSpot", "GetDeviceInfo").members["DeviceInfos"].size(), 0u);
}

// The parental controls of a router someone has set up: the security service's four policies with
// their category lists, a disabled device policy that holds keywords, and the devices they name.
TEST(RouterMethods, AConfiguredRoutersParentalControlsAnswerAsTheScenarioSetsThem) {
    auto router = startRouter("parental-policies.plist");
    HnapTestClient client(*router);
    // This scenario has a password of its own, so it has to be set before the first call.
    client.password = "correct horse";
    const mac::Value policies = client.call("Vadrel", "GetPolicySettings").members["AccessPolicyList"];
    ASSERT_EQ(policies.size(), 6u);
    EXPECT_EQ(policies.at(0)["BlockedCategory"].size(), 55u);
    EXPECT_EQ(policies.at(1)["BlockedCategory"].size(), 46u);
    // Positions count from 0 and policy numbers from 1, so position 4 holds policy 5. The
    // reference stays valid because policies lives to the end of the test.
    const mac::Value& tablet = policies.at(4);
    EXPECT_EQ(tablet["AccessPolicyNumber"].asString(), "5");
    EXPECT_EQ(tablet["Status"].asString(), "Disabled");
    EXPECT_EQ(tablet["BlockedKeyword"], mac::Value::array({"poker", "casino"}));
    EXPECT_EQ(tablet["AppliedDeviceList"].at(0)["MacAddress"].asString(), "00:16:CB:00:00:05");
    EXPECT_EQ(tablet["AccessSchedule"]["Monday"].asString().size(), 48u);
    EXPECT_EQ(client.call("Vadrel", "GetDefaultPolicySetting").members["AccessPolicyNumber"].asString(), "4");
    EXPECT_EQ(client.call("Vadrel", "GetTMSSSSettings").members["PCEnabled"].asString(), "true");
    // The limit belongs to the scenario: the factory-fresh router answers 8. The first policy's 55
    // blocked categories fit within 64 but would not fit within 8.
    EXPECT_EQ(client.call("Vadrel", "GetPolicySettingsCapabilities").members["MaxBlockedCategoryArray"].asString(),
              "64");
    EXPECT_EQ(client.call("HotSpot", "GetDeviceInfo").members["DeviceInfos"].size(), 3u);
}

// A factory reset puts the settings back as the router left the factory, and keeps what is not a
// setting: the hardware, its firmware and its line.
TEST(RouterMethods, AFactoryResetPutsBackTheFactorySettingsAndKeepsTheRest) {
    // Starts from a configured router, since on a factory-fresh one a reset that did nothing would
    // be hard to tell from one that worked.
    auto router = startRouter("parental-policies.plist");
    // Gives the router a firmware version by hand before the reset, so that the check below can
    // tell a version that was kept from one put back.
    router->updateState([](mac::Value& s) { s.mutableDictionary()["Identity"].set("FirmwareVersion", "1.0.09"); });
    HnapTestClient client(*router);
    client.password = "correct horse";
    // Success is answered with REBOOT here, not with OK as for the other writes.
    ASSERT_EQ(client.core("RestoreFactoryDefaults").result(), "REBOOT");
    // Read directly from the router, because the reset also replaces the administrator password
    // and the client still holds the old one.
    const mac::Value state = router->state();
    EXPECT_EQ(state["AdminPassword"].asString(), "tukel");
    // The factory name is the brand followed by the last five characters of the serial number:
    // TVK10A1234AB12C ends in AB12C, which gives TarvolkAB12C.
    EXPECT_EQ(state["Radios"].at(0)["Settings"]["SSID"].asString(), "TarvolkAB12C");
    EXPECT_FALSE(state["Guest"]["Enabled"].asBool());
    EXPECT_EQ(state["Parental"]["Policies"].size(), 0u);
    // The names given to devices are settings and go back from three entries to the factory's one,
    // whereas the clients checked at the end are devices present on the network and stay at three.
    EXPECT_EQ(state["DeviceInfos"].size(), 1u);
    EXPECT_EQ(state["Identity"]["DeviceName"].asString(), "TarvolkRouter");
    EXPECT_EQ(state["Identity"]["Locale"].asString(), "en-US");
    EXPECT_EQ(state["Identity"]["FirmwareVersion"].asString(), "1.0.09");
    EXPECT_EQ(state["Identity"]["SerialNumber"].asString(), "TVK10A1234AB12C");
    EXPECT_EQ(state["Clients"].size(), 3u) << "the devices on the network are still there";
}

} // namespace
} // namespace simrouter::test
