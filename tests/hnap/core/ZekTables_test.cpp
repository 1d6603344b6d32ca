/*
 * Checks the generated lookup data behind the message parser: elements, a schema tree packed into
 * integers, methods and enumeration names. The small helpers go from names to rows: an element
 * name is looked up in a namespace, the element is then found under a parent row, and the row
 * reached yields child names or a nesting depth. The tests first fix the order and sizes of the
 * element table, then the shape of the schema tree built from element ids, then the methods whose
 * requests and responses sit under Body. Many expectations are exact totals, so a change to the
 * tables has to be carried into the numbers here.
 */
#include "hnap/core/ZekTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string nameOf(Zek_Element element) {
    return Zek_ElementTable[element].name;
}
uint32_t nsOf(Zek_Element element) {
    return Zek_ElementTable[element].ns;
}
// Returns the packed entry by value; the Zek_Schema accessors take such an entry, while the
// Zek_FindSchema functions take a row index.
Zek_SchemaEntry row(uint32_t index) {
    return Zek_SchemaTable[index];
}

// The schema row reached from Body through the named elements; the first names a method element.
uint32_t rowAt(uint32_t ns, const std::vector<std::string>& path) {
    // The search starts at Body and moves down one level for each name. The same namespace serves
    // for the whole path, which works because members below a method element stay in the method's
    // namespace.
    uint32_t current = Zek_SchemaRow_Body;
    uint32_t childNs = ns;
    for (const auto& name : path) {
        Zek_Element element = Zek_LookupElement(childNs, name.c_str());
        EXPECT_NE(element, Zek_NoElement) << name;
        uint32_t next = 0;
        // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a
        // failed step next is still 0, so the walk goes on from the Envelope row and later
        // failures in the same path are only consequences of the first.
        EXPECT_NE(Zek_FindSchemaChild(element, current, &next), nullptr) << name << " under row " << current;
        current = next;
    }
    return current;
}

// Names come back in row order, which the tests treat as the order of members in a message. The
// range is half open, and a row without children gives an empty vector.
std::vector<std::string> childNames(uint32_t parent) {
    std::vector<std::string> names;
    uint32_t first = 0, end = 0;
    if (Zek_FindSchemaChildren(parent, &first, &end))
        for (uint32_t r = first; r < end; ++r)
            names.push_back(nameOf(Zek_SchemaElement(row(r))));
    return names;
}

bool hasChildren(uint32_t r) {
    uint32_t first = 0, end = 0;
    return Zek_FindSchemaChildren(r, &first, &end);
}

// Counts nested structs along the deepest branch, with the row itself as 1 and any other type as
// 0. A struct holding only strings gives 1, and a struct holding that struct gives 2. The
// recursion ends because children lie at higher row numbers than their parent.
int structDepth(uint32_t r) {
    if (Zek_SchemaType(row(r)) != Zek_Type_Struct)
        return 0;
    int deepest = 0;
    uint32_t first = 0, end = 0;
    if (Zek_FindSchemaChildren(r, &first, &end))
        for (uint32_t c = first; c < end; ++c)
            deepest = std::max(deepest, structDepth(c));
    return 1 + deepest;
}

// Taken from one known pair of elements instead of being written as a number, so that the twin
// test can compare it with 290 and then apply it to the other rows.
const uint32_t kTwinOffset =
    Zek_LookupElement(Zek_Ns_DSLRouterAlt, "GetDSLSettings") - Zek_LookupElement(Zek_Ns_DSLRouter, "GetDSLSettings");

} // namespace

TEST(ZekElementTable, HoldsTheNineNamespacesInTheirSizes) {
    // The expected sizes add up to this total: 5 + 81 + 83 + 126 + 81 + 83 + 126 + 262 + 4 = 851.
    // The run 81, 83, 126 occurs twice because three namespaces have an alternate with the same
    // names.
    ASSERT_EQ(Zek_ElementCount, 851u);
    const uint32_t expected[Zek_NamespaceCount] = {5, 81, 83, 126, 81, 83, 126, 262, 4};
    uint32_t counts[Zek_NamespaceCount] = {};
    for (uint32_t i = 0; i < Zek_ElementCount; ++i)
        ++counts[Zek_ElementTable[i].ns];
    for (uint32_t ns = 0; ns < Zek_NamespaceCount; ++ns)
        EXPECT_EQ(counts[ns], expected[ns]) << "namespace " << ns;
}

