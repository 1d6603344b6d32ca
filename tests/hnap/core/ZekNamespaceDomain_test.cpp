// The namespace-domain switch, the message direction and the domain swap, and the log adapter with
// its hook.

#include "hnap/core/ZekNamespaceDomain.h"

#include "hnap/KitLogCapture.h"
#include "hnap/core/ZekTables.h"
#include "hnap/exchange/ZekApplicationLog.h"
#include "platform/log/TeskLog.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The swap returns a buffer that its caller must release with std::free. The default deleter of
// unique_ptr would use delete, which does not match that allocation.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using Text = std::unique_ptr<char, FreeText>;

// Turns a null result into a visible word, so the case table can expect "nothing to replace" as a
// plain string and a failed comparison prints both sides.
std::string textOf(const Text& t) {
    return t ? std::string(t.get()) : std::string("<null>");
}

const std::string kPrimary = Zek_PrimaryNamespaceDomain;
const std::string kAlternate = Zek_AlternateNamespaceDomain;

// Both switches are process-wide: every test starts and ends with them at rest.
class ZekNamespaceDomain : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Zek_SetAlternateNamespaceDomain(false);
        Zek_SetMessageDirection(Zek_MessageBuilding);
    }
};

} // namespace

// Direction 1 looks for the primary domain and puts the alternate in its place, direction 0 does
// the reverse. When the domain looked for is absent the result is null and not an unchanged copy,
// so callers have to fall back to their own text.
TEST_F(ZekNamespaceDomain, SwapReplacesOnlyTheFirstOccurrence) {
    struct Case {
        std::string uri;
        int direction;
        std::string expected; // "<null>": nothing to replace
    };
    // The row with the domain twice shows the limit of the swap: the host changes and the same
    // text in the path stays. The last row shows that a bare domain is enough, without a scheme or
    // a path.
    const Case cases[] = {
        {"http://" + kPrimary + "/HNAPExt/DSLRouter/", 1, "http://" + kAlternate + "/HNAPExt/DSLRouter/"},
        {"http://" + kAlternate + "/HNAPExt/HotSpot/SetDefaultWireless", 0,
         "http://" + kPrimary + "/HNAPExt/HotSpot/SetDefaultWireless"},
        {"http://" + kPrimary + "/" + kPrimary + "/", 1, "http://" + kAlternate + "/" + kPrimary + "/"},
        {"http://" + kPrimary + "/HNAPExt/Vadrel/", 0, "<null>"},   // already primary
        {"http://" + kAlternate + "/HNAPExt/Vadrel/", 1, "<null>"}, // already alternate
        {"http://example.invalid/HNAPExt/HotSpot/", 1, "<null>"},
        {"", 1, "<null>"},
        {kPrimary, 1, kAlternate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri + " direction " + std::to_string(c.direction));
        EXPECT_EQ(textOf(Text(Zek_SwapNamespaceDomain(c.uri.c_str(), c.direction))), c.expected);
    }
    EXPECT_EQ(Zek_SwapNamespaceDomain(nullptr, 1), nullptr);
}

TEST_F(ZekNamespaceDomain, SwapRoundTripsEveryExtensionUri) {
    for (uint32_t ns : {Zek_Ns_DSLRouter, Zek_Ns_Vadrel, Zek_Ns_HotSpot}) {
        SCOPED_TRACE(Zek_NamespaceTable[ns]);
        Text alternate(Zek_SwapNamespaceDomain(Zek_NamespaceTable[ns], 1));
        ASSERT_TRUE(alternate);
        // In the table each alternate URI stands three places after its primary twin, in the same
        // order of extensions. Code that adds 3 depends on this layout, so a new extension
        // namespace would change the offset.
        EXPECT_STREQ(alternate.get(), Zek_NamespaceTable[ns + 3]);
        Text back(Zek_SwapNamespaceDomain(alternate.get(), 0));
        ASSERT_TRUE(back);
        EXPECT_STREQ(back.get(), Zek_NamespaceTable[ns]);
    }
    // These three contain neither domain, so both directions must give null.
    for (uint32_t ns : {Zek_Ns_None, Zek_Ns_HNAP1, Zek_Ns_Soap})
        for (int direction : {0, 1})
            EXPECT_EQ(Zek_SwapNamespaceDomain(Zek_NamespaceTable[ns], direction), nullptr) << Zek_NamespaceTable[ns];
}

