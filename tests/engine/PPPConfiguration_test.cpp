// The WAN that needs credentials: PPPoE behind the Ethernet port and DSL telephone lines, against the
// simulated router in virtual time, with the owner answering the credentials and DSL questions.

#include "engine/PPPConfiguration.h"

#include "WanWorld.h"
#include "engine/DslIspDatabase.h"
#include "mac/Bundle.h"
#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

constexpr const char* kDslUser = "robin@dsl.example"; // the dsl-line scenario's ISP account
constexpr const char* kDslPassword = "dsl-secret";
constexpr const char* kPppoeUser = "robin@isp.example"; // the pppoe-line scenario's
constexpr const char* kPppoePassword = "ppp-secret";
// Message names that owner_.count and owner_.onMessage look up. They have to match the engine's
// names letter for letter, because a name that matches nothing would let the checks for zero
// questions pass without testing anything.
constexpr const char* kDslQuestion =
    "getPPPName:getPasswd:getVpi:getVci:getMux:getType:getIp:getSubnet:getGateway:andDNS:";
constexpr const char* kPppQuestion = "getPPPName:andPasswd:";

// Builds an answer for owner_.scriptDSL on the dsl-line account. The code field keeps its default,
// so the owner counts as having answered; the refusal test sets that field instead. For this line
// dslAnswer(0, 8, 35, 0) is the fitting answer: PPPoE, VPI 8, VCI 35, LLC.
DSLAnswer dslAnswer(int type, int vpi, int vci, int mux) {
    DSLAnswer answer;
    answer.name = kDslUser;
    answer.password = kDslPassword;
    answer.type = mac::Value(static_cast<std::int64_t>(type));
    answer.vpi = mac::Value(static_cast<std::int64_t>(vpi));
    answer.vci = mac::Value(static_cast<std::int64_t>(vci));
    answer.mux = mac::Value(static_cast<std::int64_t>(mux));
    return answer;
}

// Tests with several cases clear routers_ before each start, while shared_ and owner_ live for the
// whole test. Such a test has to reset the shared_ fields an earlier case changed, and compare
// owner counts and log text with their values at the start of the case.
class PPPConfiguration : public WanWorld {
protected:
    // A DSL modem-router on its telephone line; detection finds the line settings unless told not to.
    simrouter::RouterSim& startDslLine(bool detectionFinds = true, mac::Value overrides = mac::Value::dictionary({})) {
        // Entries the caller already gave under ISP are kept, and a missing or non-dictionary ISP
        // becomes an empty dictionary, so the set below has something to write into.
        mac::Value isp = overrides["ISP"].isDictionary() ? overrides["ISP"] : mac::Value::dictionary({});
        // Written after the caller's entries were taken over, so the detectionFinds argument wins
        // over the same key in overrides.
        isp.set("PPPDetectionFinds", detectionFinds);
        overrides.set("ISP", isp);
        auto& router = startLanRouter("dsl-line.plist", overrides);
        // These fields tell the engine that the link is a telephone line, which leads it to
        // detection and SetDSLSettings instead of SetWanSettings. The locale id 1033 is US English
        // and shows up again as "en-us" in the detection request.
        shared_.hasDSLWanInfo = true;
        shared_.wanLinkRouterType = RouterType::DSLRouterRJ11;
        shared_.lcid = 1033;
        return router;
    }
    // A plain router behind a PPPoE line that connects as soon as the credentials fit.
    simrouter::RouterSim& startPppoeLine(const std::string& wanType = "DHCP") {
        // wanType is the type the router reports before the engine changes it. This helper sets no
        // field of shared_, so a test that used startDslLine before has to put wanLinkRouterType
        // back itself.
        return startLanRouter("pppoe-line.plist",
                              mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"SettleCalls", 0}})},
                                                      {"WAN", mac::Value::dictionary({{"Type", wanType}})}}));
    }
    // The "FirstTime" values the owner was given, in order.
    std::vector<std::string> firstTimes() const {
        // Selects by message name alone, without looking at the key, and covers the whole life of
        // owner_. Credentials and DSL questions share the one list, so its order shows which kind
        // of question was treated as a first one.
        std::vector<std::string> out;
        for (const auto& m : owner_.messages())
            if (m.name == "setBoolThreadValue:forKey:")
                out.push_back(m.detail);
        return out;
    }
};