TEST(ZekElementTable, IsSortedByNamespaceThenByNameBytes) {
    for (uint32_t i = 1; i < Zek_ElementCount; ++i) {
        const auto& a = Zek_ElementTable[i - 1];
        const auto& b = Zek_ElementTable[i];
        // The comparison is strict, so two equal names in one namespace fail as well as two in the
        // wrong order. The same name may recur in different namespaces.
        bool ordered = a.ns < b.ns || (a.ns == b.ns && std::strcmp(a.name, b.name) < 0);
        EXPECT_TRUE(ordered) << "rows " << i - 1 << " and " << i << ": " << a.name << ", " << b.name;
    }
}

TEST(ZekElementTable, FixedRowsAtBothEnds) {
    const std::pair<Zek_Element, const char*> rows[] = {{0, ""},           {1, "detail"},      {2, "faultactor"},
                                                        {3, "faultcode"},  {4, "faultstring"}, {847, "Body"},
                                                        {848, "Envelope"}, {849, "Fault"},     {850, "Header"}};
    for (const auto& [id, name] : rows) {
        // The first five ids have no namespace and the last four belong to Soap, so an element
        // added anywhere between them shifts the ids from 847 on.
        SCOPED_TRACE(name);
        EXPECT_EQ(nameOf(id), name);
        EXPECT_EQ(nsOf(id), id < 5 ? Zek_Ns_None : Zek_Ns_Soap);
    }
    EXPECT_EQ(Zek_El_Soap_Fault, 849);
    EXPECT_EQ(Zek_El_None_faultstring, 4);
}

TEST(ZekElementTable, AlternateTwinsLieAFixedDistanceAbove) {
    // The offset is the combined size of the three primary namespaces, 81 + 83 + 126 = 290. Ids 5
    // to 294 are the primaries and 295 to 584 their alternates, so id 5 pairs with 295 and id 294
    // with 584.
    EXPECT_EQ(kTwinOffset, 290u);
    for (uint32_t id = 0; id < Zek_ElementCount; ++id) {
        uint32_t ns = Zek_ElementTable[id].ns;
        if (ns < Zek_Ns_DSLRouter || ns > Zek_Ns_HotSpot)
            continue;
        // An assertion that stops the test, since the next two lines index the table with this id.
        ASSERT_LT(id + kTwinOffset, Zek_ElementCount);
        EXPECT_EQ(nsOf(id + kTwinOffset), ns + 3) << nameOf(id);
        EXPECT_EQ(nameOf(id + kTwinOffset), nameOf(id));
    }
}

TEST(ZekElementTable, LookupFollowsTheSortingRule) {
    // Every row is found by its own name, so the ids the tables use are those of the sorted order.
    for (uint32_t id = 1; id < Zek_ElementCount; ++id) {
        const auto& info = Zek_ElementTable[id];
        ASSERT_EQ(Zek_LookupElement(info.ns, info.name), static_cast<Zek_Element>(id)) << info.name;
        // The form with a length must agree with the NUL-terminated one when it is given the full
        // length of the name.
        ASSERT_EQ(Zek_LookupElementN(info.ns, info.name, std::strlen(info.name)), static_cast<Zek_Element>(id));
    }
    Zek_Element dsl = Zek_LookupElement(Zek_Ns_DSLRouter, "GetDSLSettings");
    EXPECT_EQ(Zek_LookupElement(Zek_Ns_DSLRouterAlt, "GetDSLSettings"), dsl + 290);
    EXPECT_EQ(Zek_El_HNAP1_GetDeviceSettings, Zek_LookupElement(Zek_Ns_HNAP1, "GetDeviceSettings"));
}