// The switch and the direction are set in turn, and after each change the other one is read back,
// so storing both in one shared value would show up here.
TEST_F(ZekNamespaceDomain, FlagsAreTheirOwnWords) {
    Zek_SetAlternateNamespaceDomain(true);
    EXPECT_TRUE(Zek_GetAlternateNamespaceDomain());
    EXPECT_EQ(Zek_GetMessageDirection(), Zek_MessageBuilding);
    Zek_SetMessageDirection(Zek_MessageParsing);
    EXPECT_EQ(Zek_GetMessageDirection(), Zek_MessageParsing);
    Zek_SetAlternateNamespaceDomain(false);
    EXPECT_FALSE(Zek_GetAlternateNamespaceDomain());
    EXPECT_EQ(Zek_GetMessageDirection(), Zek_MessageParsing);
}

TEST_F(ZekNamespaceDomain, NamespaceTableHoldsNineUris) {
    EXPECT_STREQ(Zek_NamespaceTable[Zek_Ns_None], "");
    EXPECT_STREQ(Zek_NamespaceTable[Zek_Ns_Soap], "http://schemas.xmlsoap.org/soap/envelope/");
    EXPECT_EQ(std::string(Zek_NamespaceTable[Zek_Ns_HNAP1]),
              std::string("http://") + Zek_CoreNamespaceHost + "/HNAP1/");
    const char* paths[] = {"/HNAPExt/DSLRouter/", "/HNAPExt/Vadrel/", "/HNAPExt/HotSpot/"};
    for (uint32_t i = 0; i < 3; ++i) {
        // Pins the order of the extension URIs as well as their text: the same index i picks the
        // path for a primary entry and for its alternate.
        EXPECT_EQ(Zek_NamespaceTable[Zek_Ns_DSLRouter + i], "http://" + kPrimary + paths[i]);
        EXPECT_EQ(Zek_NamespaceTable[Zek_Ns_DSLRouterAlt + i], "http://" + kAlternate + paths[i]);
    }
}

TEST_F(ZekNamespaceDomain, HostsStayApartAndFitTheSOAPActionBuffer) {
    // The swap works by finding one host inside a longer text. If one host were part of another, a
    // search for the shorter would also hit the longer and splice in the wrong name.
    const std::string hosts[] = {kPrimary, kAlternate, Zek_CoreNamespaceHost};
    for (const auto& a : hosts)
        for (const auto& b : hosts) {
            // Compares addresses, not texts, so just the entry itself is skipped. Two hosts with
            // equal text would still be compared and would fail the test.
            if (&a != &b) {
                EXPECT_EQ(b.find(a), std::string::npos) << a << " inside " << b;
            }
        }

    // The longest SOAPAction of the method set, under the alternate host, fills the exchange's
    // 77-byte buffer exactly (76 characters and the terminator).
    size_t longest = 0;
    std::string longestName;
    for (const auto& m : Zek_MethodTable) {
        std::string uri = Zek_NamespaceTable[m.ns];
        for (int direction : {0, 1}) {
            // Direction 0 measures the URI as it stands in the table. Direction 1 measures the
            // swapped one, and where the swap gives null, as for the core namespace, the plain URI
            // is used again.
            Text swapped(direction ? Zek_SwapNamespaceDomain(uri.c_str(), 1) : nullptr);
            std::string action = (swapped ? std::string(swapped.get()) : uri) + m.name;
            if (action.size() > longest) {
                longest = action.size();
                longestName = m.name;
            }
        }
    }
    EXPECT_EQ(longest, 76u);
    EXPECT_EQ(longestName, "GetRegionalWANDidezezionDetectionStatus");
    EXPECT_EQ(Zek_LongestSOAPAction, 76u);
}

