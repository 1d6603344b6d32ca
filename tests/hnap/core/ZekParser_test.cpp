/*
 * Feeds SOAP documents to the parser whole, in pieces or through a read callback, and checks the
 * returned code, the tree grown below the caller's root and the lines logged. Many tests go
 * through parse(), which begins, feeds, ends the document with a null feed, closes the context and
 * turns the tree into text, so that two parses compare as strings. Documents are built in memory
 * around a common SOAP envelope or loaded from sample files. Tests that need the root or the
 * context itself make the same calls by hand and must clear the root afterwards.
 */
#include "hnap/core/ZekParser.h"

#include "hnap/KitLogCapture.h"
#include "hnap/StringWriter.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekSerializer.h"
#include "hnap/core/ZekValueTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hnaptest::appendTo;

// One line per member: depth, element name, type and value text, so two trees compare as strings.
void dump(const Zek_Struct* node, int depth, std::string& out) {
    // Works in list order, so the text reflects document order as well as content. Two trees with
    // the same members in another order give different strings.
    for (const Zek_Member* m = node->head; m; m = m->next) {
        out += std::string(depth * 2, ' ') + Zek_ElementTable[m->element].name + ":" + std::to_string(m->type);
        if (m->type == Zek_Type_Struct) {
            out += "\n";
            // A struct member is a node in its own right, so the cast gives access to its
            // children, which are printed two spaces further in.
            dump(static_cast<const Zek_Struct*>(m), depth + 1, out);
            continue;
        }
        out += "=";
        // A type without an entry or without a serializer prints nothing behind the equals sign.
        // The others append their value as it would stand in a message, so text characters such as
        // & appear escaped.
        if (const Zek_TypeInfo* info = Zek_LookupType(m->type); info && info->Serialize)
            info->Serialize(&out, appendTo, false, m);
        out += "\n";
    }
}

// The code starts at -1, so a result that was never filled in does not look like a successful
// parse, whose code is 0.
struct Parsed {
    int code = -1;
    Zek_Element root = 0;
    std::string tree;
};

// Parses the document fed in the given pieces (their lengths; the rest goes last), then ends it.
Parsed parse(const std::string& document, const std::vector<size_t>& cuts = {}) {
    // The cuts are positions in the document, not lengths. For 30 bytes the cuts {10, 20} give
    // three feeds of 10. The positions should ascend and must not lie beyond the end, since they
    // are not clamped before the bytes are read.
    Zek_Struct root;
    Zek_Struct_Init(&root);
    Zek_ParseContext context;
    Parsed result;
    result.code = Zek_ParseBegin(nullptr, &context, &root);
    size_t at = 0;
    for (size_t cut : cuts) {
        // A cut at 0 or one that repeats the last position is skipped, so no empty piece is fed.
        // After a failure nothing more is fed either, which keeps the first code as the result.
        if (result.code == 0 && cut > at)
            result.code = Zek_ParseFeed(&context, document.data() + at, cut - at);
        at = std::max(at, cut);
    }
    if (result.code == 0 && at < document.size())
        result.code = Zek_ParseFeed(&context, document.data() + at, document.size() - at);
    if (result.code == 0)
        result.code = Zek_ParseFeed(&context, nullptr, 0);
    // Runs after a failed parse too, so the context is closed on each path. The tree belongs to
    // the root and not to the context, so it can still be read below.
    Zek_ParseEnd(&context);
    result.root = root.element;
    // The tree is written out for failed parses as well and holds what was made before the
    // failure. It has to happen before the clear, which releases the members.
    dump(&root, 0, result.tree);
    Zek_Struct_Clear(&root);
    return result;
}

