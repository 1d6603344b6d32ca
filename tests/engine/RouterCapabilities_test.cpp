/*
 * Checks how the engine reads a router's action list, WAN type and address, connected clients and
 * USB port mode. The first test works on hand-built lists; the others run against simulated
 * routers, started from a scenario plist with optional overrides laid over it. A test calls the
 * engine function with a Zek::Device or a bare address, then compares the return code, the
 * out-parameter and, where the exchange itself matters, the calls the router recorded. Tables that
 * restart the router for each case clear routers_ first, because their cases share one address.
 */
#include "engine/RouterCapabilities.h"

#include "EngineWorld.h"
#include "hnap/object/ZekDevice.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;
namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
namespace HotSpot = Zek::Zorva_HotSpot;

// The same action under the alternate extension domain.
std::wstring alternate(const char* action) {
    std::string uri(action);
    // The 9 is the length of "zorva.lan". The action must contain that domain: otherwise find
    // gives npos and replace throws std::out_of_range. Core actions are therefore not passed
    // through here.
    uri.replace(uri.find("zorva.lan"), 9, "tarvolk.lan");
    return text::utf8ToWide(uri);
}

// The entry that marks a list is SetDefaultWireless in its alternate form. With it, an extension
// action asked for by its primary URI is looked up under the alternate domain; without it, the URI
// is compared as given.
TEST(ActionLists, ExtensionActionsAreMovedToTheAlternateDomainOnlyWhenTheListHoldsItsMarker) {
    // A core action in its usual form stands beside two moved extension actions, as the move must
    // not touch core URIs.
    const std::vector<std::wstring> alternateRouter = {text::utf8ToWide(Core::SOAPAction_GetDeviceSettings2()),
                                                       alternate(HotSpot::SOAPAction_SetDefaultWireless()),
                                                       alternate(HotSpot::SOAPAction_GetGuestNetwork())};
    // SetDefaultWireless is listed here too, but in its primary form, so it does not count as the
    // marker.
    const std::vector<std::wstring> primaryRouter = {text::utf8ToWide(Core::SOAPAction_GetDeviceSettings2()),
                                                     text::utf8ToWide(HotSpot::SOAPAction_SetDefaultWireless())};
    // The alternate-domain names of a router that does not list the marker are taken as they stand.
    const std::vector<std::wstring> noMarker = {alternate(HotSpot::SOAPAction_GetGuestNetwork())};

    // The cases point at the lists above instead of copying them, so the lists must outlive the
    // table.
    struct Case {
        const char* name;
        const std::vector<std::wstring>* list;
        const char* action;
        bool listed;
    } cases[] = {
        {"primary URI, alternate form listed", &alternateRouter, HotSpot::SOAPAction_GetGuestNetwork(), true},
        {"core URI compared unchanged", &alternateRouter, Core::SOAPAction_GetDeviceSettings2(), true},
        {"action the router lacks", &alternateRouter, HotSpot::SOAPAction_GetFirmwareInfo(), false},
        {"primary router", &primaryRouter, HotSpot::SOAPAction_SetDefaultWireless(), true},
        {"no marker: no move", &noMarker, HotSpot::SOAPAction_GetGuestNetwork(), false},
        {"null action", &primaryRouter, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The null action must come back as not listed; the lookup has to test for it before it
        // reads the string.
        EXPECT_EQ(IsActionInList(*c.list, c.action), c.listed);
    }
    // Of the three lists, one holds the marker. noMarker does have an alternate-domain name, which
    // shows that the domain alone is not enough.
    EXPECT_TRUE(HasAlternateDomainAction(alternateRouter));
    EXPECT_FALSE(HasAlternateDomainAction(primaryRouter));
    EXPECT_FALSE(HasAlternateDomainAction(noMarker));
}

// Adds nothing to EngineWorld; it gives these tests a suite name of their own.
class CapabilitiesOnRouter : public EngineWorld {};

TEST_F(CapabilitiesOnRouter, TheAnswersListIsReadInOrderAndTellsTheDomain) {
    startRouter(kWirelessRouter, "alternate-domain.plist");
    Zek::Device device(kWirelessRouterAddress, 80, "", "");
    Core::GetDeviceSettingsResponse settings;
    // Asserted rather than expected, since everything below reads the answer held in settings.
    ASSERT_EQ(device.GetDeviceSettings(&settings, nullptr, 120), 0);
    const std::vector<std::wstring> actions = SOAPActionsOf(settings);
    // Must stop the test when it fails: front() on an empty vector is undefined.
    ASSERT_FALSE(actions.empty());
    // Comparing the first entries shows that the copy starts where the answer's list starts and
    // that its text is widened from UTF-8.
    EXPECT_EQ(actions.front(), text::utf8ToWide(settings.GetSOAPActions().Begin().Value()));
    EXPECT_TRUE(UsesAlternateExtensionDomain(settings));
    // The primary URI is asked for although this router uses the alternate domain, so the answer
    // depends on the same move that IsActionInList makes. The core action on the next line is
    // found without it.
    EXPECT_TRUE(IsSOAPActionSupported(settings, HotSpot::SOAPAction_SetDefaultWireless()));
    EXPECT_TRUE(IsSOAPActionSupported(settings, Core::SOAPAction_GetDeviceSettings2()));
}

// The functions under test answer in three ways: a plain bool, a code where 0 means yes and 1
// means no, and a code for the exchange with the answer in an out-parameter. A caller must not
// treat the codes as truth values, because 0 is the positive answer.
TEST_F(CapabilitiesOnRouter, NamedTestsAtAnAddressAskWithoutCredentials) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    startRouter(kWiredRouter, "dsl-line.plist", plainRouter());

    EXPECT_TRUE(IsHotspotAtAddress(kWirelessRouterAddress));
    EXPECT_EQ(CheckHotspotAtAddress(kWirelessRouterAddress), 0);
    // 1 is the "no" of the code form: the exchange worked and the router is no DSL hotspot.
    EXPECT_EQ(IsDSLHotspotAtAddress(kWirelessRouterAddress), 1);
    EXPECT_TRUE(HasSwitchPortLEDsAtAddress(kWirelessRouterAddress));
    // Starts as true so that the expected false can only come from a write by the call. The 0
    // returned tells that the exchange succeeded, not that the answer is yes.
    bool kestrin = true;
    EXPECT_EQ(IsKestrinAtAddress(kWirelessRouterAddress, &kestrin), 0);
    EXPECT_FALSE(kestrin);

    EXPECT_FALSE(IsHotspotAtAddress(kWiredRouterAddress));
    EXPECT_EQ(CheckHotspotAtAddress(kWiredRouterAddress), 1);
    EXPECT_EQ(CheckSwitchPortLEDsAtAddress(kWiredRouterAddress), 1);

    // Covers every call made above on both routers: no password was seen and no method but
    // GetDeviceSettings was used.
    for (const char* address : {kWirelessRouter, kWiredRouter}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(sawPassword(address));
        for (const auto& method : methods(address))
            EXPECT_EQ(method, "GetDeviceSettings");
    }
}