TEST_F(ZekNamespaceDomain, LookupFindsTheTableCopy) {
    for (uint32_t ns = 0; ns < Zek_NamespaceCount; ++ns) {
        uint32_t index = 99;
        std::string copy = Zek_NamespaceTable[ns]; // another buffer with the same text
        // Both sides are char pointers, so this compares addresses: the lookup must return the
        // table's own string and not the text it was given.
        EXPECT_EQ(Zek_LookupNamespace(copy.c_str(), nullptr, &index), Zek_NamespaceTable[ns]);
        EXPECT_EQ(index, ns);
    }
    uint32_t index = 99;
    // A null text counts as no namespace and gives the first kind of entry, the empty one, where
    // an unknown text would give null.
    EXPECT_EQ(Zek_LookupNamespace(nullptr, nullptr, &index), Zek_NamespaceTable[Zek_Ns_None]);
    EXPECT_EQ(index, Zek_Ns_None);

    // A text given by its end need not be terminated there.
    std::string withTail = std::string(Zek_NamespaceTable[Zek_Ns_HNAP1]) + "Reboot";
    index = 99;
    // Reboot has six letters, so the end pointer falls just behind the slash of the URI and the
    // lookup must stop reading there.
    EXPECT_EQ(Zek_LookupNamespace(withTail.data(), withTail.data() + withTail.size() - 6, &index),
              Zek_NamespaceTable[Zek_Ns_HNAP1]);
    EXPECT_EQ(index, Zek_Ns_HNAP1);

    index = 99;
    std::string trailing = std::string(Zek_NamespaceTable[Zek_Ns_HotSpot]) + "/";
    EXPECT_EQ(Zek_LookupNamespace(trailing.c_str(), nullptr, &index), nullptr);
    // A failed lookup leaves the index as it was. The 99 set beforehand lies outside the table, so
    // a write of any valid index would be noticed.
    EXPECT_EQ(index, 99u);
    std::string shorter(Zek_NamespaceTable[Zek_Ns_HotSpot]);
    // One character too few must fail just as one too many did above, so neither text may match as
    // a prefix of the other.
    shorter.pop_back();
    EXPECT_EQ(Zek_LookupNamespace(shorter.c_str(), nullptr, &index), nullptr);
}

TEST_F(ZekNamespaceDomain, LookupFollowsTheSwitchAndTheDirection) {
    struct Case {
        bool alternate;
        int32_t direction;
        uint32_t from;
        uint32_t to;
    };
    // With the switch off an entry maps to itself. With it on, building turns a primary entry into
    // its alternate and parsing turns an alternate into its primary. An entry already on the
    // wanted side, or one without a twin, stays as it is.
    const Case cases[] = {
        {false, Zek_MessageBuilding, Zek_Ns_DSLRouter, Zek_Ns_DSLRouter},
        {false, Zek_MessageParsing, Zek_Ns_HotSpotAlt, Zek_Ns_HotSpotAlt},
        {true, Zek_MessageBuilding, Zek_Ns_DSLRouter, Zek_Ns_DSLRouterAlt},
        {true, Zek_MessageBuilding, Zek_Ns_Vadrel, Zek_Ns_VadrelAlt},
        {true, Zek_MessageBuilding, Zek_Ns_HotSpotAlt, Zek_Ns_HotSpotAlt},
        {true, Zek_MessageBuilding, Zek_Ns_HNAP1, Zek_Ns_HNAP1},
        {true, Zek_MessageBuilding, Zek_Ns_Soap, Zek_Ns_Soap},
        {true, Zek_MessageBuilding, Zek_Ns_None, Zek_Ns_None},
        {true, Zek_MessageParsing, Zek_Ns_DSLRouterAlt, Zek_Ns_DSLRouter},
        {true, Zek_MessageParsing, Zek_Ns_HotSpotAlt, Zek_Ns_HotSpot},
        {true, Zek_MessageParsing, Zek_Ns_Vadrel, Zek_Ns_Vadrel},
        {true, Zek_MessageParsing, Zek_Ns_HNAP1, Zek_Ns_HNAP1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Zek_NamespaceTable[c.from]) + (c.alternate ? " switched" : "") +
                     (c.direction ? " parsing" : " building"));
        Zek_SetAlternateNamespaceDomain(c.alternate);
        Zek_SetMessageDirection(c.direction);
        uint32_t index = 99;
        EXPECT_EQ(Zek_LookupNamespace(Zek_NamespaceTable[c.from], nullptr, &index), Zek_NamespaceTable[c.to]);
        EXPECT_EQ(index, c.to);
    }
}