std::string sample(const char* name) {
    // Binary mode keeps the bytes as they are on disk, so cut positions and sizes mean the same on
    // each platform.
    std::ifstream in(std::string(RS_SOURCE_DIR) + "/fuzz/corpus/" + name + ".xml", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    // A missing file would otherwise give an empty document, and the failures that follow would
    // point at the parser instead of the path.
    EXPECT_FALSE(all.str().empty()) << name;
    return all.str();
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n<soap:Body>\n";
const std::string kTail = "</soap:Body>\n</soap:Envelope>\n";
const std::string kCore = " xmlns=\"http://kelmarstrand.lan/HNAP1/\"";

// The result element goes in first, so in a successful parse the tree begins with
// GetWanSettingsResult and the given members follow it.
std::string wanResponse(const std::string& members) {
    return kHead + "<GetWanSettingsResponse" + kCore + ">\n<GetWanSettingsResult>OK</GetWanSettingsResult>\n" +
           members + "</GetWanSettingsResponse>\n" + kTail;
}

// A GetDeviceSettings response whose SOAPActions list holds the given number of items.
std::string responseWithElements(size_t items) {
    // Five elements are open or done before the items are counted: Envelope, Body, the response,
    // its result and SOAPActions. With 1019 items the document therefore has 1024 elements, with
    // 1020 it has 1025.
    std::string body = kHead + "<GetDeviceSettingsResponse" + kCore +
                       "><GetDeviceSettingsResult>OK</GetDeviceSettingsResult><SOAPActions>";
    for (size_t i = 0; i < items; ++i)
        body += "<string>a</string>";
    return body + "</SOAPActions></GetDeviceSettingsResponse>" + kTail;
}

class ZekParser : public KitLogCapture {
protected:
    void TearDown() override {
        // The switch is process-wide. Left on, together with the parsing direction, it would make
        // a later test read an alternate-domain answer as its primary twin.
        Zek_SetAlternateNamespaceDomain(false);
        KitLogCapture::TearDown();
    }
};

const char* const kSamples[] = {"GetDeviceSettings", "GetWanSettings", "GetWLanRadios", "Fault", "HeaderAndReboot"};

} // namespace

TEST_F(ZekParser, TypicalResponsesParseIntoValidTrees) {
    struct Case {
        const char* name;
        Zek_Element root;
    };
    const Case cases[] = {
        {"GetDeviceSettings", Zek_El_HNAP1_GetDeviceSettingsResponse},
        {"GetWanSettings", Zek_El_HNAP1_GetWanSettingsResponse},
        {"GetWLanRadios", Zek_El_HNAP1_GetWLanRadiosResponse},
        {"Fault", Zek_El_Soap_Fault},
        {"HeaderAndReboot", Zek_El_HNAP1_SetDeviceSettingsResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zek_Struct root;
        Zek_Struct_Init(&root);
        Zek_ParseContext context;
        std::string document = sample(c.name);
        ASSERT_EQ(Zek_ParseBegin(nullptr, &context, &root), Zek_ParseOK);
        // The whole document is accepted here, but the parse is complete only after the null feed
        // on the next line has confirmed that nothing is missing.
        EXPECT_EQ(Zek_ParseFeed(&context, document.data(), document.size()), Zek_ParseOK);
        EXPECT_EQ(Zek_ParseFeed(&context, nullptr, 0), Zek_ParseOK);
        Zek_ParseEnd(&context);
        // The caller's root stands for the response element itself: the parser writes the
        // element's id into it and hangs the members straight below, with no nodes for Envelope
        // and Body.
        EXPECT_EQ(root.element, c.root);
        EXPECT_TRUE(Zek_Validate(&root, c.root));
        Zek_Struct_Clear(&root);
    }
}

TEST_F(ZekParser, ValuesLandInTheTree) {
    Zek_Struct root;
    Zek_Struct_Init(&root);
    std::string document = sample("GetWanSettings");
    Zek_ParseContext context;
    ASSERT_EQ(Zek_ParseBegin(nullptr, &context, &root), 0);
    ASSERT_EQ(Zek_ParseFeed(&context, document.data(), document.size()), 0);
    ASSERT_EQ(Zek_ParseFeed(&context, nullptr, 0), 0);
    Zek_ParseEnd(&context);
    EXPECT_EQ(Zek_GetEx_Result(&root, Zek_El_HNAP1_GetWanSettingsResult, Zek_Result_ERROR), Zek_Result_OK);
    EXPECT_EQ(Zek_GetEx_Int(&root, Zek_El_HNAP1_MTU, 0), 1492);
    EXPECT_EQ(Zek_GetEx_HNAP1_WANType(&root, Zek_El_HNAP1_Type, 0), Zek_HNAP1_WANType_DHCPPPPoE);
    // The default is null, so getting an empty text shows that the empty element made a member. An
    // element that was absent would have given the default.
    EXPECT_STREQ(Zek_GetEx_String(&root, Zek_El_HNAP1_ServiceName, nullptr), "");
    const Zek_Struct* dns = Zek_GetMember_Struct(&root, Zek_El_HNAP1_DNS);
    ASSERT_NE(dns, nullptr);
    EXPECT_EQ(Zek_GetMember_IPAddress(dns, Zek_El_HNAP1_Secondary)->d, 54);
    const _Zek_IPAddress* tertiary = Zek_GetMember_IPAddress(dns, Zek_El_HNAP1_Tertiary);
    ASSERT_NE(tertiary, nullptr) << "an empty address element reads as 0.0.0.0";
    EXPECT_EQ(tertiary->a + tertiary->b + tertiary->c + tertiary->d, 0);
    EXPECT_EQ(Zek_GetMember_MACAddress(&root, Zek_El_HNAP1_MacAddress)->bytes[5], 0x5E);
    Zek_Struct_Clear(&root);
}

// Names of the tree's members in document order, nested ones indented by two spaces per level.
std::vector<std::string> memberNames(const std::string& tree) {
    // Takes the text before the first colon of each dumped line, which drops the type and the
    // value but keeps the indent. Colons inside a value, as in a MAC address, come later and do no
    // harm.
    std::vector<std::string> names;
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find(':')));
    return names;
}