TEST(ZekElementTable, LookupMisses) {
    struct Case {
        uint32_t ns;
        const char* name;
        size_t length; // SIZE_MAX: NUL-terminated form
        bool found;
    };
    // The length column picks the function under test. SIZE_MAX calls Zek_LookupElement, which
    // reads up to the NUL; other values call Zek_LookupElementN with exactly that many bytes. That
    // is how "Bodyguard" with length 4 finds Body while the whole word finds nothing.
    const Case cases[] = {
        {Zek_Ns_Soap, "Bod", 3, false}, // a prefix of "Body" is not "Body"
        {Zek_Ns_Soap, "Body", 4, true},
        {Zek_Ns_Soap, "Bodyguard", 4, true}, // only the given bytes count
        {Zek_Ns_Soap, "Bodyguard", SIZE_MAX, false},
        {Zek_Ns_Soap, "body", SIZE_MAX, false}, // case matters
        {Zek_Ns_None, "", SIZE_MAX, false},     // row 0 is never found
        {Zek_Ns_None, "", 0, false},
        {Zek_Ns_HNAP1, "Fault", SIZE_MAX, false}, // names belong to their namespace
        {Zek_Ns_HotSpot, "MACAddress", SIZE_MAX, true},
        {Zek_Ns_HNAP1, "MACAddress", SIZE_MAX, false},
        {Zek_Ns_HNAP1, "MacAddress", SIZE_MAX, true},
        {Zek_Ns_HNAP1, "string", SIZE_MAX, true},
        {Zek_Ns_Soap + 1, "Body", SIZE_MAX, false},
        {Zek_Ns_HNAP1, "Stat\0s", 6, false}, // a NUL inside the given bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in namespace " + std::to_string(c.ns));
        Zek_Element id =
            c.length == SIZE_MAX ? Zek_LookupElement(c.ns, c.name) : Zek_LookupElementN(c.ns, c.name, c.length);
        EXPECT_EQ(id != Zek_NoElement, c.found);
    }
    // A null name is a miss, not an error. It stands outside the case list because the trace text
    // there builds a std::string from the name.
    EXPECT_EQ(Zek_LookupElement(Zek_Ns_Soap, nullptr), Zek_NoElement);
}

TEST(ZekSchemaTable, CountsByCardinality) {
    ASSERT_EQ(Zek_SchemaRowCount, 1369u);
    int requiredSingle = 0, optionalSingle = 0, optionalRepeated = 0, requiredRepeated = 0;
    for (uint32_t r = 0; r < Zek_SchemaRowCount; ++r) {
        bool optional = Zek_SchemaIsOptional(row(r)), unbounded = Zek_SchemaIsUnbounded(row(r));
        // Picks one of the four counters by reference, so that a single increment serves all
        // combinations. The totals 1260 + 16 + 93 + 0 come to 1369, the number of rows; a repeated
        // member is thus also an optional one throughout the table.
        int& count = optional ? (unbounded ? optionalRepeated : optionalSingle)
                              : (unbounded ? requiredRepeated : requiredSingle);
        ++count;
        // An entry uses only its lower 30 bits for element, type, parent and flags; the top two
        // must stay clear.
        EXPECT_EQ(row(r) >> 30, 0u);
        EXPECT_NE(Zek_SchemaType(row(r)), Zek_Type_Blank) << "row " << r;
    }
    EXPECT_EQ(requiredSingle, 1260);
    EXPECT_EQ(optionalSingle, 16);
    EXPECT_EQ(optionalRepeated, 93);
    EXPECT_EQ(requiredRepeated, 0);
}

