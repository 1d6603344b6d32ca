// The DSL fixed-address page over the wizard's content file and a worker waiting on the DSL question: the
// address rules marked, the boxes' digits and ranges, Back to where the addresses were asked from, and Next
// without a worker.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

// Each round types a full set of addresses over the previous one and presses Next, so a mark left
// over from an earlier row would show as a wrong flag in the next. The valid set comes last
// because an accepted answer lets the worker's chain end, and no further round could follow.
TEST_F(DslSettingsPagesTest, addressesThatBreakARuleMarkItAndKeepTheWorkerWaiting) {
    reachStaticPage();
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    struct Case {
        const char *ip, *subnet, *gateway, *dns;
        bool ipInvalid, subnetInvalid, gatewayInvalid, dnsInvalid;
    };
    const Case cases[] = {
        {"192.168.1.10", "255.255.0.255", "192.168.1.1", "192.168.1.1", false, true, false, false},
        {"192.168.1.10", "255.255.255.254", "192.168.1.1", "192.168.1.1", false, true, false, false},
        {"192.168.1.10", "255.255.255.255", "192.168.1.1", "192.168.1.1", false, true, false, false},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", "192.168.1.1", true, false, true, false},
        {"192.168.1.1", "255.255.255.0", "192.168.1.1", "192.168.1.1", true, false, true, false},
        {"192.168.1.0", "255.255.255.0", "192.168.1.1", "192.168.1.1", true, false, false, false},
        {"192.168.1.10", "255.255.0.0", "192.168.1.1", "192.168.1.1", true, false, false, false},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "0.0.0.0", false, false, false, true},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "127.0.0.1", false, false, false, true},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "224.0.0.1", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.subnet + " " + c.gateway + " " + c.dns);
        typeAddress("IP", c.ip);
        typeAddress("Subnet", c.subnet);
        typeAddress("Gateway", c.gateway);
        typeAddress("DNS", c.dns);
        // The rules are judged on Next, not while typing: sixteen numbers in range are enough to
        // enable the button, and retyping also lifts the disabling that the previous refusal left
        // behind.
        EXPECT_EQ(binding("NextButtonEnabled"), "true");
        press("Next");
        EXPECT_EQ(binding("StaticIPInvalid"), c.ipInvalid ? "true" : "false");
        EXPECT_EQ(binding("StaticSubnetIPInvalid"), c.subnetInvalid ? "true" : "false");
        EXPECT_EQ(binding("StaticGatewayIPInvalid"), c.gatewayInvalid ? "true" : "false");
        EXPECT_EQ(binding("StaticDNSIPInvalid"), c.dnsInvalid ? "true" : "false");
        EXPECT_EQ(binding("NextButtonEnabled"), "false");
        EXPECT_NE(global->valueForBinding("Working"), "true");
        EXPECT_TRUE(workerWaits());
    }
    // Good addresses reach the worker as numbers, first octet lowest.
    typeAddress("IP", "192.168.1.10");
    typeAddress("Subnet", "255.255.255.0");
    typeAddress("Gateway", "192.168.1.1");
    typeAddress("DNS", "192.168.1.1");
    press("Next");
    // The last refused row left the DNS mark set, so an accepted press has to clear old marks as
    // well.
    EXPECT_EQ(binding("StaticIPInvalid"), "false");
    EXPECT_EQ(binding("StaticDNSIPInvalid"), "false");
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    ASSERT_TRUE(workerAnswered());
    EXPECT_EQ(answered(WorkerKey::kDslSettingsIp), mac::Value(0x0A01A8C0LL));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsSubnet), mac::Value(0x00FFFFFFLL));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsGateway), mac::Value(0x0101A8C0LL));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsDNS), mac::Value(0x0101A8C0LL));
    // These three were not entered on this page: reachStaticPage typed 8 and 35 on the line page
    // and chose IPoA, type 2, and they must still be there when the answer is finally sent.
    EXPECT_EQ(answered(WorkerKey::kDslSettingsVpi), mac::Value(8));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsVci), mac::Value(35));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsType), mac::Value(2));
}

