/*
 * Checks the exact text the serializer writes for message trees and what the schema validator
 * accepts, rejects and logs. A test fills a tree through the Zek_Set and Zek_Append calls, then
 * compares the whole output, its prefix or a single member with literal XML. Ordinary output goes
 * mainly through serialize(), which also holds the length-only pass to the same count; the masked
 * form is called directly. Validation cases read the captured log, so lines logged while building
 * must be dropped first. The namespace domain is process-wide state, switched through a scope
 * object so that other tests see the default.
 */
#include "hnap/core/ZekSerializer.h"

#include "hnap/KitLogCapture.h"
#include "hnap/StringWriter.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekSecrets.h"
#include "hnap/core/ZekValueTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hnaptest::appendTo;

// Owns one root node for the length of a test. The pointer from get(), and child pointers obtained
// through it, must not be used after the Message goes out of scope. Children are never cleared by
// the tests themselves; clearing the root is the sole cleanup.
struct Message {
    Zek_Struct node;
    explicit Message(Zek_Element element) {
        // Initialisation comes before the element is assigned, so that it cannot overwrite the
        // assignment.
        Zek_Struct_Init(&node);
        node.element = element;
    }
    ~Message() { Zek_Struct_Clear(&node); }
    Zek_Struct* get() { return &node; }
};

// The text of the message, checking that length-only mode counts exactly what is written.
std::string serialize(const Zek_Struct* message, const void* marker = nullptr) {
    // Two passes over the same tree: the first appends to text, the second has a null stream and
    // so must count without writing. The marker is handed to both, because it can change which
    // members go out, as the error response test shows.
    std::string text;
    size_t written = Zek_Serialize(&text, appendTo, false, message, marker);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. The text is returned even on a mismatch, and the caller's comparison then shows it.
    EXPECT_EQ(written, text.size());
    EXPECT_EQ(Zek_Serialize(nullptr, appendTo, true, message, marker), written);
    return text;
}

// A std::string rather than a literal, so that "..." + kCoreNamespace + "..." concatenates in the
// expected texts.
const std::string kCoreNamespace = "http://kelmarstrand.lan/HNAP1/";

// Alternate-domain switch and message direction as an exchange sets them while building.
class AlternateDomainBuilding {
public:
    AlternateDomainBuilding() {
        Zek_SetAlternateNamespaceDomain(true);
        Zek_SetMessageDirection(Zek_MessageBuilding);
    }
    // Runs on every exit from the scope, including a failed fatal assertion. It sets the switch to
    // false rather than to its earlier value, so nested objects would end the outer one's effect
    // early. The message direction stays as the constructor set it.
    ~AlternateDomainBuilding() { Zek_SetAlternateNamespaceDomain(false); }
};

// Brings in forget() and written(), which the validation test uses to look at one call's log
// lines.
class ZekSerializer : public KitLogCapture {};

} // namespace

TEST_F(ZekSerializer, RequestWithoutArgumentsIsStartTagNewlineEndTag) {
    Message request(Zek_El_HNAP1_GetWanSettings);
    EXPECT_EQ(serialize(request.get(), request.get()),
              "<GetWanSettings xmlns=\"" + kCoreNamespace + "\">\n</GetWanSettings>\n");
    // A request without members is valid for this element; the validation table below holds the
    // opposite case, where one added member makes it fail.
    EXPECT_TRUE(Zek_Validate(request.get(), Zek_El_HNAP1_GetWanSettings));
}