// An element's place comes from the schema whatever came before it: members in the schema's order,
// out of it, repeated, a struct's member after the struct or after the row listed before that
// struct, and a sibling's name in another namespace.
TEST_F(ZekParser, AMembersPlaceDoesNotDependOnTheElementBeforeIt) {
    const std::string otherNamespace = " xmlns=\"http://tarvolk.lan/HNAPExt/DSLRouter/\"";
    struct Case {
        const char* name;
        std::string members;
        int code;
        std::vector<std::string> names; // when the parse succeeds
    };
    // The parser accepts members in any of these orders and repeats one without merging, so the
    // schema settles which parent a member may have and not its position or count. Primary and
    // Secondary belong to DNS, so they fail as soon as they stand beside it.
    const Case cases[] = {
        {"schema order",
         "<Type>Static</Type><Username>u</Username><MTU>1500</MTU>",
         Zek_ParseOK,
         {"GetWanSettingsResult", "Type", "Username", "MTU"}},
        {"reverse order",
         "<MTU>1500</MTU><Username>u</Username><Type>Static</Type>",
         Zek_ParseOK,
         {"GetWanSettingsResult", "MTU", "Username", "Type"}},
        {"a member twice", "<MTU>1500</MTU><MTU>1400</MTU>", Zek_ParseOK, {"GetWanSettingsResult", "MTU", "MTU"}},
        {"into a struct and out again",
         "<DNS><Primary>1.1.1.1</Primary><Secondary>2.2.2.2</Secondary></DNS><MacAddress>00:1A:2B:3C:4D:5E"
         "</MacAddress>",
         Zek_ParseOK,
         {"GetWanSettingsResult", "DNS", "  Primary", "  Secondary", "MacAddress"}},
        {"a struct's member after the struct",
         "<DNS><Primary>1.1.1.1</Primary></DNS><Secondary>2.2.2.2</Secondary>",
         Zek_ParseUnexpectedElement,
         {}},
        {"a struct's member after the row before the struct",
         "<Gateway>1.1.1.1</Gateway><Primary>1.1.1.1</Primary>",
         Zek_ParseUnexpectedElement,
         {}},
        {"a struct's member as the struct's sibling", "<Primary>1.1.1.1</Primary>", Zek_ParseUnexpectedElement, {}},
        {"the response's member inside a struct",
         "<DNS><Primary>1.1.1.1</Primary><MTU>1500</MTU></DNS>",
         Zek_ParseUnexpectedElement,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed = parse(wanResponse(c.members));
        EXPECT_EQ(parsed.code, c.code);
        if (c.code == Zek_ParseOK) {
            // The names are compared on success alone, since a failed parse leaves a partial tree
            // that these cases say nothing about.
            EXPECT_EQ(memberNames(parsed.tree), c.names);
        }
    }
    // A sibling's name in another namespace fares as it does with nothing before it.
    Parsed alone = parse(wanResponse("<Username" + otherNamespace + ">u</Username>"));
    // Only failure is demanded here, without naming the code. The two parses below must then give
    // the same code, which is what shows that the preceding element made no difference.
    EXPECT_NE(alone.code, Zek_ParseOK);
    Parsed afterSibling = parse(wanResponse("<Type>Static</Type><Username" + otherNamespace + ">u</Username>"));
    EXPECT_EQ(afterSibling.code, alone.code);
    Parsed afterItself = parse(wanResponse("<Username>u</Username><Username" + otherNamespace + ">u</Username>"));
    EXPECT_EQ(afterItself.code, alone.code);
}

// One case per sample, so the thousands of parses spread over ctest's workers.
class ZekParserSplit : public ZekParser, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZekParserSplit, EverySplitPointGivesTheSameTree) {
    TeskLogSetLevel(kTeskLogError); // thousands of parses: the trace would only cost time
    std::string document = sample(GetParam());
    // The parse in one piece is the reference. It must succeed first, otherwise equal failures
    // could pass for equal trees.
    Parsed whole = parse(document);
    ASSERT_EQ(whole.code, 0);
    // Both ends are included: a cut at 0 is skipped by parse() and a cut at the full size leaves
    // no rest, so each of them feeds the document whole. The cuts between fall inside tags, names
    // and values too.
    for (size_t cut = 0; cut <= document.size(); ++cut) {
        Parsed split = parse(document, {cut});
        ASSERT_EQ(split.code, 0) << "cut at " << cut;
        ASSERT_EQ(split.root, whole.root) << "cut at " << cut;
        ASSERT_EQ(split.tree, whole.tree) << "cut at " << cut;
    }
    // Cuts at 1 up to size - 1 give pieces of one byte: a document of 5 bytes gets the cuts 1, 2,
    // 3 and 4 and arrives in five pieces. No token longer than a byte ever arrives whole.
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < document.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(parse(document, everyByte).tree, whole.tree) << "one byte at a time";
}