// The first pair is written and gives no address, so the engine asks again with FirstTime false;
// the second pair is written and connects. Two questions therefore go with two writes.
TEST_F(PPPConfiguration, APppoeLineConnectsWithTheSecondCredentials) {
    auto& router = startPppoeLine();
    owner_.scriptPPP({{0, "wrong@isp.example", "nope"}, {0, kPppoeUser, kPppoePassword}});
    EXPECT_EQ(ConfigurePPPDevice(&shared_), 0);
    EXPECT_EQ(owner_.count(kPppQuestion), 2);
    EXPECT_EQ(firstTimes(), (std::vector<std::string>{"true FirstTime", "false FirstTime"}));
    EXPECT_TRUE(owner_.wanTypeIsPPPAndWanIPIsValid());

    const auto writes = router.calls("SetWanSettings");
    // An assertion rather than an expectation, since writes[1] is read next and would not exist
    // after a single write.
    ASSERT_EQ(writes.size(), 2u);
    const mac::Value members = writes[1]["Members"];
    EXPECT_EQ(writes[1]["Outcome"].asString(), "OK");
    // The line started as DHCP, and the update turns the type into the PPPoE form. The router's
    // own state is read further down to show that the change was also applied, not just sent.
    EXPECT_EQ(members["Type"].asString(), "DHCPPPPoE");
    EXPECT_EQ(members["Username"].asString(), kPppoeUser);
    // The call record holds a digest of the password, so the expected text has to go through the
    // same digest before the two can be compared.
    EXPECT_EQ(members["Password"].asString(), mac::secretDigest(kPppoePassword));
    EXPECT_EQ(members["MTU"].asString(), "0");
    EXPECT_EQ(members["AutoReconnect"].asString(), "true");
    EXPECT_EQ(routerState("WAN")["Type"].asString(), "DHCPPPPoE");
    // The working password was sent to the router, yet its clear text must not appear anywhere in
    // the log.
    EXPECT_EQ(logText().find(kPppoePassword), std::string::npos);
}

// The members of the update are built from what the router had, which differs with the starting
// type. A member dropped for one of the three types would show here as a failed outcome or a wrong
// value.
TEST_F(PPPConfiguration, APppoeUpdateFromAnyWanTypeCarriesEveryMember) {
    for (const char* type : {"DHCP", "Static", "DynamicL2TP"}) {
        SCOPED_TRACE(type);
        // Retires the router of the previous pass, so the single write expected below belongs to
        // the one started next.
        routers_.clear();
        auto& router = startPppoeLine(type);
        // shared_ outlives the pass, and a set skipCredentials stops further attempts, so each
        // type begins with it off.
        shared_.skipCredentials = false;
        owner_.scriptPPP({{0, kPppoeUser, kPppoePassword}});
        EXPECT_EQ(ConfigurePPPDevice(&shared_), 0);
        const auto writes = router.calls("SetWanSettings");
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0]["Outcome"].asString(), "OK") << "the kit sent the update";
        const mac::Value members = writes[0]["Members"];
        EXPECT_EQ(members["MacAddress"].asString(), "00:1A:2B:3C:4D:5F") << "as read";
        // Address and gateway go out blank for each starting type, including Static, because a
        // PPPoE line gets them from the provider.
        EXPECT_EQ(members["IPAddress"].asString(), "");
        EXPECT_EQ(members["Gateway"].asString(), "");
    }
}