TEST_F(ZekSerializer, MembersGoOutInSchemaOrderWithTheirTextForms) {
    Message request(Zek_El_HNAP1_SetWanSettings);
    // The calls below run in the exact reverse of the expected output, inside DNS as well. Output
    // in insertion order would therefore fail, and the order can only come from the schema.
    Zek_Struct* r = request.get();
    // Filled backwards on purpose.
    Zek_Set_Int(r, Zek_El_HNAP1_MTU, 1492);
    // The first byte checks zero padding and the others upper-case hex: 0x00 goes out as 00 and
    // 0x1A as 1A.
    Zek_MACAddress mac{{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
    Zek_Set_MACAddress(r, Zek_El_HNAP1_MacAddress, &mac);
    Zek_Struct* dns = Zek_Set_Struct(r, Zek_El_HNAP1_DNS);
    _Zek_IPAddress secondary{8, 8, 4, 4}, primary{8, 8, 8, 8};
    Zek_Set_IPAddress(dns, Zek_El_HNAP1_Secondary, &secondary);
    Zek_Set_IPAddress(dns, Zek_El_HNAP1_Primary, &primary);
    // A blank still produces its tags, giving the same form as the empty ServiceName string. A
    // member that is not set at all, such as Tertiary, leaves no tags.
    Zek_Set_Blank(r, Zek_El_HNAP1_Gateway);
    _Zek_IPAddress mask{255, 255, 255, 0}, address{10, 0, 0, 2};
    Zek_Set_IPAddress(r, Zek_El_HNAP1_SubnetMask, &mask);
    Zek_Set_IPAddress(r, Zek_El_HNAP1_IPAddress, &address);
    Zek_Set_Bool(r, Zek_El_HNAP1_AutoReconnect, 1);
    Zek_Set_String(r, Zek_El_HNAP1_ServiceName, "");
    // Zero is a value like any other and must appear as 0, not be taken for an unset member.
    Zek_Set_Int(r, Zek_El_HNAP1_MaxIdleTime, 0);
    // Holds the three characters that need escaping here. The 6 characters become 16 in the output
    // (1+4+1+4+5+1), so the length-only pass has to count the escaped text and not the stored one.
    Zek_Set_String(r, Zek_El_HNAP1_Password, "p<w>&d");
    Zek_Set_String(r, Zek_El_HNAP1_Username, "user");
    Zek_Set_HNAP1_WANType(r, Zek_El_HNAP1_Type, Zek_HNAP1_WANType_StaticPPPoE);

    const std::string expected = "<SetWanSettings xmlns=\"" + kCoreNamespace +
                                 "\">\n"
                                 "<Type>StaticPPPoE</Type>\n"
                                 "<Username>user</Username>\n"
                                 "<Password>p&lt;w&gt;&amp;d</Password>\n"
                                 "<MaxIdleTime>0</MaxIdleTime>\n"
                                 "<ServiceName></ServiceName>\n"
                                 "<AutoReconnect>true</AutoReconnect>\n"
                                 "<IPAddress>10.0.0.2</IPAddress>\n"
                                 "<SubnetMask>255.255.255.0</SubnetMask>\n"
                                 "<Gateway></Gateway>\n"
                                 "<DNS>\n"
                                 "<Primary>8.8.8.8</Primary>\n"
                                 "<Secondary>8.8.4.4</Secondary>\n"
                                 "</DNS>\n"
                                 "<MacAddress>00:1A:2B:3C:4D:5E</MacAddress>\n"
                                 "<MTU>1492</MTU>\n"
                                 "</SetWanSettings>\n";
    EXPECT_EQ(serialize(r, r), expected);
    EXPECT_TRUE(Zek_Validate(r, Zek_El_HNAP1_SetWanSettings)) << "blank satisfies a required row; Tertiary and "
                                                                 "KeepAlive are optional";
}

TEST_F(ZekSerializer, MaskedFormHidesEverySecretMember) {
    Message request(Zek_El_HNAP1_SetWLanRadioSecurity);
    Zek_Struct* r = request.get();
    Zek_Set_String(r, Zek_El_HNAP1_RadioID, "RADIO_2.4GHz");
    Zek_Set_String(r, Zek_El_HNAP1_Key, "wireless-key");
    // An empty secret is masked too. Values of 12, 0 and 10 characters all come out as eight
    // asterisks, so the masked form tells neither the length nor whether a value was set.
    Zek_Set_String(r, Zek_El_HNAP1_RadiusSecret1, "");
    Zek_Set_String(r, Zek_El_HNAP1_RadiusSecret2, "radius-two");
    std::string masked;
    // The count must be that of the masked text, in both the writing and the length-only pass,
    // although the stored values have other lengths.
    size_t count = Zek_SerializeMasked(&masked, appendTo, false, r, r);
    EXPECT_EQ(count, masked.size());
    EXPECT_EQ(Zek_SerializeMasked(nullptr, appendTo, true, r, r), count);
    EXPECT_EQ(masked, "<SetWLanRadioSecurity xmlns=\"" + kCoreNamespace +
                          "\">\n"
                          "<RadioID>RADIO_2.4GHz</RadioID>\n"
                          "<Key>********</Key>\n"
                          "<RadiusSecret1>********</RadiusSecret1>\n"
                          "<RadiusSecret2>********</RadiusSecret2>\n"
                          "</SetWLanRadioSecurity>\n");
    // Uses the tree that was just masked, so it would also catch masking that overwrote the stored
    // value instead of replacing it on output.
    EXPECT_NE(serialize(r).find("<Key>wireless-key</Key>"), std::string::npos) << "the sent form is unchanged";
}

TEST_F(ZekSerializer, SecretMembersComeFromOneList) {
    for (const char* name : Zek_SecretMemberNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Zek_IsSecretMemberName(name));
        bool found = false;
        // The same name can exist in more than one namespace, and each element found must count as
        // secret. A lookup that yields zero means the namespace lacks the name and is skipped.
        for (uint32_t ns = 0; ns < Zek_NamespaceCount; ++ns)
            if (Zek_Element element = Zek_LookupElement(ns, name)) {
                found = true;
                EXPECT_TRUE(Zek_IsSecretElement(element));
            }
        // Without this, a misspelt name in the list would pass unnoticed, because the loop would
        // find no element to check.
        EXPECT_TRUE(found);
    }
    // KeyRenewal begins with Key, which is masked in the test above, so names have to match whole
    // and not by prefix.
    EXPECT_FALSE(Zek_IsSecretElement(Zek_El_HNAP1_KeyRenewal));
    EXPECT_FALSE(Zek_IsSecretElement(Zek_El_HNAP1_Username));
    // A value that is no element must give false, not an index into a table.
    EXPECT_FALSE(Zek_IsSecretElement(-1));
    // Adding or removing a secret name means changing this number as well, along with the masking
    // it implies.
    EXPECT_EQ(Zek_SecretMemberNameCount, 10u);
}

TEST_F(ZekSerializer, ArrayItemsAreWrittenInListOrder) {
    Message request(Zek_El_HNAP1_SetMACFilters2);
    Zek_Struct* r = request.get();
    Zek_Set_Bool(r, Zek_El_HNAP1_Enabled, 1);
    Zek_Set_Bool(r, Zek_El_HNAP1_IsAllowList, 0);
    Zek_Struct* list = Zek_Set_Struct(r, Zek_El_HNAP1_MACList);
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        // Append adds a further MACInfo beside the earlier ones, so the list ends up with three
        // members of the same element.
        Zek_Struct* item = Zek_Append_Struct(list, Zek_El_HNAP1_MACInfo);
        // The last byte runs from 1 to 3 to tell the items apart. The cast is needed because
        // narrowing an int inside braces does not compile.
        Zek_MACAddress mac{{0, 0, 0, 0, 0, static_cast<uint8_t>(i + 1)}};
        // The name is set before the address but expected after it: items keep list order, while
        // the members inside each follow the schema.
        Zek_Set_String(item, Zek_El_HNAP1_DeviceName, names[i]);
        Zek_Set_MACAddress(item, Zek_El_HNAP1_MacAddress, &mac);
    }
    std::string text = serialize(r, r);
    EXPECT_EQ(text,
              "<SetMACFilters2 xmlns=\"" + kCoreNamespace +
                  "\">\n<Enabled>true</Enabled>\n"
                  "<IsAllowList>false</IsAllowList>\n<MACList>\n"
                  "<MACInfo>\n<MacAddress>00:00:00:00:00:01</MacAddress>\n<DeviceName>one</DeviceName>\n</MACInfo>\n"
                  "<MACInfo>\n<MacAddress>00:00:00:00:00:02</MacAddress>\n<DeviceName>two</DeviceName>\n</MACInfo>\n"
                  "<MACInfo>\n<MacAddress>00:00:00:00:00:03</MacAddress>\n<DeviceName>three</DeviceName>\n"
                  "</MACInfo>\n</MACList>\n</SetMACFilters2>\n");
    EXPECT_TRUE(Zek_Validate(r, Zek_El_HNAP1_SetMACFilters2));
}