// Parents that never decrease from row to row put the children of one parent side by side. That is
// what allows Zek_FindSchemaChildren to describe them with just a first and an end row.
TEST(ZekSchemaTable, IsATreeListedBreadthFirst) {
    std::set<std::pair<uint32_t, Zek_Element>> places;
    uint32_t lastParent = 0;
    for (uint32_t r = 0; r < Zek_SchemaRowCount; ++r) {
        uint32_t parent = Zek_SchemaParent(row(r));
        EXPECT_GE(parent, lastParent) << "row " << r;
        lastParent = parent;
        // Row 0 is the root and names itself as parent, so it is left out of the check that a
        // parent comes before its child. For the other rows that check rules out cycles.
        if (r > 0) {
            EXPECT_LT(parent, r);
            // Only structs and the frame have children.
            Zek_Type parentType = Zek_SchemaType(row(parent));
            EXPECT_TRUE(parentType == Zek_Type_Struct || parentType <= Zek_Type_Envelope) << "row " << r;
        }
        // The second member of the result is false when the pair was already present. A parent may
        // list an element once only, otherwise a search by element and parent would have two
        // answers.
        EXPECT_TRUE(places.insert({parent, Zek_SchemaElement(row(r))}).second) << "row " << r;

        // A child keeps its parent's namespace, except the method elements and the Fault's members.
        if (parent > Zek_SchemaRow_Fault) {
            EXPECT_EQ(nsOf(Zek_SchemaElement(row(r))), nsOf(Zek_SchemaElement(row(parent)))) << "row " << r;
        }
    }
}

TEST(ZekSchemaTable, FrameAndFault) {
    EXPECT_EQ(Zek_SchemaElement(row(0)), Zek_El_Soap_Envelope);
    EXPECT_EQ(Zek_SchemaElement(row(1)), Zek_El_Soap_Header);
    EXPECT_EQ(Zek_SchemaElement(row(2)), Zek_El_Soap_Body);
    EXPECT_EQ(Zek_SchemaType(row(0)), Zek_Type_Envelope);
    EXPECT_EQ(Zek_SchemaType(row(1)), Zek_Type_Envelope);
    EXPECT_EQ(Zek_SchemaType(row(2)), Zek_Type_Body);
    for (uint32_t r = 0; r < 3; ++r)
        EXPECT_EQ(Zek_SchemaParent(row(r)), 0u);

    // 99 is a value the search cannot leave by accident, so the 0 expected below must have been
    // written by the call. Since the root is its own parent, Envelope is found with the same
    // lookup as other elements, under parent 0.
    uint32_t found = 99;
    ASSERT_NE(Zek_FindSchemaChild(Zek_El_Soap_Envelope, 0, &found), nullptr);
    EXPECT_EQ(found, 0u);

    EXPECT_EQ(Zek_SchemaElement(row(3)), Zek_El_Soap_Fault);
    EXPECT_EQ(Zek_SchemaType(row(3)), Zek_Type_Struct);
    uint32_t first = 0, end = 0;
    ASSERT_TRUE(Zek_FindSchemaChildren(3, &first, &end));
    EXPECT_EQ(end - first, 4u);
    // The second value tells whether the member is optional: a fault must carry its code and
    // string, but may omit actor and detail. Their order in the schema differs from their id
    // order, which is alphabetical.
    const std::pair<const char*, bool> members[] = {
        {"faultcode", false}, {"faultstring", false}, {"faultactor", true}, {"detail", true}};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(members[i].first);
        EXPECT_EQ(nameOf(Zek_SchemaElement(row(first + i))), members[i].first);
        EXPECT_EQ(nsOf(Zek_SchemaElement(row(first + i))), Zek_Ns_None);
        EXPECT_EQ(Zek_SchemaType(row(first + i)), Zek_Type_String);
        EXPECT_EQ(Zek_SchemaIsOptional(row(first + i)), members[i].second);
    }
    // Header takes no children: unknown ones are skipped by the parser, not listed here.
    EXPECT_FALSE(hasChildren(1));
}