namespace {

// A fresh platform root with an application log in it; the log is process-wide, so every test
// starts a new log file and reads only what it wrote.
using ZekLog = KitLogCapture;

} // namespace

TEST_F(ZekLog, ForwardsLevelFormatAndArguments) {
    struct Case {
        int level;
        const char* expected;
    };
    // Levels from 3 upwards are written as Verbose. As an unsigned 32-bit number -1 is 4294967295,
    // far above 3, so it ends up there too.
    const Case cases[] = {
        {0, "[Error] line 7 of zek\n"},    {1, "[Warning] line 7 of zek\n"}, {2, "[Info] line 7 of zek\n"},
        {3, "[Verbose] line 7 of zek\n"},  {4, "[Verbose] line 7 of zek\n"}, {1000, "[Verbose] line 7 of zek\n"},
        {-1, "[Verbose] line 7 of zek\n"}, // negative levels read as large unsigned ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Moves the reading mark to the current end of the log, so written() returns just the line
        // of this case.
        start_ = contents().size();
        Zek_Log(c.level, "line %d of %s", 7, "zek");
        std::string line = written();
        ASSERT_NE(line.find(' '), std::string::npos);
        // Cuts off whatever the log puts before the level, since that part is not under the test's
        // control.
        EXPECT_EQ(line.substr(line.find(" [") + 1), c.expected);
    }
}

TEST_F(ZekLog, TheApplicationLogDecidesWhatIsWritten) {
    TeskLogSetLevel(kTeskLogError);
    start_ = contents().size();
    Zek_Log(kTeskLogWarning, "dropped\n");
    Zek_Log(-1, "dropped too: written as Verbose, not as the always-written global level\n");
    EXPECT_EQ(written(), "");
    Zek_Log(kTeskLogError, "kept %s\n", "error");
    EXPECT_NE(written().find("[Error] kept error\n"), std::string::npos);
}

namespace {

struct CapturedLine {
    // No test passes this level, so finding it later means that captureLine has not run since the
    // last reset.
    int level = -100;
    std::string text;
};
// The hook is a pair of plain function pointers without a user pointer, so the captured line has
// to travel through a global.
CapturedLine gCaptured;

void captureLine(int level, const char* format, va_list args) {
    // vsnprintf never writes past the array and terminates the text, so a longer line would arrive
    // cut to 255 characters.
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    gCaptured = {level, line};
}

bool onlyErrors(int level) {
    return level == Zek_LogError;
}

} // namespace

TEST_F(ZekLog, LinesGoWhereverTheInstalledHookSends) {
    Zek_SetLogHook({&captureLine, &onlyErrors});
    Zek_Log(9, "line %d of %s", 8, "zek");
    // Level 9 was passed in, but the hook sees Verbose: the level is brought into range before the
    // hook is called, so a hook need not do it.
    EXPECT_EQ(gCaptured.level, Zek_LogVerbose);
    EXPECT_EQ(gCaptured.text, "line 8 of zek");
    EXPECT_TRUE(Zek_LogPasses(Zek_LogError));
    EXPECT_FALSE(Zek_LogPasses(Zek_LogVerbose));

    // Without a hook nothing is formatted or written, and no level passes.
    Zek_SetLogHook({nullptr, nullptr});
    gCaptured = {};
    start_ = contents().size();
    Zek_Log(Zek_LogError, "nowhere %s", "to go");
    EXPECT_FALSE(Zek_LogPasses(Zek_LogError));
    EXPECT_EQ(gCaptured.level, -100);

    // The hook outlives this test, so the application log is installed again before it ends. The
    // empty result that follows also shows that the line logged without a hook was dropped and not
    // held back.
    Zek_UseApplicationLog();
    EXPECT_EQ(written(), "");
    Zek_Log(Zek_LogError, "back in the application log\n");
    EXPECT_NE(written().find("[Error] back in the application log\n"), std::string::npos);
}