// Detection needs the account, so the credentials question still comes once. When it finds the
// line settings, the router already has them: no DSL question follows and nothing is pushed with
// SetDSLSettings.
TEST_F(PPPConfiguration, DetectionThatFindsTheLineAsksNoDslQuestion) {
    auto& router = startDslLine(true);
    owner_.scriptPPP({{0, kDslUser, kDslPassword}});
    EXPECT_EQ(ConfigurePPPDevice(&shared_), 0);
    EXPECT_EQ(owner_.count(kPppQuestion), 1);
    EXPECT_EQ(owner_.count(kDslQuestion), 0);
    EXPECT_TRUE(router.calls("DSLRouter/SetDSLSettings").empty());

    const auto starts = router.calls("DSLRouter/StartPPPDetection");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["Members"]["Username"].asString(), kDslUser);
    // Derived from the lcid of 1033 that startDslLine puts in shared_.
    EXPECT_EQ(starts[0]["Members"]["Locale"].asString(), "en-us");
    // The detection ends with a rejoin of the router.
    EXPECT_EQ(owner_.count("reconnectToHotspotAfterReboot"), 1);
    // The found settings are logged as a block with aligned values. The texts include the padding
    // and the closing \r\n, so a changed column width or line ending fails too.
    const std::string log = logText();
    EXPECT_NE(log.find("**** PPPDetection Settings ****\r\n"), std::string::npos);
    EXPECT_NE(log.find("     Encapsulation: PPPoE\r\n"), std::string::npos);
    EXPECT_NE(log.find("     Multiplexing:  LLC\r\n"), std::string::npos);
    EXPECT_NE(log.find("     VCI:           35\r\n"), std::string::npos);
    EXPECT_NE(log.find("     VPI:           8\r\n"), std::string::npos);
    EXPECT_NE(log.find("     Modulation:    MultiMode\r\n"), std::string::npos);
    EXPECT_NE(log.find("*******************************\r\n"), std::string::npos);
}