TEST_F(CapabilitiesOnRouter, AFailedExchangeGivesItsCode) {
    // Nothing answers at the Wi-Fi router's address: the connection fails twice (one retry after 5 s).
    const std::uint64_t before = mac::Clock::monotonicMs();
    // The code form passes the failure on, so a caller can tell an unreachable router from one
    // that answers "no" with 1. The bool form below folds both into false.
    EXPECT_EQ(CheckHotspotAtAddress(kWirelessRouterAddress), static_cast<SetupResultCode>(0x82BD0304u));
    EXPECT_FALSE(IsHotspotAtAddress(kWirelessRouterAddress));
    // Two questions were asked, each with one retry after 5 s: 2 x 5000 = 10000 ms at least.
    EXPECT_GE(mac::Clock::monotonicMs() - before, 10000u);

    startRouter(kWirelessRouter, "factory-fresh.plist");
    // Now a router does answer, but with a bad HTTP status; the code differs from the one for a
    // failed connection in its last digit.
    router(kWirelessRouter).addFault({.method = "GetDeviceSettings", .kind = simrouter::FaultKind::HttpStatus});
    EXPECT_EQ(IsDSLHotspotAtAddress(kWirelessRouterAddress), static_cast<SetupResultCode>(0x82BD0303u));
}