TEST_F(ZekSerializer, ValidationNamesTheFirstViolation) {
    // One row per violation. The message is built as element and validated against expected; the
    // two differ only in the last row. The fill lambdas capture nothing, which lets them convert
    // to plain function pointers.
    struct Case {
        const char* what;
        void (*fill)(Zek_Struct*);
        Zek_Element element;
        Zek_Element expected;
        const char* log; // empty: no log line
    };
    const Case cases[] = {
        {"two members for a single row",
         [](Zek_Struct* r) {
             Zek_Set_String(r, Zek_El_HNAP1_DeviceName, "a");
             // Set followed by Append leaves two DeviceName members, hence count 2. AdminPassword
             // is filled as well, so that the repeated row is the sole violation.
             Zek_Append_String(r, Zek_El_HNAP1_DeviceName, "b");
             Zek_Set_String(r, Zek_El_HNAP1_AdminPassword, "c");
         },
         Zek_El_HNAP1_SetDeviceSettings, Zek_El_HNAP1_SetDeviceSettings,
         "[Error] Unexpected count 2 for element 'DeviceName'\n"},
        {"a missing required member", [](Zek_Struct* r) { Zek_Set_String(r, Zek_El_HNAP1_DeviceName, "a"); },
         Zek_El_HNAP1_SetDeviceSettings, Zek_El_HNAP1_SetDeviceSettings,
         "[Error] Unexpected count 0 for element 'AdminPassword'\n"},
        {"a member of the wrong type",
         [](Zek_Struct* r) {
             // A member of the wrong type does not count towards its row, so the log reports 0
             // although a DeviceName is present.
             Zek_Set_Int(r, Zek_El_HNAP1_DeviceName, 5);
             Zek_Set_String(r, Zek_El_HNAP1_AdminPassword, "c");
         },
         Zek_El_HNAP1_SetDeviceSettings, Zek_El_HNAP1_SetDeviceSettings,
         "[Error] Unexpected count 0 for element 'DeviceName'\n"},
        {"a member the schema does not place",
         [](Zek_Struct* r) {
             Zek_Set_String(r, Zek_El_HNAP1_DeviceName, "a");
             Zek_Set_String(r, Zek_El_HNAP1_AdminPassword, "c");
             // Both required rows are satisfied here, which leaves the unplaced MTU as the one
             // reason to fail. This kind of failure logs nothing.
             Zek_Set_Int(r, Zek_El_HNAP1_MTU, 1);
         },
         Zek_El_HNAP1_SetDeviceSettings, Zek_El_HNAP1_SetDeviceSettings, ""},
        {"content in a request that must be empty", [](Zek_Struct* r) { Zek_Set_Int(r, Zek_El_HNAP1_MTU, 1); },
         Zek_El_HNAP1_GetWanSettings, Zek_El_HNAP1_GetWanSettings, ""},
        {"another element than expected", [](Zek_Struct*) {}, Zek_El_HNAP1_GetWanSettings, Zek_El_HNAP1_GetWLanRadios,
         "[Error] Unexpected element 'GetWanSettings'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Message request(c.element);
        c.fill(request.get());
        // Must stay between filling and validating: it drops whatever building the tree logged, so
        // that written() holds the validator's lines alone.
        forget();
        EXPECT_FALSE(Zek_Validate(request.get(), c.expected));
        std::string log = written();
        // A row with text needs that line somewhere in the log; a row without text demands a
        // completely empty log.
        if (*c.log) {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }

    // DNS is a structure inside a message and not a message itself, so it fails as a root even
    // though the expected element matches.
    Message structure(Zek_El_HNAP1_DNS);
    forget();
    EXPECT_FALSE(Zek_Validate(structure.get(), Zek_El_HNAP1_DNS));
    EXPECT_NE(written().find("[Error] Unexpected level for element 'DNS'\n"), std::string::npos);
}

TEST_F(ZekSerializer, UnplacedAndRepeatedMembersAreLeftOut) {
    Message request(Zek_El_HNAP1_SetDeviceSettings);
    Zek_Struct* r = request.get();
    // SetDeviceSettings has no place for MTU, so it is skipped on output. The required
    // AdminPassword is missing too, yet the text is still written: serializing does not depend on
    // the tree being valid.
    Zek_Set_Int(r, Zek_El_HNAP1_MTU, 1);
    Zek_Set_Int(r, Zek_El_HNAP1_DeviceName, 42); // wrong type: written with its own text form
    // DeviceName is a single row, so the first member, 42, goes out and this second one is
    // dropped.
    Zek_Append_String(r, Zek_El_HNAP1_DeviceName, "second");
    EXPECT_EQ(serialize(r), "<SetDeviceSettings xmlns=\"" + kCoreNamespace +
                                "\">\n<DeviceName>42</DeviceName>\n"
                                "</SetDeviceSettings>\n");
    Message structure(Zek_El_HNAP1_DNS);
    std::string text;
    // A root that is not a message writes nothing and returns 0.
    EXPECT_EQ(Zek_Serialize(&text, appendTo, false, structure.get(), nullptr), 0u);
    EXPECT_EQ(text, "");
}

TEST_F(ZekSerializer, ErrorResponseCarriesItsResultAlone) {
    Message response(Zek_El_HNAP1_GetWanSettingsResponse);
    Zek_Struct* r = response.get();
    Zek_Set_Result(r, Zek_El_HNAP1_GetWanSettingsResult, Zek_Result_ERROR);
    // Has a place in the response schema, so its absence below is due to the ERROR result and not
    // to the schema.
    Zek_Set_Int(r, Zek_El_HNAP1_MTU, 1500);
    const std::string head = "<GetWanSettingsResponse xmlns=\"" + kCoreNamespace + "\">\n";
    EXPECT_EQ(serialize(r, r),
              head + "<GetWanSettingsResult>ERROR</GetWanSettingsResult>\n</GetWanSettingsResponse>\n");
    // With a null marker the same tree goes out in full, so the cut after ERROR depends on passing
    // the message as its own marker.
    EXPECT_EQ(serialize(r, nullptr),
              head +
                  "<GetWanSettingsResult>ERROR</GetWanSettingsResult>\n<MTU>1500</MTU>\n</GetWanSettingsResponse>\n");
    // With REBOOT the remaining members are kept even though the marker is passed; a result other
    // than OK is not enough to cut them.
    Zek_Set_Result(r, Zek_El_HNAP1_GetWanSettingsResult, Zek_Result_REBOOT);
    EXPECT_NE(serialize(r, r).find("<MTU>1500</MTU>"), std::string::npos);
}

TEST_F(ZekSerializer, AlternateDomainChangesOnlyTheExtensionNamespaces) {
    Message dsl(Zek_El_DSLRouter_SetPPPCredentials);
    Zek_Set_String(dsl.get(), Zek_El_DSLRouter_Username, "u");
    Zek_Set_String(dsl.get(), Zek_El_DSLRouter_Password, "p");
    Message core(Zek_El_HNAP1_GetWanSettings);
    // Taken before the switch is set, as the baseline for the last comparison.
    const std::string coreText = serialize(core.get());
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(serialize(dsl.get()).rfind("<SetPPPCredentials xmlns=\"http://zorva.lan/HNAPExt/DSLRouter/\">\n", 0), 0u);
    // Declared after the default-domain checks and active to the end of the test. The trees are
    // not rebuilt, so the new namespace must be picked while writing, not while filling.
    AlternateDomainBuilding alternate;
    EXPECT_EQ(serialize(dsl.get()), "<SetPPPCredentials xmlns=\"http://tarvolk.lan/HNAPExt/DSLRouter/\">\n"
                                    "<Username>u</Username>\n<Password>p</Password>\n</SetPPPCredentials>\n");
    EXPECT_EQ(serialize(core.get()), coreText);
}