TEST(ZekSchemaTable, BodyListsEveryMethodInGroupOrderWithTwins) {
    uint32_t first = 0, end = 0;
    ASSERT_TRUE(Zek_FindSchemaChildren(Zek_SchemaRow_Body, &first, &end));
    // Body's own row is a child of the Envelope row; its block begins with the Fault.
    EXPECT_EQ(first, 3u);
    // Rows 3 to 287 make 285 children: the Fault, four rows for each of the 50 methods that have a
    // twin (200), and two for each of the 42 HNAP1 methods (84).
    EXPECT_EQ(end, 288u);

    // Rebuilds the expected block from the method table, so that the schema and the method list
    // are checked against each other. The method table holds primary namespaces only; twins are
    // added by adding 3 to the namespace.
    std::vector<std::pair<uint32_t, std::string>> expected;
    for (uint32_t ns : {Zek_Ns_DSLRouter, Zek_Ns_Vadrel, Zek_Ns_HotSpot, Zek_Ns_HNAP1}) {
        std::vector<std::string> methods;
        for (const auto& m : Zek_MethodTable)
            if (m.ns == ns)
                methods.push_back(m.name);
        // Sorting is needed because the method table has its own order. Method names are sorted
        // before "Response" is appended, so X and XResponse stay together even where a method
        // called XEx would fall between them in a plain sort of element names.
        std::sort(methods.begin(), methods.end()); // byte order for ASCII
        for (const auto& m : methods)
            for (const std::string& element : {m, m + "Response"}) {
                // Request, request twin, response, response twin is the order for one method.
                // GetDSLSettings therefore fills rows 4 to 7, with its twin request in row 5.
                expected.push_back({ns, element});
                if (ns != Zek_Ns_HNAP1)
                    expected.push_back({ns + 3, element});
            }
    }
    // The 1 taken off is the Fault row, which no method accounts for. Stopping here on a mismatch
    // keeps the loop below from reading past the block.
    ASSERT_EQ(expected.size(), end - first - 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        Zek_Element element = Zek_SchemaElement(row(first + 1 + static_cast<uint32_t>(i)));
        EXPECT_EQ(nsOf(element), expected[i].first) << "row " << first + 1 + i;
        EXPECT_EQ(nameOf(element), expected[i].second) << "row " << first + 1 + i;
    }
    EXPECT_EQ(nameOf(Zek_SchemaElement(row(4))), "GetDSLSettings");
    EXPECT_EQ(Zek_SchemaElement(row(5)), Zek_SchemaElement(row(4)) + 290);
}

TEST(ZekSchemaTable, EmptyStructsAreTheArgumentlessRequests) {
    int empty = 0;
    for (uint32_t r = 0; r < Zek_SchemaRowCount; ++r) {
        if (Zek_SchemaType(row(r)) != Zek_Type_Struct || hasChildren(r))
            continue;
        ++empty;
        EXPECT_EQ(Zek_SchemaParent(row(r)), Zek_SchemaRow_Body) << "row " << r;
    }
    // 48 methods take no request, namely the 44 with only a response and the 4 with neither. The
    // remaining 27 of the 75 are alternate twins of such requests.
    EXPECT_EQ(empty, 75);
    EXPECT_FALSE(hasChildren(4)); // GetDSLSettings takes no arguments
}

TEST(ZekSchemaTable, TwinsRepeatTheWholeSubtree) {
    for (const auto& m : Zek_MethodTable) {
        if (m.ns == Zek_Ns_HNAP1)
            continue;
        for (Zek_Element element : {m.request, m.response}) {
            uint32_t primary = 0, twin = 0;
            ASSERT_NE(Zek_FindSchemaChild(element, Zek_SchemaRow_Body, &primary), nullptr) << m.name;
            ASSERT_NE(Zek_FindSchemaChild(element + 290, Zek_SchemaRow_Body, &twin), nullptr) << m.name;
            // The twin sits directly behind its primary, so either row can be derived from the
            // other by one step. The line after it compares the direct member names, including
            // their order.
            EXPECT_EQ(twin, primary + 1);
            EXPECT_EQ(childNames(primary), childNames(twin)) << m.name;
        }
    }
}