// The first attempt asks for credentials, detects in vain, asks for the DSL settings and pushes
// the wrong provider. The second attempt keeps the credentials and skips detection: it asks just
// the DSL question and pushes the right provider. That makes one credentials question, one
// detection, two DSL questions and two pushes.
TEST_F(PPPConfiguration, FailedDetectionAsksForTheDslSettingsInBothAttempts) {
    auto& router = startDslLine(false);
    // Has to be in place before ConfigurePPPDevice runs, because the provider database is loaded
    // during that call and the hook below reads its entries from shared_.regions.
    root_->writeFile("/Volumes/Tarvolk/Setup.app/Contents/Resources/isp.xml",
                     "<isps><region code=\"DE\">"
                     "<isp name=\"Wrong\"><internettype>1483routed</internettype><vpi>1</vpi><vci>32</vci>"
                     "<multiplexing>vc</multiplexing></isp>"
                     "<isp name=\"Right\"><internettype>pppoe</internettype><vpi>8</vpi><vci>35</vci>"
                     "<multiplexing>llc</multiplexing></isp></region></isps>");
    mac::Bundle::setMainBundlePath("");
    owner_.scriptPPP({{0, kDslUser, kDslPassword}});
    // The user picks the database's providers: the wrong one first, then the right one.
    int asked = 0;
    // Runs at the moment the question is asked and scripts the answer then, so the answer can be
    // taken from the database as the engine parsed it. Scripting it beforehand would find no
    // regions yet.
    owner_.onMessage(kDslQuestion, [&] {
        ASSERT_EQ(shared_.regions.size(), 1u) << "the database is loaded before the first question";
        // The counter moves from provider 0 to provider 1. A third question would make at() throw
        // instead of repeating an answer unnoticed.
        const DslIspSettings& isp = shared_.regions[0].isps.at(asked++);
        owner_.scriptDSL(
            {dslAnswer(isp.internetType, static_cast<int>(isp.vpi), static_cast<int>(isp.vci), isp.multiplexing)});
    });
    EXPECT_EQ(ConfigurePPPDevice(&shared_), 0);
    EXPECT_EQ(owner_.count(kPppQuestion), 1);
    EXPECT_EQ(owner_.count(kDslQuestion), 2);
    // In order these are the credentials question, the first DSL question and the repeated DSL
    // question. A DSL question counts as a first one although credentials were asked before it.
    EXPECT_EQ(firstTimes(), (std::vector<std::string>{"true FirstTime", "true FirstTime", "false FirstTime"}));
    EXPECT_EQ(router.calls("DSLRouter/StartPPPDetection").size(), 1u) << "only in the first attempt";

    const auto pushes = router.calls("DSLRouter/SetDSLSettings");
    ASSERT_EQ(pushes.size(), 2u);
    // What the two providers must become on the wire: "1483routed" is sent as RFC2684Routed
    // without DHCP, and "pppoe" as PPPoE with DHCP. The numbers arrive as text.
    struct Expected {
        const char* encapsulation;
        const char* vpi;
        const char* vci;
        const char* mux;
        const char* autoDhcp;
    } expected[] = {{"RFC2684Routed", "1", "32", "VC", "false"}, {"PPPoE", "8", "35", "LLC", "true"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const mac::Value members = pushes[i]["Members"];
        EXPECT_EQ(pushes[i]["Outcome"].asString(), "OK");
        EXPECT_EQ(members["Encapsulation"].asString(), expected[i].encapsulation);
        EXPECT_EQ(members["VPI"].asString(), expected[i].vpi);
        EXPECT_EQ(members["VCI"].asString(), expected[i].vci);
        EXPECT_EQ(members["Multiplexing"].asString(), expected[i].mux);
        EXPECT_EQ(members["AutoDHCP"].asString(), expected[i].autoDhcp);
        EXPECT_EQ(members["AutoDetect"].asString(), "false");
        EXPECT_EQ(members["Username"].asString(), kDslUser);
    }
    // After each push the router looks at its line again.
    EXPECT_GE(router.calls("DSLRouter/StartWANDidezezionDetection").size(), 2u);
}

// Calls PPPPush directly with filled-in shared settings, so no question or detection takes part
// and each row tests just the translation. AutoReconnect is true for the two PPP types, 0 and 1;
// AutoDHCP is false for types 2 and 5.
TEST_F(PPPConfiguration, PushMapsTheInternetTypeAndMultiplexing) {
    struct Case {
        int type;
        int mux;
        const char* encapsulation;
        const char* autoReconnect;
        const char* autoDhcp;
        const char* multiplexing;
        // Null means that no complaint about the type may be logged for the row.
        const char* errorLine;
    } cases[] = {
        {0, 0, "PPPoE", "true", "true", "LLC", nullptr},
        {1, 1, "PPPoA", "true", "true", "VC", nullptr},
        {2, 0, "IPoA", "false", "false", "LLC", nullptr},
        {3, 1, "RFC2684Bridged", "false", "true", "VC", nullptr},
        {5, 0, "RFC2684Routed", "false", "false", "LLC", nullptr},
        // Unknown values keep what the router had (BridgeOnly, VC).
        {4, 0, "BridgeOnly", "false", "true", "LLC", "PPPQueryAndPush : unexpected muxType!\r\n"},
        {0, 7, "PPPoE", "true", "true", "VC", "PPPPush : unexpected muxType!\r\n"},
    };
    // The starting values are chosen to be told apart from mapped ones: no row maps a type to
    // BridgeOnly, so finding it after type 4 shows that the old value was kept. In the same way VC
    // after multiplexing 7 is the old value, as 0 would have given LLC.
    const mac::Value current = mac::Value::dictionary(
        {{"DSL", mac::Value::dictionary(
                     {{"Encapsulation", "BridgeOnly"}, {"Multiplexing", "VC"}, {"AutoReconnect", false}})}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encapsulation);
        routers_.clear();
        auto& router = startDslLine(true, current);
        shared_.dslSettings.internetType = c.type;
        shared_.dslSettings.multiplexing = c.mux;
        shared_.dslSettings.vpi = 8;
        shared_.dslSettings.vci = 35;
        // Zero is a value like any other here and is sent as 0.0.0.0. The other three addresses
        // are filled, so each member can be traced to its own field.
        shared_.staticIPAddress = 0;
        shared_.staticSubnetMask = addressOf("255.255.255.0");
        shared_.staticGateway = addressOf("198.51.100.1");
        shared_.staticDNS = addressOf("198.51.100.53");
        // The log keeps growing over the rows. Cutting it at this length keeps the error line of
        // an earlier row from counting for the current one.
        const std::size_t logBefore = logText().size();
        std::int32_t result = 0;
        // Success is reported twice, by the return value and through the out parameter, and both
        // have to agree.
        EXPECT_EQ(PPPPush(&shared_, &result), 0);
        EXPECT_EQ(result, Zek_Result_OK);
        const auto pushes = router.calls("DSLRouter/SetDSLSettings");
        ASSERT_EQ(pushes.size(), 1u);
        const mac::Value members = pushes[0]["Members"];
        EXPECT_EQ(members["Encapsulation"].asString(), c.encapsulation);
        EXPECT_EQ(members["AutoReconnect"].asString(), c.autoReconnect);
        EXPECT_EQ(members["AutoDHCP"].asString(), c.autoDhcp);
        EXPECT_EQ(members["Multiplexing"].asString(), c.multiplexing);
        EXPECT_EQ(members["MTU"].asString(), "0");
        EXPECT_EQ(members["IPAddress"].asString(), "0.0.0.0") << "a static address of 0 is sent, not left blank";
        EXPECT_EQ(members["SubnetMask"].asString(), "255.255.255.0");
        EXPECT_EQ(members["Gateway"].asString(), "198.51.100.1");
        EXPECT_EQ(members["DNSSettings"]["Primary"].asString(), "198.51.100.53");
        EXPECT_EQ(members["DNSSettings"]["Secondary"].asString(), "");
        EXPECT_EQ(members["Modulation"].asString(), "MultiMode") << "copied";
        const std::string log = logText().substr(logBefore);
        // Rows without an error search for the part common to both messages, so either of them
        // would be noticed.
        if (c.errorLine)
            EXPECT_NE(log.find(c.errorLine), std::string::npos);
        else
            EXPECT_EQ(log.find("unexpected muxType"), std::string::npos);
    }
}

// The router turns down each write, so the engine uses up its attempts: two on the DSL line, three
// on the PPPoE line. The refusals end in the general no-internet result rather than in an error of
// their own.
TEST_F(PPPConfiguration, EveryPushRefusedEndsWithoutInternet) {
    struct Case {
        const char* name;
        bool dsl;
        const char* write;
        int attempts;
    } cases[] = {
        {"DSL line", true, "DSLRouter/SetDSLSettings", 2},
        {"PPPoE line", false, "SetWanSettings", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        // The second row reuses shared_, and a skip flag left set would cut its three attempts
        // short.
        shared_.skipCredentials = false;
        auto& router = c.dsl ? startDslLine(false) : startPppoeLine();
        // The DSL row before this one left the telephone-line type in shared_, which would send
        // the PPPoE row down the DSL path.
        if (!c.dsl)
            shared_.wanLinkRouterType = RouterType::Router;
        // One hundred refusals are far more than the two or three attempts need, so no write gets
        // through, and some remain for the direct PPPPush at the end of the DSL row.
        router.addFault({.method = c.write, .call = 0, .times = 100, .kind = simrouter::FaultKind::Result});
        // Three pairs cover the longest row, where the PPPoE line makes three attempts. Their
        // content does not matter, as the write is refused whatever it carries.
        owner_.scriptPPP({{0, kDslUser, kDslPassword}, {0, kPppoeUser, kPppoePassword}, {0, "a", "b"}});
        owner_.scriptDSL({dslAnswer(0, 8, 35, 0), dslAnswer(0, 8, 35, 0)});
        const std::size_t logBefore = logText().size();
        EXPECT_EQ(ConfigurePPPDevice(&shared_), kSetupResultNoInternet);
        EXPECT_EQ(router.calls(c.write).size(), static_cast<std::size_t>(c.attempts));
        EXPECT_FALSE(owner_.wanTypeIsPPPAndWanIPIsValid());
        const std::string log = logText().substr(logBefore);
        EXPECT_NE(log.find("ConfigurePPPDevice : Failed to get a valid WAN IP address.\r\n"), std::string::npos);
        if (c.dsl) {
            EXPECT_NE(log.find("VazavevAduroroShared : PPPPush() - SetDSLSettings failed.\r\n"), std::string::npos);
            // Called on its own, PPPPush reports the refused settings with a specific code.
            // ConfigurePPPDevice turns the same failure into kSetupResultNoInternet, so this
            // detail can only be seen here.
            std::int32_t result = 0;
            EXPECT_EQ(PPPPush(&shared_, &result), kSetupResultDslSettingsRefused);
            EXPECT_EQ(result, Zek_Result_ERROR);
        }
    }
}

// An error code from the owner must come back as the result of the step, without another question
// or a push, whichever of the two questions it answers.
TEST_F(PPPConfiguration, TheUsersRefusalEndsTheStepAtOnce) {
    struct Case {
        const char* name;
        bool refuseCredentials;
    } cases[] = {{"credentials question", true}, {"DSL question", false}};
    // Any recognisable nonzero code would serve, since the test compares the result with the
    // converted form of this same value.
    const VazavevAduroroErrorCode refusal = 2044;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        // owner_ keeps its messages over both rows, so the checks below use the growth of the
        // counts and not the totals.
        const int credentialsBefore = owner_.count(kPppQuestion);
        const int dslBefore = owner_.count(kDslQuestion);
        auto& router = startDslLine(false);
        // In the second row the credentials are accepted with code 0. Detection then fails, and
        // that leads to the DSL question whose refusal is tested.
        owner_.scriptPPP({{c.refuseCredentials ? refusal : 0, kDslUser, kDslPassword}});
        DSLAnswer refused;
        refused.code = refusal;
        owner_.scriptDSL({refused});
        EXPECT_EQ(ConfigurePPPDevice(&shared_), HResultFromMacErrorCode(refusal));
        EXPECT_EQ(owner_.count(kPppQuestion) - credentialsBefore, 1);
        // A refusal of the credentials has to stop the step before the DSL question, although an
        // answer for it is scripted.
        EXPECT_EQ(owner_.count(kDslQuestion) - dslBefore, c.refuseCredentials ? 0 : 1);
        EXPECT_TRUE(router.calls("DSLRouter/SetDSLSettings").empty());
        if (c.refuseCredentials) {
            EXPECT_NE(logText().find("ConfigurePPPDevice : GetUserPPPCredentials failed with (0x"), std::string::npos);
        }
    }
}

// The router already has a WAN address at the start, so the step succeeds before any question. The
// owner is still told that the address is valid.
TEST_F(PPPConfiguration, AWanThatHasAnAddressAsksNothing) {
    startLanRouter("factory-fresh.plist");
    EXPECT_EQ(ConfigurePPPDevice(&shared_), 0);
    EXPECT_TRUE(owner_.wanTypeIsPPPAndWanIPIsValid());
    EXPECT_EQ(owner_.count(kPppQuestion), 0);
    EXPECT_NE(logText().find("ConfigurePPPDevice : Started with Internet, so we're done.\r\n"), std::string::npos);
}

// The first attempt still runs to its end with the blank credentials, including one write. The
// flag then prevents the further attempts that a failing PPPoE line would otherwise get.
TEST_F(PPPConfiguration, SkippedCredentialsEndTheAttempts) {
    auto& router = startPppoeLine();
    owner_.setThreadValue("SkipCredentials", true);
    owner_.scriptPPP({{0, "", ""}});
    EXPECT_EQ(ConfigurePPPDevice(&shared_), kSetupResultNoInternet);
    EXPECT_EQ(owner_.count(kPppQuestion), 1);
    // The owner's thread value has been carried over into shared_, where the attempts look for it.
    EXPECT_TRUE(shared_.skipCredentials);
    EXPECT_EQ(router.calls("SetWanSettings").size(), 1u);
}

TEST_F(PPPConfiguration, ACancelDuringTheQuestionEndsTheStep) {
    startDslLine(false);
    owner_.scriptPPP({{0, kDslUser, kDslPassword}});
    // The cancel is set up when the question arrives, so everything before it runs normally. The
    // scripted answer has code 0, which means the cancelled result comes from the cancel and not
    // from a refusal.
    owner_.onMessage(kPppQuestion, [&] { owner_.cancelFromCall(1); });
    EXPECT_EQ(ConfigurePPPDevice(&shared_), kSetupResultCancelled);
    // Detection would have failed on this line and led to the DSL question, so its absence shows
    // that the step stopped early.
    EXPECT_EQ(owner_.count(kDslQuestion), 0);
}

} // namespace