// The sample's name becomes the last part of the test name, so a failure tells which document it
// was. Such names may hold only letters and digits, which a new sample has to respect.
INSTANTIATE_TEST_SUITE_P(Samples, ZekParserSplit, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(ZekParser, TextSplitAroundAnEntityReadsAsOneValue) {
    std::string document = wanResponse("<ServiceName>A&amp;B</ServiceName>\n");
    size_t entity = document.find("&amp;");
    // The cuts fall before the A, after "&a" and after the semicolon, so the value arrives as
    // "A&a", "mp;" and "B". The parser has to join the text it is given before it converts the
    // value.
    Parsed parsed = parse(document, {entity - 1, entity + 2, entity + 5});
    EXPECT_EQ(parsed.code, 0);
    // The value in the tree is A&B. The dump shows it escaped because the serializer writes it as
    // it would stand in a message.
    EXPECT_NE(parsed.tree.find("ServiceName:39=A&amp;B\n"), std::string::npos) << parsed.tree;
}

TEST_F(ZekParser, MalformedAnswersGiveTheirCodes) {
    struct Case {
        const char* what;
        std::string document;
        int code;
        const char* log;
    };
    // Text that is not well-formed XML gives one common message, while faults of structure and
    // value name the element. The truncated row is cut inside an element, so nothing is wrong with
    // it until the end is fed. A second response element is well-formed, yet it counts as
    // malformed too.
    const Case cases[] = {
        {"empty body", "", Zek_ParseMalformed, "[Error] Invalid XML\n"},
        {"not XML", "HTTP/1.1 200 OK", Zek_ParseMalformed, "[Error] Invalid XML\n"},
        {"truncated", wanResponse("<MTU>1492</MTU>\n").substr(0, 200), Zek_ParseMalformed, "[Error] Invalid XML\n"},
        {"mismatched tags", wanResponse("<MTU>1492</MTX>\n"), Zek_ParseMalformed, "[Error] Invalid XML\n"},
        {"unbound prefix", wanResponse("<x:MTU>1</x:MTU>\n"), Zek_ParseMalformed, "[Error] Invalid XML\n"},
        {"empty Body", kHead + kTail, Zek_ParseEmpty, "[Error] Received 0-length response\n"},
        {"only a Header", kHead.substr(0, kHead.find("<soap:Body>")) + "<soap:Header/></soap:Envelope>", Zek_ParseEmpty,
         "[Error] Received 0-length response\n"},
        {"unknown element in the response", wanResponse("<Bogus>1</Bogus>\n"), Zek_ParseUnknownElement,
         "[Error] Unknown element 'Bogus'\n"},
        {"unknown namespace in Body", kHead + "<GetWanSettingsResponse xmlns=\"urn:other\"/>" + kTail,
         Zek_ParseUnknownElement, "[Error] Unknown element 'GetWanSettingsResponse'\n"},
        {"known element one level too deep", wanResponse("<DNS><MTU>1</MTU></DNS>\n"), Zek_ParseUnexpectedElement,
         "[Error] Unexpected HNAP element 'MTU' as child of element 'DNS'\n"},
        {"value element directly in Body", kHead + "<MTU" + kCore + ">1</MTU>" + kTail, Zek_ParseUnexpectedElement,
         "[Error] Unexpected HNAP element 'MTU' as child of element 'Body'\n"},
        {"child inside a value", wanResponse("<MTU><MTU>1</MTU></MTU>\n"), Zek_ParseUnexpectedElement,
         "[Error] Unexpected HNAP element 'MTU' as child of element 'MTU'\n"},
        {"two response elements",
         kHead + "<GetWanSettingsResponse" + kCore + "/><GetWanSettingsResponse" + kCore + "/>" + kTail,
         Zek_ParseMalformed, "[Error] Encountered second root HNAP element 'GetWanSettingsResponse'\n"},
        {"integer with a trailing space", wanResponse("<MTU>12 </MTU>\n"), Zek_ParseBadValue,
         "[Error] Failed to deserialize value '12 ' from element 'MTU'\n"},
        {"bad address", wanResponse("<IPAddress>192.168.1.256</IPAddress>\n"), Zek_ParseBadValue,
         "[Error] Failed to deserialize value '192.168.1.256' from element 'IPAddress'\n"},
        {"fault detail with children",
         kHead + "<soap:Fault><faultcode>x</faultcode><faultstring>y</faultstring><detail><e/></detail></soap:Fault>" +
             kTail,
         Zek_ParseUnknownElement, "[Error] Unknown element 'e'\n"},
        {"1025 elements", responseWithElements(1020), Zek_ParseTooLarge, "1024"},
        {"value of 16384 bytes", wanResponse("<ServiceName>" + std::string(16384, 'x') + "</ServiceName>\n"),
         Zek_ParseTooLarge, "16384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what earlier cases logged, so a message found below must come from this case.
        // Several rows expect the same text and would otherwise pass on an older line.
        forget();
        EXPECT_EQ(parse(c.document).code, c.code);
        EXPECT_NE(written().find(c.log), std::string::npos) << written();
    }
}

TEST_F(ZekParser, BoundsAcceptWhatTheyAllow) {
    // 1019 items and the five elements around them make exactly 1024, the largest count that is
    // accepted. One more item is refused in the table of the test above.
    EXPECT_EQ(parse(responseWithElements(1019)).code, Zek_ParseOK) << "1024 elements";
    // 16383 bytes is the longest value that is accepted, and the case table above refuses 16384.
    Parsed longest = parse(wanResponse("<ServiceName>" + std::string(16383, 'x') + "</ServiceName>\n"));
    EXPECT_EQ(longest.code, Zek_ParseOK);
    // The bound holds for a value that arrives in many pieces too.
    std::string tooLong = wanResponse("<ServiceName>" + std::string(16384, 'y') + "</ServiceName>\n");
    std::vector<size_t> cuts;
    // The cuts at 1000, 2000 and so on keep each piece far below the bound, so only a count kept
    // across the pieces can notice that the value is too long.
    for (size_t cut = 0; cut < tooLong.size(); cut += 1000)
        cuts.push_back(cut);
    EXPECT_EQ(parse(tooLong, cuts).code, Zek_ParseTooLarge);
}

TEST_F(ZekParser, HeaderContentIsSkippedWithWarnings) {
    Parsed parsed = parse(sample("HeaderAndReboot"));
    EXPECT_EQ(parsed.code, 0);
    // Nothing from the Header reaches the tree: the one member comes from the response in the
    // Body.
    EXPECT_EQ(parsed.tree, "SetDeviceSettingsResult:6=REBOOT\n");
    std::string log = written();
    EXPECT_NE(log.find("[Warning] Allowing unknown element 'Session' as child of element 'Header'\n"),
              std::string::npos);
    // Known HNAP names inside skipped content are skipped alike.
    forget();
    std::string document = sample("HeaderAndReboot");
    document.insert(document.find("<Id>"), "<MTU xmlns=\"http://kelmarstrand.lan/HNAP1/\">1</MTU>");
    EXPECT_EQ(parse(document).code, 0);
    // The 13 is the length of "<soap:Header>", so this MTU becomes the first child of Header
    // itself. There a known name draws its own warning, worded differently from the one for an
    // unknown element.
    document.insert(document.find("<soap:Header>") + 13, "<MTU xmlns=\"http://kelmarstrand.lan/HNAP1/\">1</MTU>");
    forget();
    EXPECT_EQ(parse(document).code, 0);
    EXPECT_NE(written().find("[Warning] Allowing unexpected HNAP element 'MTU' as child of element 'Header'\n"),
              std::string::npos);
}

TEST_F(ZekParser, AttributesAreIgnored) {
    Parsed parsed = parse(wanResponse("<MTU a=\"1\" xmlns:q=\"urn:q\" q:b=\"2\">1400</MTU>\n"));
    EXPECT_EQ(parsed.code, 0);
    // The value is read as if the tag were bare. Neither the plain attribute nor the prefixed one
    // makes a member or a failure, and the extra namespace declaration does not change the
    // element's own namespace.
    EXPECT_NE(parsed.tree.find("MTU:37=1400\n"), std::string::npos);
}

TEST_F(ZekParser, AlternateDomainAnswersMapToTheirElements) {
    std::string document = sample("GetDSLSettingsAlternate");
    // With the switch off an answer in the alternate domain is still understood, but it maps to
    // the alternate set of element ids. Code that asks for the primary ids would find nothing in
    // that tree.
    Parsed asTwin = parse(document);
    EXPECT_EQ(asTwin.code, 0);
    EXPECT_EQ(asTwin.root, Zek_El_DSLRouterAlt_GetDSLSettingsResponse);

    Zek_SetAlternateNamespaceDomain(true);
    // The switch alone is not enough. The lookup turns alternate into primary only while the
    // direction is parsing; in the building direction it works the other way round.
    Zek_SetMessageDirection(Zek_MessageParsing);
    Parsed asPrimary = parse(document);
    EXPECT_EQ(asPrimary.code, 0);
    EXPECT_EQ(asPrimary.root, Zek_El_DSLRouter_GetDSLSettingsResponse);
    std::string primaryDocument = document;
    // Replaces the 11 characters of the alternate host, so the same answer now comes from the
    // primary domain. It has to give the same root although the switch is still on.
    primaryDocument.replace(primaryDocument.find("tarvolk.lan"), 11, "zorva.lan");
    EXPECT_EQ(parse(primaryDocument).root, Zek_El_DSLRouter_GetDSLSettingsResponse) << "both domains parse";
    EXPECT_EQ(asPrimary.tree.find("Password:39=dsl-s3cret") != std::string::npos, true);
}

TEST_F(ZekParser, TraceNeverCarriesASecret) {
    const char* secrets[] = {"pppoe-s3cret", "wireless-key-1", "radius-one", "radius-two", "12345670"};
    std::string wan = sample("GetWanSettings");
    std::string security = kHead + "<GetWLanRadioSecurityResponse" + kCore +
                           "><GetWLanRadioSecurityResult>OK</GetWLanRadioSecurityResult><Enabled>true</Enabled>"
                           "<Type>WPA2-PSK</Type><Encryption>AES</Encryption><Key>wireless-key-1</Key>"
                           "<KeyRenewal>3600</KeyRenewal><RadiusIP1>0.0.0.0</RadiusIP1><RadiusPort1>0</RadiusPort1>"
                           "<RadiusSecret1>radius-one</RadiusSecret1><RadiusIP2>0.0.0.0</RadiusIP2>"
                           "<RadiusPort2>0</RadiusPort2><RadiusSecret2>radius-two</RadiusSecret2>"
                           "</GetWLanRadioSecurityResponse>" +
                           kTail;
    std::string router = kHead + "<GetRouterSettingsResponse" + kCore +
                         "><GetRouterSettingsResult>OK</GetRouterSettingsResult><WPSPin>12345670</WPSPin>"
                         "</GetRouterSettingsResponse>" +
                         kTail;
    // The three documents are parsed one after the other into the same log, so the search below
    // covers the trace of them all.
    for (const std::string* document : {&wan, &security, &router})
        EXPECT_EQ(parse(*document).code, 0);
    std::string log = written();
    EXPECT_NE(log.find("[Verbose]     <GetWanSettingsResponse>\n"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("[Verbose]         <Password>\n"), std::string::npos);
    EXPECT_NE(log.find("[Verbose]           ********\n"), std::string::npos);
    // A value that is not secret does appear. Without this check the test would also pass if the
    // trace were off or left out all values.
    EXPECT_NE(log.find("[Verbose]           customer@isp.example\n"), std::string::npos);
    for (const char* secret : secrets) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
}

TEST_F(ZekParser, ResultWithoutANameStaysPrintable) {
    Zek_Struct root;
    Zek_Struct_Init(&root);
    std::string document = wanResponse("");
    // The lower-case text matches no result name. The element still makes a member, because a
    // result without a known name is not treated as a bad value.
    document.replace(document.find(">OK<"), 4, ">ok<");
    Zek_ParseContext context;
    ASSERT_EQ(Zek_ParseBegin(nullptr, &context, &root), 0);
    EXPECT_EQ(Zek_ParseFeed(&context, document.data(), document.size()), 0);
    EXPECT_EQ(Zek_ParseFeed(&context, nullptr, 0), 0);
    Zek_ParseEnd(&context);
    int32_t result = Zek_GetEx_Result(&root, Zek_El_HNAP1_GetWanSettingsResult, Zek_Result_ERROR);
    // The member exists and holds 0, so the getter returns that and not the default. Callers that
    // switch on the result must expect 0 besides the named values.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Zek_ResultName(result), nullptr);
    // The name lookup gives null for 0, which must not reach a %s in a log line. The log variant
    // puts a fixed text in its place.
    EXPECT_STREQ(Zek_ResultLogName(result), Zek_UnnamedResultText);
    Zek_Struct_Clear(&root);
}

TEST_F(ZekParser, RootKeepsWhatItHeldAndFailuresKeepWhatWasMade) {
    Zek_Struct root;
    Zek_Struct_Init(&root);
    Zek_Set_Int(&root, Zek_El_HNAP1_MTU, 7);
    std::string document = wanResponse("<MTU>1500</MTU>\n<MaxIdleTime>x</MaxIdleTime>\n");
    Zek_ParseContext context;
    ASSERT_EQ(Zek_ParseBegin(nullptr, &context, &root), 0);
    // The MTU is fine and already in the tree when MaxIdleTime fails, since x is not a number.
    EXPECT_EQ(Zek_ParseFeed(&context, document.data(), document.size()), Zek_ParseBadValue);
    // A context that has failed does not parse again: further pieces and even the end return the
    // first code, so a caller may check late without losing the cause.
    EXPECT_EQ(Zek_ParseFeed(&context, document.data(), 10), Zek_ParseBadValue) << "the first failure stays";
    EXPECT_EQ(Zek_ParseFeed(&context, nullptr, 0), Zek_ParseBadValue);
    Zek_ParseEnd(&context);
    std::string tree;
    dump(&root, 0, tree);
    // The parser appends, so the int set beforehand stays in front and the parsed MTU becomes a
    // second member. A lookup for MTU would still find the 7. The element that failed leaves no
    // member behind.
    EXPECT_EQ(tree, "MTU:37=7\nGetWanSettingsResult:6=OK\nMTU:37=1500\n");
    Zek_Struct_Clear(&root);
}

TEST_F(ZekParser, EntityExpansionCannotBlowUp) {
    std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE soap:Envelope [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n";
    const char* names = "abcdefghij";
    // Each of the nine entities b to j consists of ten references to the one before it, so &j;
    // stands for 10 to the power of 9 copies of the text of a, out of a document of a few hundred
    // bytes.
    for (int i = 1; i < 10; ++i) {
        bomb += std::string("<!ENTITY ") + names[i] + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += std::string("&") + names[i - 1] + ";";
        bomb += "\">\n";
    }
    // Starts the response at its Envelope, because the document already has an XML declaration. A
    // second one would be malformed, and the test would pass without any entity being expanded.
    bomb += "]>\n" + wanResponse("<ServiceName>&j;</ServiceName>\n").substr(kHead.find("<soap:Envelope"));
    int code = parse(bomb).code;
    // Two limits can end this parse, expat's own guard against expansion and the bound on a
    // value's length. Which one comes first is left open.
    EXPECT_TRUE(code == Zek_ParseMalformed || code == Zek_ParseTooLarge) << code;
}

TEST_F(ZekParser, ABodyLargerThanAnyAnswerIsRefusedAsTooLarge) {
    // One huge comment or attribute, in small pieces: expat would rescan the unfinished token on every
    // piece. The bound stops the parse before the body grows past it.
    const std::string comment = kHead + "<!-- " + std::string(Zek_ParseMaxDocumentBytes, 'c');
    // Neither text closes its comment or attribute, so expat gets no finished token and the
    // parser's own count of bytes has to end the parse.
    const std::string attribute =
        kHead + "<GetWanSettingsResponse" + kCore + " a=\"" + std::string(Zek_ParseMaxDocumentBytes, 'a');
    for (const std::string* document : {&comment, &attribute}) {
        std::vector<size_t> cuts;
        for (size_t at = 1024; at < document->size(); at += 1024)
            cuts.push_back(at);
        EXPECT_EQ(parse(*document, cuts).code, Zek_ParseTooLarge);
    }
    // Up to the bound the size itself is no fault.
    std::string padded = wanResponse("<MTU>1500</MTU>\n");
    // "<!-- " and " -->" are 9 characters, so the padding fills the document up to the bound
    // exactly. It goes in right after the Body tag, where a comment is allowed and adds no
    // element.
    padded.insert(kHead.size(), "<!-- " + std::string(Zek_ParseMaxDocumentBytes - padded.size() - 9, 'p') + " -->");
    EXPECT_EQ(padded.size(), Zek_ParseMaxDocumentBytes);
    EXPECT_EQ(parse(padded, {100000, 200000}).code, Zek_ParseOK);
}

TEST_F(ZekParser, StreamReadsAKnownLength) {
    struct Reader {
        std::string text;
        size_t at = 0;
        int failAfter = -1;
        static int read(void* self, char* buffer, int maximum) {
            auto* r = static_cast<Reader*>(self);
            // The count is tested before it is lowered. With 2 the first two reads deliver and the
            // third returns 0. The default of -1 moves away from 0, so such a reader does not
            // fail.
            if (r->failAfter-- == 0)
                return 0;
            // Hands out no more than the caller's buffer takes and no more than is left, so the
            // last read is usually a short one.
            int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(maximum), r->text.size() - r->at));
            std::memcpy(buffer, r->text.data() + r->at, static_cast<size_t>(n));
            r->at += static_cast<size_t>(n);
            return n;
        }
    };
    Zek_Struct root;
    Zek_Struct_Init(&root);
    Reader whole{sample("GetDeviceSettings")};
    EXPECT_EQ(Zek_ParseStream(&whole, Reader::read, &root, whole.text.size()), Zek_ParseOK);
    EXPECT_EQ(root.element, Zek_El_HNAP1_GetDeviceSettingsResponse);
    Zek_Struct_Clear(&root);
    Reader failing{sample("GetDeviceSettings")};
    failing.failAfter = 2;
    // The stream knows how many bytes to expect, so a read of 0 before that count is a failed read
    // and not the end of the document. The sample has to need more than two reads for this to
    // happen.
    EXPECT_EQ(Zek_ParseStream(&failing, Reader::read, &root, failing.text.size()), Zek_ParseReadFailed);
    Zek_Struct_Clear(&root);
}

TEST_F(ZekParser, TheEleventhOpenStructIsRefused) {
    // The tables nest at most six structs, so the bound is reached by standing the parse at the
    // deepest level it allows before a struct element starts.
    Zek_Struct root;
    Zek_Struct_Init(&root);
    Zek_ParseContext context;
    ASSERT_EQ(Zek_ParseBegin(nullptr, &context, &root), 0);
    std::string head = kHead + "<GetWanSettingsResponse" + kCore + ">";
    ASSERT_EQ(Zek_ParseFeed(&context, head.data(), head.size()), 0);
    // The response element is open and the root takes the first place on the stack, which is why
    // the loop below begins at level 1.
    ASSERT_EQ(context.depth, 1);
    for (uint16_t level = 1; level < Zek_ParseMaxDepth; ++level)
        context.stack[level] = &root;
    // The places up to the bound now point at the root, so the parser behaves as if that many
    // structs were open. Their content does not matter, because the next struct must be refused
    // before it is linked anywhere.
    context.depth = Zek_ParseMaxDepth;
    std::string deeper = "<DNS>";
    // DNS is a struct that this response allows, so nothing but the depth can refuse it. The code
    // is the one for lack of memory, not the one for a document that is too large.
    EXPECT_EQ(Zek_ParseFeed(&context, deeper.data(), deeper.size()), Zek_ParseNoMemory);
    Zek_ParseEnd(&context);
    // The refused struct must not have been linked into its parent, so the root is as empty as
    // before.
    EXPECT_EQ(root.head, nullptr);
    Zek_Struct_Clear(&root);
}