TEST(ZekSchemaTable, MessagesKeepTheirMemberOrderAndFlags) {
    struct Case {
        uint32_t ns;
        std::vector<std::string> path;
        std::vector<std::string> members;
    };
    // Member order differs between messages that carry the same data, so one list cannot be reused
    // for another. In SetWanSettings, MTU follows MacAddress; in GetWanSettingsResponse it comes
    // straight after MaxIdleTime.
    const Case cases[] = {
        {Zek_Ns_HNAP1,
         {"SetWanSettings"},
         {"Type", "Username", "Password", "MaxIdleTime", "ServiceName", "AutoReconnect", "IPAddress", "SubnetMask",
          "Gateway", "DNS", "MacAddress", "MTU", "KeepAlive"}},
        {Zek_Ns_HNAP1,
         {"GetWanSettingsResponse"},
         {"GetWanSettingsResult", "Type", "Username", "Password", "MaxIdleTime", "MTU", "ServiceName", "AutoReconnect",
          "IPAddress", "SubnetMask", "Gateway", "DNS", "MacAddress", "KeepAlive"}},
        {Zek_Ns_HNAP1, {"SetWanSettings", "DNS"}, {"Primary", "Secondary", "Tertiary"}},
        {Zek_Ns_HNAP1,
         {"GetDidezezedDevicesResponse", "DidezezedClients", "DidezezedClient"},
         {"DidezezTime", "MacAddress", "DeviceName", "PortName", "Wireless", "Active"}},
        {Zek_Ns_HNAP1,
         {"SetWLanRadioEx", "WLanRadioInfoList", "WLanRadioInfo", "SecurityInfo"},
         {"RadioID", "Enabled", "Type", "Encryption", "Key", "KeyRenewal", "RadiusIP1", "RadiusPort1", "RadiusSecret1",
          "RadiusIP2", "RadiusPort2", "RadiusSecret2"}},
        {Zek_Ns_HNAP1,
         {"GetWLanRadiosResponse", "RadioInfos", "RadioInfo", "SupportedSecurity", "SecurityInfo"},
         {"SecurityType", "Encryptions"}},
        {Zek_Ns_HotSpot, {"SetGuestNetwork"}, {"Enabled", "SSID", "Password", "MaxGuestsAllowed"}},
        {Zek_Ns_HotSpot, {"UpdateFirmwareNow"}, {"UpdatePolicy", "UpdateServerURL"}},
        {Zek_Ns_Vadrel,
         {"GetPolicySettings2Response", "AccessPolicy2List", "AccessPolicy2"},
         {"AccessPolicyNumber", "PolicyName", "Status", "AppliedDeviceList", "AccessSchedule", "BlockedURL",
          "AllowedURL", "BlockedKeyword", "BlockedCategory"}},
        {Zek_Ns_DSLRouterAlt, {"SetWANSettings", "DNSSettings"}, {"Primary", "Secondary", "Tertiary"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.back());
        EXPECT_EQ(childNames(rowAt(c.ns, c.path)), c.members);
    }

    // The flags describe how often a member may occur: neither means exactly once, optional alone
    // means at most once, and both together mean any number including none. Lists use the last
    // form on their inner element, as SOAPActions does with string, while the surrounding list
    // element is itself required.
    struct Flags {
        uint32_t ns;
        std::vector<std::string> path;
        Zek_Type type;
        bool optional, unbounded;
    };
    const Flags flags[] = {
        {Zek_Ns_HNAP1, {"SetWanSettings", "KeepAlive"}, Zek_Type_Int, true, false},
        {Zek_Ns_HNAP1, {"SetWanSettings", "MTU"}, Zek_Type_Int, false, false},
        {Zek_Ns_HNAP1, {"SetWanSettings", "Type"}, Zek_Type_HNAP1_WANType, false, false},
        {Zek_Ns_HNAP1, {"GetDeviceSettingsResponse", "Type"}, Zek_Type_HNAP1_DeviceType, false, false},
        {Zek_Ns_HNAP1, {"GetDeviceSettingsResponse", "SOAPActions"}, Zek_Type_Struct, false, false},
        {Zek_Ns_HNAP1, {"GetDeviceSettingsResponse", "SOAPActions", "string"}, Zek_Type_String, true, true},
        {Zek_Ns_HNAP1, {"GetWanInfoResponse", "SupportedTypes", "string"}, Zek_Type_HNAP1_WANType, true, true},
        {Zek_Ns_HNAP1, {"GetWanInfoResponse", "GetWanInfoResult"}, Zek_Type_Result, false, false},
        {Zek_Ns_HNAP1, {"GetNetworkStatsResponse", "Stats", "NetworkStats", "BytesSent"}, Zek_Type_Long, false, false},
        {Zek_Ns_HNAP1, {"FirmwareUpload", "Base64Image"}, Zek_Type_Blob, false, false},
        {Zek_Ns_HNAP1, {"GetFirmwareSettingsResponse", "FirmwareDate"}, Zek_Type_DateTime, false, false},
        {Zek_Ns_DSLRouter, {"GetWanInfoResponse", "SupportedTypes", "string"}, Zek_Type_DSLRouter_WANType, true, true},
        {Zek_Ns_HotSpot, {"UpdateFirmwareNow", "UpdateServerURL"}, Zek_Type_String, true, false},
        {Zek_Ns_HotSpotAlt,
         {"GetUSBCapabilityResponse", "USBPortCapabilityList", "USBPortCapability", "SupportedModeList", "string"},
         Zek_Type_HotSpot_USBPortMode,
         true,
         true},
        {Zek_Ns_Vadrel,
         {"SetPolicySettingsResponse", "AccessPolicyResultList", "AccessPolicyResult", "Result"},
         Zek_Type_Vadrel_PolicyResult,
         false,
         false},
        {Zek_Ns_Vadrel,
         {"GetPolicySettingsResponse", "AccessPolicyList", "AccessPolicy", "BlockedCategory", "int"},
         Zek_Type_Int,
         true,
         true},
    };
    for (const auto& f : flags) {
        SCOPED_TRACE(f.path.back() + " under " + f.path.front());
        Zek_SchemaEntry entry = row(rowAt(f.ns, f.path));
        EXPECT_EQ(Zek_SchemaType(entry), f.type);
        EXPECT_EQ(Zek_SchemaIsOptional(entry), f.optional);
        EXPECT_EQ(Zek_SchemaIsUnbounded(entry), f.unbounded);
    }
}

TEST(ZekSchemaTable, NestingStaysWithinTheParserBound) {
    int deepest = 0;
    uint32_t first = 0, end = 0;
    ASSERT_TRUE(Zek_FindSchemaChildren(Zek_SchemaRow_Body, &first, &end));
    for (uint32_t r = first; r < end; ++r)
        deepest = std::max(deepest, structDepth(r));
    // GetWLanRadiosResponse > RadioInfos > RadioInfo > WideChannels > WideChannel > SecondaryChannels.
    EXPECT_EQ(deepest, 6);
    // The depth of 6 above records the present table and changes if deeper messages are added; 10
    // is the limit that such a change must still respect.
    EXPECT_LE(deepest, 10);
    EXPECT_EQ(structDepth(rowAt(Zek_Ns_HNAP1, {"GetWLanRadiosResponse"})), 6);
}

TEST(ZekSchemaTable, ChildLookupMisses) {
    // These misses also show that the output pointer may be null when nothing is found. Body
    // exists but not under row 3, and a parent index equal to the row count is refused.
    EXPECT_EQ(Zek_FindSchemaChild(Zek_El_Soap_Body, 3, nullptr), nullptr);
    EXPECT_EQ(Zek_FindSchemaChild(Zek_El_HNAP1_Reboot, 0, nullptr), nullptr); // methods sit under Body only
    EXPECT_EQ(Zek_FindSchemaChild(Zek_El_Soap_Envelope, Zek_SchemaRowCount, nullptr), nullptr);
    // Both start at 7 to show that a failed call leaves the outputs alone. Callers such as
    // childNames must therefore test the result before using the range.
    uint32_t first = 7, end = 7;
    EXPECT_FALSE(Zek_FindSchemaChildren(Zek_SchemaRowCount - 1, &first, &end));
    EXPECT_EQ(first, 7u);
    EXPECT_FALSE(Zek_FindSchemaChildren(Zek_SchemaRowCount + 5, &first, &end));
}

TEST(ZekMethodTable, NinetyTwoMethodsInFourGroups) {
    int perNs[Zek_NamespaceCount] = {};
    int responseOnly = 0, requestOnly = 0, both = 0, neither = 0;
    for (const auto& m : Zek_MethodTable) {
        SCOPED_TRACE(m.name);
        // Tallies the method by namespace, then by which of its two messages carry data. The four
        // totals below, 44 + 37 + 7 + 4, equal the 92 of the namespace counts, so alternate
        // namespaces have no methods of their own here.
        ++perNs[m.ns];
        (m.takesRequest ? (m.takesResponse ? both : requestOnly) : (m.takesResponse ? responseOnly : neither))++;
        EXPECT_EQ(Zek_LookupElement(m.ns, m.name), m.request);
        EXPECT_EQ(nameOf(m.response), std::string(m.name) + "Response");
        EXPECT_EQ(nameOf(m.result), std::string(m.name) + "Result");
        uint32_t requestRow = 0;
        ASSERT_NE(Zek_FindSchemaChild(m.request, Zek_SchemaRow_Body, &requestRow), nullptr);
        // takesRequest has to agree with the schema: it is true exactly when the request element
        // has members.
        EXPECT_EQ(hasChildren(requestRow), m.takesRequest);
        uint32_t responseRow = 0;
        ASSERT_NE(Zek_FindSchemaChild(m.response, Zek_SchemaRow_Body, &responseRow), nullptr);
        auto members = childNames(responseRow);
        ASSERT_FALSE(members.empty());
        EXPECT_EQ(members.front(), nameOf(m.result));
        // The result code is the first member of the response and does not count as data, so
        // takesResponse is true only from the second member on.
        EXPECT_EQ(members.size() > 1, m.takesResponse);
    }
    EXPECT_EQ(perNs[Zek_Ns_DSLRouter], 13);
    EXPECT_EQ(perNs[Zek_Ns_Vadrel], 12);
    EXPECT_EQ(perNs[Zek_Ns_HotSpot], 25);
    EXPECT_EQ(perNs[Zek_Ns_HNAP1], 42);
    EXPECT_EQ(responseOnly, 44);
    EXPECT_EQ(requestOnly, 37);
    EXPECT_EQ(both, 7);
    EXPECT_EQ(neither, 4);
    // The device's operation order, not byte order.
    EXPECT_STREQ(Zek_MethodTable[0].name, "GetDSLSettings");
    EXPECT_STREQ(Zek_MethodTable[Zek_MethodCount - 1].name, "SetWanSettingsEx");
}

TEST(ZekEnumNames, ListsStartWithNoNameAtZero) {
    int enumerations = 0;
    for (uint32_t type = 0; type < Zek_TypeCount; ++type) {
        const auto& list = Zek_EnumNameTable[type];
        // Enumeration types occupy one unbroken run of type ids, 28 in all. A new enumeration must
        // go inside that run, and types outside it must keep an empty list.
        bool isEnumeration = type >= Zek_Type_Result && type <= Zek_Type_HNAP1_SecurityType;
        EXPECT_EQ(list.count > 0, isEnumeration) << "type " << type;
        if (list.count > 0) {
            ++enumerations;
            EXPECT_EQ(list.names[0], nullptr);
        }
    }
    EXPECT_EQ(enumerations, 28);
    const auto& result = Zek_EnumNameTable[Zek_Type_Result];
    // The count includes the nameless entry 0, so 55 entries mean 54 named results and the last
    // valid index is 54.
    ASSERT_EQ(result.count, 55u);
    EXPECT_STREQ(result.names[2], "REBOOT");
    EXPECT_STREQ(result.names[54], "ERROR_USERNAME_NOT_SUPPORTED");
    EXPECT_STREQ(Zek_EnumNameTable[Zek_Type_HNAP1_WiFiEncryption].names[6], "");
    EXPECT_STREQ(Zek_EnumNameTable[Zek_Type_HNAP1_PortName].names[2], "WLAN 802.11a");
    EXPECT_EQ(Zek_EnumNameTable[Zek_Type_HNAP1_WANType].count, 19u);
}