TEST_F(DslSettingsPagesTest, addressBoxesTakeDigitsOnlyAndNextNeedsAllSixteenInRange) {
    reachStaticPage();
    for (const char* text : {"1a", ".", "-1", "1 "}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(type("DSLStaticSettingsIPByte1", text));
    }
    typeAddress("IP", "10.0.0.2");
    typeAddress("Subnet", "255.0.0.0");
    typeAddress("Gateway", "10.0.0.1");
    typeAddress("DNS", "10.0.0.1");
    EXPECT_EQ(binding("NextButtonEnabled"), "true");
    // The text 256 is accepted because it is all digits; being out of range only disables Next. An
    // empty box is treated the same way, so a user can clear it and type again.
    ASSERT_TRUE(type("DSLStaticSettingsDNSByte4", "256"));
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    ASSERT_TRUE(type("DSLStaticSettingsDNSByte4", ""));
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    ASSERT_TRUE(type("DSLStaticSettingsDNSByte4", "9"));
    EXPECT_EQ(binding("NextButtonEnabled"), "true");
    // Any other element leaves Next disabled.
    EXPECT_TRUE(current->canElementChangeTextTo(window->element("DSLSettingsVPIEditBox"), "8"));
    // The 9 typed before had enabled Next, so the change to false comes from asking about a box of
    // another page, even though that text was allowed.
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
}

TEST_F(DslSettingsPagesTest, backFromTheAddressesGoesWhereTheyWereAskedFrom) {
    struct Case {
        // An empty optional is stored as an empty std::any, meaning no choice was recorded, which
        // is not the same as the recorded -1 of the first case.
        std::optional<long long> region, isp;
        bool firstTime;
        long long type;
        const char* page;
    };
    // Region 7 with provider 2 leads back to the list only on the first question and with type 2
    // or 5; a repeated question or type 0 leads to the type page instead.
    const Case cases[] = {
        {-1, -1, true, 2, kRegion},                   // only the region's unnamed entry: nothing else was asked
        {7, 2, true, 5, kIspList},                    // a listed routed provider
        {7, 2, true, 2, kIspList},                    // ... or IPoA
        {std::nullopt, std::nullopt, true, 2, kType}, // the type chosen on the type page
        {7, 2, false, 5, kType},                      // asked again
        {7, 2, true, 0, kType},
    };
    // One waiting run serves all the cases, since Back never answers the question; each round
    // overwrites the worker's values, including the first-time flag passed here.
    askDslQuestion(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.value_or(99) << " " << c.isp.value_or(99) << " " << c.type);
        auto set = [this](const std::optional<long long>& value, const char* key) {
            runningWorker->setThreadObject(value ? std::any(mac::Value(*value)) : std::any(), key);
        };
        set(c.region, WorkerKey::kRegionSelected);
        set(c.isp, WorkerKey::kIspSelected);
        set(c.type, WorkerKey::kDslSettingsType);
        runningWorker->setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime);
        // The page is entered directly because the previous round's Back moved the wizard
        // elsewhere.
        enter(pages.at(kStatic));
        advancedTo.clear();
        press("Back");
        EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
    }
}

TEST_F(DslSettingsPagesTest, withoutAWorkerTheAddressPageNeverShowsWorking) {
    enter(pages.at(kStatic));
    typeAddress("IP", "192.168.1.10");
    typeAddress("Subnet", "255.255.255.0");
    typeAddress("Gateway", "192.168.1.1");
    typeAddress("DNS", "192.168.1.1");
    // The addresses are the valid set from the first test, so a broken rule cannot be what keeps
    // Working off. The handler is called directly because press would drop its result.
    EXPECT_FALSE(current->handleControlHit(window->element("NextButton")));
    EXPECT_NE(global->valueForBinding("Working"), "true");
}

} // namespace
