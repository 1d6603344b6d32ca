// The generated message, structure and array classes: defaults of absent members, structures and
// arrays built in place, enumeration and address setters, deep copies, iteration, the constructor
// form of a setter that would bear its class's name, and the SOAPAction constants.

#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekSerializer.h"
#include "hnap/exchange/ZekMethodStubs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
namespace HotSpot = Zek::Zorva_HotSpot;

// The XML the serialiser writes for a request object under its method element.
std::string xmlOf(const Zek::Struct& message, Zek_Element method) {
    // Stamps the method element on the caller's own tree: the reference is const, yet GetNode()
    // hands out a node that can be changed.
    message.GetNode()->element = method;
    Zek_TextBuffer text{nullptr, 0, 0};
    Zek_Serialize(&text, Zek_TextBuffer_Append, false, message.GetNode(), nullptr);
    // The buffer starts with a null data pointer, and a std::string must not be built from null,
    // so the case where nothing was written is handled apart. The copy must be taken before the
    // buffer is freed.
    std::string xml = text.data ? std::string(text.data, text.length) : std::string();
    Zek_TextBuffer_Free(&text);
    // Line breaks go, so that the tests can search for neighbouring tags as one unbroken run.
    std::erase(xml, '\n');
    return xml;
}

// Walks the node's linked list of direct members; a nested structure counts as one, whatever it
// holds.
int membersOf(const Zek::Struct& object) {
    int n = 0;
    for (Zek_Member* m = object.GetNode()->head; m; m = m->next)
        ++n;
    return n;
}

TEST(ZekGeneratedClasses, AFreshResponseReadsAsDefaults) {
    Core::GetWanSettingsResponse response;
    EXPECT_EQ(response.GetNode()->element, Zek_El_HNAP1_GetWanSettingsResponse);
    EXPECT_EQ(response.GetResult(), 0);
    EXPECT_EQ(response.GetType(), 0);
    EXPECT_EQ(response.GetMTU(), 0);
    EXPECT_FALSE(response.GetAutoReconnect());
    EXPECT_EQ(response.GetUsername(), nullptr);
    EXPECT_EQ(response.GetUsernameW(), L"");
    EXPECT_TRUE(response.GetIPAddress().IsBlank());
    EXPECT_TRUE(response.GetMacAddress().IsBlank());
    // None of the scalar, text and address getters above added a member by being read.
    EXPECT_EQ(membersOf(response), 0);

    // A structure or array getter adds the member it could not find, once.
    Core::GetDeviceSettingsResponse settings;
    // The first call creates the array member and the two on the next line find it again, so three
    // calls leave one member.
    EXPECT_EQ(settings.GetSOAPActions().Size(), 0);
    EXPECT_EQ(settings.GetSOAPActions().GetNode(), settings.GetSOAPActions().GetNode());
    EXPECT_EQ(membersOf(settings), 1);
}