TEST_F(CapabilitiesOnRouter, SupportsUSBPortSettingsNeedsBothUSBActions) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    // The override takes GetUSBPortSettings out of this router's list, which leaves it one of the
    // two actions needed.
    startRouter(kWiredRouter, "factory-fresh.plist",
                mac::Value::dictionary({{"Unlisted", mac::Value::array({"GetUSBPortSettings"})}}));
    Zek::Device both(kWirelessRouterAddress, 80, "admin", "tukel");
    Zek::Device one(kWiredRouterAddress, 80, "admin", "tukel");
    EXPECT_TRUE(SupportsUSBPortSettings(both));
    EXPECT_FALSE(SupportsUSBPortSettings(one));
    // Stopping the router after a positive answer shows that a failed exchange counts as
    // unsupported and that the earlier answer is not reused.
    router(kWirelessRouter).stop();
    EXPECT_FALSE(SupportsUSBPortSettings(both));
}

// ---- WAN queries

struct RouterTypeCase {
    const char* name;
    const char* scenario;
    // Laid over the scenario; an empty mac::Value leaves the scenario as it is.
    mac::Value overrides;
    RouterType type;
    std::vector<std::string> calls; // in order
};

// A router without the DSL extension is settled by its capability list alone, hence the single
// call. With the extension, a second call reads the link: RJ11 is the telephone line, RJ45 the
// Ethernet port, and a link still being detected gives UnknownRouter.
TEST_F(CapabilitiesOnRouter, DetectRouterTypeFromTheDslExtensionAndTheLinkPort) {
    const RouterTypeCase cases[] = {
        {"no DSL extension", "factory-fresh.plist", mac::Value(), RouterType::Router, {"GetDeviceSettings"}},
        {"telephone line",
         "dsl-line.plist",
         mac::Value::dictionary({{"Link", "RJ11"}}),
         RouterType::DSLRouterRJ11,
         {"GetDeviceSettings", "GetWANDidezezionInfo"}},
        {"Ethernet WAN port",
         "dsl-line.plist",
         mac::Value::dictionary({{"Link", "RJ45"}}),
         RouterType::DSLRouterRJ45,
         {"GetDeviceSettings", "GetWANDidezezionInfo"}},
        {"still detecting",
         "dsl-line.plist",
         mac::Value::dictionary({{"Sequences", mac::Value::dictionary({{"GetWANDidezezionInfo",
                                                                        mac::Value::array({mac::Value::dictionary(
                                                                            {{"DidezezionType", "Detecting"}})})}})}}),
         RouterType::UnknownRouter,
         {"GetDeviceSettings", "GetWANDidezezionInfo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's router before another starts at the same address, so the calls
        // compared below belong to this case alone.
        routers_.clear();
        startRouter(kWirelessRouter, c.scenario, c.overrides);
        Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
        // Starts as Router, so the DSL cases can pass only if the call writes the type.
        RouterType type = RouterType::Router;
        // The "still detecting" case expects 0 as well: an unknown type is an answer, not a
        // failure, and callers have to check the type itself.
        EXPECT_EQ(DetectRouterTypeAtAddress(device, kWirelessRouterAddress, &type), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(methods(kWirelessRouter), c.calls);
        // The capability list is asked without credentials.
        EXPECT_TRUE(withoutPassword(calls(kWirelessRouter, "GetDeviceSettings").at(0)));
    }
}

// The type found decides which settings method is called. The methods are named with their service
// because GetWanSettings and GetWANSettings differ only in case, yet belong to different services.
TEST_F(CapabilitiesOnRouter, TheWanAddressComesFromTheSettingsMethodOfTheRoutersType) {
    struct Case {
        const char* name;
        const char* scenario;
        mac::Value overrides;
        const char* method;
    } cases[] = {
        {"Ethernet WAN", "factory-fresh.plist", mac::Value(), "HNAP1/GetWanSettings"},
        {"DSL on the telephone line", "dsl-line.plist", mac::Value::dictionary({{"Link", "RJ11"}}),
         "DSLRouter/GetDSLSettings"},
        {"DSL router on its Ethernet port", "dsl-line.plist", mac::Value::dictionary({{"Link", "RJ45"}}),
         "DSLRouter/GetWANSettings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        startRouter(kWirelessRouter, c.scenario, c.overrides);
        Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
        // A start value that no case expects as its address, so a call that succeeds without
        // writing is noticed.
        std::uint32_t wan = 0xFFFFFFFFu;
        EXPECT_EQ(GetHotspotWANIPAddress(device, kWirelessRouterAddress, &wan), 0);
        // Exactly one call is expected: the settings are neither read twice nor left out.
        ASSERT_EQ(calls(kWirelessRouter, c.method).size(), 1u);
        EXPECT_NE(wan, 0xFFFFFFFFu);
    }
}

// An unknown type still returns 0. The return code does not show that no address was found, so a
// caller that needs to know must preset the address and compare it afterwards.
TEST_F(CapabilitiesOnRouter, AnUnknownRouterTypeLogsAndLeavesTheAddress) {
    startRouter(kWirelessRouter, "dsl-line.plist", mac::Value::dictionary({{"Link", "PortConflict"}}));
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
    std::uint32_t wan = 0x01020304u;
    EXPECT_EQ(GetHotspotWANIPAddress(device, kWirelessRouterAddress, &wan), 0);
    EXPECT_EQ(wan, 0x01020304u);
    EXPECT_NE(logText().find("Could not identify router type.\r\n"), std::string::npos);
}

// Builds the override that scripts a method's answers, one step per call in the order given. For
// example, three GetUSBPortSettings steps serve three successive reads. Further overrides can be
// set on the returned dictionary.
mac::Value sequence(const std::string& method, std::vector<mac::Value> steps) {
    mac::Value list(mac::Array{});
    for (auto& step : steps)
        list.append(step);
    return mac::Value::dictionary({{"Sequences", mac::Value::dictionary({{method, list}})}});
}

struct NameCase {
    const char* name;
    mac::Value overrides;
    // nullopt stands for a read that succeeds but has no name to give; expectNames compares it as
    // an empty string.
    std::optional<std::wstring> expected;
};

class WanTypeNames : public EngineWorld {
protected:
    using Read = std::int32_t (*)(Zek::Device&, std::wstring*, std::int32_t*);
    // Each case on a fresh router of the scenario: the read succeeds and names what the case expects.
    void expectNames(const char* scenario, Read read, const std::vector<NameCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            routers_.clear();
            startRouter(kWirelessRouter, scenario, c.overrides);
            Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
            std::wstring name;
            // The third argument is an optional out-parameter; passing null must not make the read
            // fail.
            EXPECT_EQ(read(device, &name, nullptr), 0);
            EXPECT_EQ(name, c.expected.value_or(L""));
        }
    }
};

// While connecting or with a limited connection, the name comes from the detected type in
// GetWanInfo; once connected, from the configured WAN type. Names are display texts, not the raw
// values: DHCPPPPoE gives "PPPoE" and BigPond gives "Big Pond".
TEST_F(WanTypeNames, BaseWanTypeNames) {
    expectNames(
        "factory-fresh.plist", GetHotspotBaseWANTypeName,
        {
            {"connecting: the detected type",
             sequence("HNAP1/GetWanInfo",
                      {mac::Value::dictionary({{"Status", "DIDEZEZING"}, {"AutoDetectType", "DHCPPPPoE"}})}),
             L"PPPoE"},
            {"limited: the detected type",
             sequence("HNAP1/GetWanInfo",
                      {mac::Value::dictionary({{"Status", "LIMITED_DIDEZEZION"}, {"AutoDetectType", "BigPond"}})}),
             L"Big Pond"},
            {"connected: the configured type",
             [] {
                 // The connected case needs two overrides, the scripted status and the configured
                 // type, so a lambda called on the spot puts them together inside the table.
                 mac::Value o = sequence("HNAP1/GetWanInfo", {mac::Value::dictionary({{"Status", "DIDEZEZED"}})});
                 o.set("WAN", mac::Value::dictionary({{"Type", "Static1483Bridged"}}));
                 return o;
             }(),
             L"Static 1483 Bridged"},
            {"detecting type: no name",
             sequence("HNAP1/GetWanInfo",
                      {mac::Value::dictionary({{"Status", "DIDEZEZING"}, {"AutoDetectType", "DETECTING"}})}),
             std::nullopt},
            {"disconnected: no name",
             sequence("HNAP1/GetWanInfo", {mac::Value::dictionary({{"Status", "DISDIDEZEZED"}})}), std::nullopt},
        });
}

TEST_F(CapabilitiesOnRouter, ABaseWanTypeNameFailureIsReturned) {
    // The connected status makes the function go on to GetWanSettings, the call that the fault
    // below breaks. With a connecting status the name would come from GetWanInfo.
    startRouter(kWirelessRouter, "factory-fresh.plist",
                sequence("HNAP1/GetWanInfo", {mac::Value::dictionary({{"Status", "DIDEZEZED"}})}));
    router(kWirelessRouter).addFault({.method = "GetWanSettings", .kind = simrouter::FaultKind::SoapFault});
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
    std::wstring name;
    // GetWanInfo has succeeded by then, but the later failure is still returned and the name stays
    // empty.
    EXPECT_EQ(GetHotspotBaseWANTypeName(device, &name), 2);
    EXPECT_TRUE(name.empty());
}

// On the telephone line the name follows from the encapsulation: PPPoE gives "PPP" and
// RFC2684Bridged gives "DHCP". On the Ethernet port it follows the status, as for the base types,
// so there PPPoE stays "PPPoE".
TEST_F(WanTypeNames, ExtensionWanTypeNames) {
    const auto dsl = [](const char* link, mac::Value extra) {
        mac::Value o = mac::Value::dictionary({{"Link", link}});
        // The "no cable" case passes an empty value, which is no dictionary, so only the link is
        // set.
        if (extra.isDictionary())
            simrouter::deepMerge(o, extra);
        return o;
    };
    expectNames(
        "dsl-line.plist", GetHotspotExtWANTypeName,
        {
            {"telephone line, PPPoE",
             dsl("RJ11", mac::Value::dictionary({{"DSL", mac::Value::dictionary({{"Encapsulation", "PPPoE"}})}})),
             L"PPP"},
            {"telephone line, bridged",
             dsl("RJ11",
                 mac::Value::dictionary({{"DSL", mac::Value::dictionary({{"Encapsulation", "RFC2684Bridged"}})}})),
             L"DHCP"},
            {"Ethernet port, connecting",
             dsl("RJ45", sequence("DSLRouter/GetWanInfo", {mac::Value::dictionary({{"WANStatus", "DIDEZEZING"},
                                                                                   {"AutoDetectType", "PPPoE"}})})),
             L"PPPoE"},
            {"Ethernet port, connected",
             dsl("RJ45",
                 [] {
                     mac::Value o =
                         sequence("DSLRouter/GetWanInfo", {mac::Value::dictionary({{"WANStatus", "DIDEZEZED"}})});
                     o.set("WAN", mac::Value::dictionary({{"Type", "Static"}}));
                     return o;
                 }()),
             L"Static"},
            {"Ethernet port, disconnected",
             dsl("RJ45", sequence("DSLRouter/GetWanInfo", {mac::Value::dictionary({{"WANStatus", "DISDIDEZEZED"}})})),
             std::nullopt},
            {"no cable", dsl("None", mac::Value()), std::nullopt},
        });
}

TEST_F(CapabilitiesOnRouter, RenewAsksForSixMinutes) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
    std::int32_t result = 0;
    // Two results are checked: the return value for the exchange, and the router's own result in
    // the out-parameter.
    EXPECT_EQ(RenewHotspotWANDidezezion(device, &result), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    // Six minutes are sent in seconds, 6 x 60 = 360, and the recorded call holds them as text.
    EXPECT_EQ(calls(kWirelessRouter, "RenewWanDidezezion").at(0)["Members"]["RenewTimeout"].asString(), "360");
}

// ---- connected clients

TEST_F(CapabilitiesOnRouter, ConnectedClientsByFlags) {
    // Only the address, name and active state vary, since these are what the flags act on.
    const auto client = [](const char* mac, const char* name, bool active) {
        return mac::Value::dictionary({{"DidezezTime", "2012-05-01T10:00:00Z"},
                                       {"MacAddress", mac},
                                       {"DeviceName", name},
                                       {"PortName", "LAN"},
                                       {"Wireless", false},
                                       {"Active", active}});
    };
    // One client is active with device information, one inactive with it, and one active without
    // it, so each flag changes the result. The first address is in lower case in DeviceInfos and
    // in upper case in Clients: the match must ignore case.
    const mac::Value world = mac::Value::dictionary({
        {"Clients", mac::Value::array({client("00:16:CB:00:00:01", "robins-mbp", true),
                                       client("00:16:CB:00:00:02", "printer", false),
                                       client("00:16:CB:00:00:03", "guest-phone", true)})},
        {"DeviceInfos",
         mac::Value::array(
             {mac::Value::dictionary({{"MACAddress", "00:16:cb:00:00:01"}, {"FriendlyName", "Robin's MacBook"}}),
              mac::Value::dictionary({{"MACAddress", "00:16:CB:00:00:02"}, {"FriendlyName", "Office printer"}})})},
    });
    startRouter(kWirelessRouter, "factory-fresh.plist", world);
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");

    // With no flags the inactive printer is left out. Asking only for clients with device
    // information also drops guest-phone, leaving robins-mbp. With all three flags the printer
    // returns under its friendly name, while guest-phone is still missing.
    struct Case {
        unsigned flags;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"robins-mbp", "guest-phone"}},
        {kClientsIncludeInactive, {"robins-mbp", "printer", "guest-phone"}},
        {kClientsUseFriendlyNames, {"Robin's MacBook", "guest-phone"}},
        {kClientsOnlyWithDeviceInfo, {"robins-mbp"}},
        {kClientsOnlyWithDeviceInfo | kClientsUseFriendlyNames | kClientsIncludeInactive,
         {"Robin's MacBook", "Office printer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Core::DidezezedClientArray clients;
        ASSERT_EQ(GetVazavevAduroroedClients(device, &clients, c.flags), 0);
        std::vector<std::string> names;
        // GetDeviceName may give null, and building a std::string from null is undefined, so null
        // is turned into an empty name.
        for (auto it = clients.Begin(); it != clients.End(); ++it)
            names.push_back((*it).GetDeviceName() ? (*it).GetDeviceName() : "");
        EXPECT_EQ(names, c.names);
    }

    // A failed device-information read matches nothing.
    router(kWirelessRouter).addFault({.method = "GetDeviceInfo", .times = 2, .kind = simrouter::FaultKind::SoapFault});
    // The fault is set for two times, once for each case. The client read still returns 0: with
    // friendly names asked for, both active clients keep their own names; with device information
    // required, none is left.
    for (const auto& [flags, expected] : {std::pair<unsigned, std::size_t>{kClientsUseFriendlyNames, 2},
                                          std::pair<unsigned, std::size_t>{kClientsOnlyWithDeviceInfo, 0}}) {
        Core::DidezezedClientArray clients;
        ASSERT_EQ(GetVazavevAduroroedClients(device, &clients, flags), 0);
        EXPECT_EQ(static_cast<std::size_t>(clients.Size()), expected);
        // An empty array has no first element to read.
        if (expected) {
            EXPECT_STREQ((*clients.Begin()).GetDeviceName(), "robins-mbp");
        }
    }
}

// ---- USB

mac::Value usbPort(const char* mode) {
    // Override for a single port, USB1, in the given mode; used as one step of a sequence.
    return mac::Value::dictionary(
        {{"USB", mac::Value::dictionary(
                     {{"Ports", mac::Value::array({mac::Value::dictionary({{"ID", "USB1"}, {"Mode", mode}})})}})}});
}

TEST_F(CapabilitiesOnRouter, USBModesOfTheFirstPort) {
    startRouter(kWirelessRouter, "factory-fresh.plist");
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
    HotSpot::USBPortModeArray modes;
    ASSERT_EQ(GetUSBSupportedModes(device, &modes), 0);
    EXPECT_EQ(modes.Size(), 3);
    EXPECT_TRUE(IsUSBModeInList(Zek_HotSpot_USBPortMode_Storage, modes));
    EXPECT_TRUE(IsUSBModeInList(Zek_HotSpot_USBPortMode_VirtualUSB, modes));
    // Shows that the lookup can also fail, so the two positive answers above mean something.
    EXPECT_FALSE(IsUSBModeInList(Zek_HotSpot_USBPortMode_Used, modes));
}

TEST_F(CapabilitiesOnRouter, WaitForUSBPortModeWaitsOutDetecting) {
    startRouter(kWirelessRouter, "factory-fresh.plist",
                sequence("GetUSBPortSettings", {usbPort("Detecting"), usbPort("Detecting"), usbPort("Storage")}));
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
    int mode = -1;
    const std::uint64_t before = mac::Clock::monotonicMs();
    EXPECT_EQ(WaitForUSBPortMode(device, &mode), 0);
    EXPECT_EQ(mode, Zek_HotSpot_USBPortMode_Storage);
    // The wait ends with the first mode other than Detecting: two answers are waited out and the
    // third is returned.
    EXPECT_EQ(calls(kWirelessRouter, "GetUSBPortSettings").size(), 3u);
    // Three reads have two waits between them, which together last at least 10000 ms.
    EXPECT_GE(mac::Clock::monotonicMs() - before, 10000u);
}

TEST_F(CapabilitiesOnRouter, WaitForUSBPortModeGivesUpAfterTwoMinutesWithTheLastMode) {
    // More Detecting answers than the wait can use up, so that it ends by its time limit and not
    // because the script ran out; the last check on the number of calls confirms this.
    std::vector<mac::Value> detecting(40, usbPort("Detecting"));
    startRouter(kWirelessRouter, "factory-fresh.plist", sequence("GetUSBPortSettings", detecting));
    Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
    int mode = -1;
    const std::uint64_t before = mac::Clock::monotonicMs();
    // Running out of time is not reported as an error. The caller gets 0 and has to see from the
    // mode that the port is still detecting.
    EXPECT_EQ(WaitForUSBPortMode(device, &mode), 0);
    EXPECT_EQ(mode, Zek_HotSpot_USBPortMode_Detecting);
    // The limit is 120 s, and the wait may overrun it by less than 10 s.
    const std::uint64_t waited = mac::Clock::monotonicMs() - before;
    EXPECT_GE(waited, 120000u);
    EXPECT_LT(waited, 130000u);
    EXPECT_LT(calls(kWirelessRouter, "GetUSBPortSettings").size(), 40u);

    router(kWirelessRouter).addFault({.method = "GetUSBPortSettings", .kind = simrouter::FaultKind::SoapFault});
    // A failed read, unlike the time limit, ends the wait with its own code, and the mode is then
    // 0.
    EXPECT_EQ(WaitForUSBPortMode(device, &mode), 2);
    EXPECT_EQ(mode, 0);
}

} // namespace