// MTU is set first and Type last, nearly the reverse of the written order, so the fragments
// checked below can only match if the order comes from the catalogue.
TEST(ZekGeneratedClasses, RequestsAreWrittenInCatalogueOrderWhateverTheFillingOrder) {
    Core::SetWanSettings request;
    request.SetMTU(1500);
    request.SetMacAddress(Zek::MACAddress::Blank());
    Core::DNSSettings dns = request.GetDNS();
    // The wrapper points at the node inside the request, so what is set through dns later appears
    // in the request without another SetDNS.
    EXPECT_EQ(request.GetDNS().GetNode(), dns.GetNode());
    Zek::IPv4Address primary;
    ASSERT_TRUE(primary.Parse("10.0.0.53"));
    dns.SetPrimary(primary);
    dns.SetSecondary(Zek::IPv4Address::Blank());
    request.SetGateway(Zek::IPv4Address::Blank());
    request.SetSubnetMask(Zek::IPv4Address::Blank());
    request.SetIPAddress(Zek::IPv4Address::Blank());
    request.SetAutoReconnect(true);
    request.SetServiceName("");
    request.SetMaxIdleTime(0);
    request.SetPasswordW(L"p\u00E4ss");
    request.SetUsername("user");
    // Zero means no value for an enumeration. Setting it on an absent member does not satisfy
    // validation, and setting it after DHCP, as below, leaves DHCP in place, so it cannot be used
    // to clear a member.
    request.SetType(0);
    EXPECT_EQ(request.GetType(), 0);
    EXPECT_FALSE(Zek_Validate(request.GetNode(), Zek_El_HNAP1_SetWanSettings)); // Type is required
    request.SetType(Zek_HNAP1_WANType_DHCP);
    request.SetType(0);
    EXPECT_EQ(request.GetType(), Zek_HNAP1_WANType_DHCP);
    // Wide text is stored as UTF-8: U+00E4 becomes the two bytes C3 A4.
    EXPECT_EQ(request.GetPassword(), std::string("p\xC3\xA4ss"));

    const std::string xml = xmlOf(request, Zek_El_HNAP1_SetWanSettings);
    EXPECT_TRUE(Zek_Validate(request.GetNode(), Zek_El_HNAP1_SetWanSettings));
    EXPECT_NE(xml.find("<Type>DHCP</Type><Username>user</Username>"), std::string::npos) << xml;
    // A blank address is a present member with empty text, unlike a member that was never set,
    // such as KeepAlive below, which gets no tag.
    EXPECT_NE(xml.find("<IPAddress></IPAddress>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<DNS><Primary>10.0.0.53</Primary><Secondary></Secondary></DNS>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<MacAddress></MacAddress><MTU>1500</MTU>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("KeepAlive"), std::string::npos);
}

TEST(ZekGeneratedClasses, AnAddressMemberSwitchesBetweenBlankAndAValue) {
    Core::SetWanSettings request;
    // The first octet sits in the lowest byte: C0, A8, 01, 01 reads as 192.168.1.1.
    Zek::IPv4Address address(0x0101A8C0ul);
    request.SetIPAddress(address);
    request.SetIPAddress(Zek::IPv4Address::Blank());
    EXPECT_TRUE(request.GetIPAddress().IsBlank());
    request.SetIPAddress(address);
    EXPECT_EQ(request.GetIPAddress().ToString(), "192.168.1.1");
    Zek::MACAddress mac;
    ASSERT_TRUE(mac.Parse("00:16:CB:00:00:02"));
    request.SetMacAddress(Zek::MACAddress::Blank());
    request.SetMacAddress(mac);
    EXPECT_EQ(request.GetMacAddress(), mac);
    // One member per element is left, whichever form came last.
    EXPECT_EQ(membersOf(request), 2);
}

TEST(ZekGeneratedClasses, StructureSettersCopyDeeplyAndReplace) {
    Core::SetWanSettings request;
    Core::DNSSettings first;
    first.SetPrimary(Zek::IPv4Address(0x01010101ul));
    first.SetTertiary(Zek::IPv4Address(0x03030303ul));
    Core::DNSSettings second;
    second.SetPrimary(Zek::IPv4Address(0x02020202ul));
    request.SetDNS(first);
    // Held across the second SetDNS: the setter must refill the node in place, or this wrapper
    // would point at a node no longer in the request.
    Core::DNSSettings wrapper = request.GetDNS();
    request.SetDNS(second);
    EXPECT_EQ(membersOf(request), 1);
    EXPECT_EQ(wrapper.GetPrimary().ToString(), "2.2.2.2"); // the same member, refilled
    EXPECT_TRUE(wrapper.GetTertiary().IsBlank());
    // Changing the source after the set must not reach the request, which holds its own copy.
    second.SetPrimary(Zek::IPv4Address(0x09090909ul));
    EXPECT_EQ(request.GetDNS().GetPrimary().ToString(), "2.2.2.2");
    // Source and target are the same node here; clearing the target before copying would lose the
    // addresses.
    request.SetDNS(request.GetDNS()); // refilling a member from itself changes nothing
    EXPECT_EQ(request.GetDNS().GetPrimary().ToString(), "2.2.2.2");
}

TEST(ZekGeneratedClasses, ArraysAppendIterateAndCopy) {
    Core::StringArray empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_TRUE(empty.Begin() == empty.End());

    Core::StringArray strings;
    strings.Append("a");
    strings.AppendW(L"\u00E9");
    strings.Append("c");
    ASSERT_EQ(strings.Size(), 3);
    std::string seen;
    for (auto it = strings.Begin(); it != strings.End(); ++it)
        seen += *it;
    // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
    // the \xA9 escape.
    EXPECT_EQ(seen, "a\xC3\xA9"
                    "c");
    // Postfix ++ returns the same iterator, already advanced, not a copy of the old position. An
    // expression like *it++ therefore yields the next item, not the current one.
    auto it = strings.Begin();
    auto& advanced = it++;
    EXPECT_EQ(&advanced, &it);
    EXPECT_EQ(it.ValueW(), L"\u00E9");

    Core::DHCPReservationArray reservations;
    // Append() without an argument adds an empty item and returns a wrapper on it, to be filled in
    // place; AppendCopy below takes the contents as they are at the call.
    Core::DHCPReservation item = reservations.Append();
    item.SetDeviceName("printer");
    Core::DHCPReservation standAlone;
    standAlone.SetDeviceName("nas");
    Core::DHCPReservation copy = reservations.AppendCopy(standAlone);
    standAlone.SetDeviceName("changed");
    EXPECT_EQ(copy.GetNode()->element, Zek_El_HNAP1_DHCPReservation);
    ASSERT_EQ(reservations.Size(), 2);
    EXPECT_STREQ((*reservations.Begin()).GetDeviceName(), "printer");
    EXPECT_STREQ((*++reservations.Begin()).GetDeviceName(), "nas");

    Dsl::WANTypeArray types;
    // Four appends leave three items, because Append(0) adds nothing. The string goes in through
    // the node function, past the class's type, and still counts in Size().
    types.Append(Zek_DSLRouter_WANType_DHCP);
    types.Append(0);
    types.Append(Zek_DSLRouter_WANType_PPPoE);
    Zek_Append_String(types.GetNode(), Zek_El_DSLRouter_string, "not a value");
    ASSERT_EQ(types.Size(), 3);
    auto t = types.Begin();
    EXPECT_EQ(*t, 1);
    EXPECT_EQ((++t).Value(), 3);
    EXPECT_EQ(*++t, 0); // an item of another type
}

// C++ reads a member function named like its class as a constructor, so the value is passed when
// the request is built.
TEST(ZekGeneratedClasses, ASetterNamedLikeItsClassIsAConstructor) {
    HotSpot::FirmwareUpdateSettings settings;
    settings.SetUpdatePolicy(Zek_HotSpot_UpdatePolicy_OnlyCheckForUpdates);
    settings.SetUpdateLimitSeconds(60);
    HotSpot::SetFirmwareUpdateSettings request(settings);
    EXPECT_EQ(request.GetFirmwareUpdateSettings().GetUpdateLimitSeconds(), 60);
    EXPECT_EQ(request.GetFirmwareUpdateSettings().GetUpdatePolicy(), Zek_HotSpot_UpdatePolicy_OnlyCheckForUpdates);

    // The leading NUL shows that the length given counts, not a terminator.
    const char bytes[] = {'\0', '\x01', '\x02'};
    Core::SetConfigBlob blobRequest{Zek::Blob(bytes, 3)};
    EXPECT_EQ(blobRequest.GetConfigBlob().GetSize(), 3);
    EXPECT_EQ(Core::SetConfigBlob().GetConfigBlob().GetSize(), 0);
}

TEST(ZekSOAPActionConstants, NamespaceUriAndMethodNameUnderThePrimaryDomainAlways) {
    // One generated constant: its accessor, the method name and the index of its namespace in
    // Zek_NamespaceTable.
    struct Row {
        const char* (*action)();
        const char* name;
        uint32_t ns;
    };
    const Row rows[] = {
#define ZEK_SOAPACTION_ROW(Key, Cls, Method, Takes) {&Zek::Cls::SOAPAction_##Method, #Method, Zek_Ns_##Key},
        ZEK_METHODS(ZEK_SOAPACTION_ROW)
#undef ZEK_SOAPACTION_ROW
    };
    // Rows and Zek_MethodTable are compared by index below, so both must have the same length and
    // order.
    ASSERT_EQ(std::size(rows), Zek_MethodCount);
    for (bool alternate : {false, true}) {
        Zek_SetAlternateNamespaceDomain(alternate);
        for (size_t i = 0; i < Zek_MethodCount; ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_STREQ(rows[i].name, Zek_MethodTable[i].name);
            EXPECT_EQ(std::string(rows[i].action()), std::string(Zek_NamespaceTable[rows[i].ns]) + rows[i].name);
            // Compares pointers, not text: repeated calls must return the same string.
            EXPECT_EQ(rows[i].action(), rows[i].action());
        }
    }
    // The domain switch belongs to no object and outlasts the test, so it is put back for those
    // that follow.
    Zek_SetAlternateNamespaceDomain(false);
    EXPECT_STREQ(Zek::Zorva_DSLRouter::SOAPAction_StartPPPDetection(),
                 "http://zorva.lan/HNAPExt/DSLRouter/StartPPPDetection");
    EXPECT_STREQ(Zek::Kelmarstrand_HNAP1::SOAPAction_Reboot(), "http://kelmarstrand.lan/HNAP1/Reboot");
}

} // namespace
