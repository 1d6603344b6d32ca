// The DSL settings, DSL type and fixed-address pages over the wizard's content file and a worker
// waiting on the DSL question.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

// Drives the wizard's DSL pages by typing into boxes and pressing buttons, then checks the page's
// bindings, the next page asked for and the values the worker holds or is answered with. A test
// normally starts with askDslQuestion, which leaves a worker waiting, and then either walks the
// pages in order or enters one directly after writing the worker's values. The pages share that
// worker's stored values, so what an earlier page took in is part of the answer a later page
// sends.
class DslSettingsPagesTest : public DslPageTest {
protected:
    // From the line settings page (a repeated question) to the fixed-address page: the line typed in,
    // IPoA chosen.
    void reachStaticPage() {
        // A repeated question opens on the line settings page; a first one would start at the
        // region page.
        askDslQuestion(false);
        ASSERT_TRUE(type("DSLSettingsVPIEditBox", "8"));
        ASSERT_TRUE(type("DSLSettingsVCIEditBox", "35"));
        press("Next");
        ASSERT_EQ(currentId(), kType);
        // The properties are written directly, so the two buttons the page may have selected on
        // entry are cleared by hand rather than left to the radio group.
        window->element("DSLTypeIPoARadioButton")->setValueForProperty(std::string("true"), "Selected");
        window->element("DSLTypePPPoERadioButton")->setValueForProperty(std::string("false"), "Selected");
        window->element("DSLType1483RoutedRadioButton")->setValueForProperty(std::string("false"), "Selected");
        press("Next");
        // A failed ASSERT leaves only this helper, and the calling test runs on, so look at the
        // first failure reported.
        ASSERT_EQ(currentId(), kStatic);
    }
    void typeAddress(const std::string& row, const std::string& dotted) {
        std::stringstream parts(dotted);
        std::string part;
        for (int i = 1; std::getline(parts, part, '.'); ++i)
            ASSERT_TRUE(type("DSLStaticSettings" + row + "Byte" + std::to_string(i), part));
    }
};

TEST_F(DslSettingsPagesTest, lineBoxesEnableNextOnlyWithinTheirRangesAndTakeDigitsOnly) {
    askDslQuestion(false);
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    struct Case {
        const char *vpi, *vci;
        bool next;
    };
    // The rows sit on both sides of each limit: 255 and 65535 are the highest values that enable
    // Next, 256 and 65536 the first that do not, and an empty box on either side disables it. The
    // 0/0 row must stay last, because the check at the end of the test expects its "0".
    const Case cases[] = {{"8", "35", true},     {"256", "35", false}, {"8", "", false}, {"255", "65535", true},
                          {"0", "65536", false}, {"", "35", false},    {"0", "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vpi) + "/" + c.vci);
        // A number out of range is still accepted as text; only Next reacts to it.
        ASSERT_TRUE(type("DSLSettingsVPIEditBox", c.vpi));
        ASSERT_TRUE(type("DSLSettingsVCIEditBox", c.vci));
        EXPECT_EQ(binding("NextButtonEnabled"), c.next ? "true" : "false");
    }
    for (const char* text : {"8a", "-1", " 8", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(type("DSLSettingsVPIEditBox", text));
        EXPECT_FALSE(type("DSLSettingsVCIEditBox", text));
    }
    // A refused text leaves the box as it was, here the "0" of the last case.
    EXPECT_EQ(property("DSLSettingsVPIEditBox", "Text"), "0");
}

TEST_F(DslSettingsPagesTest, aRepeatedQuestionShowsTheProblemUnlessCredentialsWereSkipped) {
    struct Case {
        bool firstTime, skipped;
        const char *back, *problem;
    };
    // Both rows are repeated questions, so Back is off in both and only the skipped flag decides
    // whether the problem is shown.
    const Case cases[] = {{false, false, "false", "true"}, {false, true, "false", "false"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstTime << c.skipped);
        askDslQuestion(c.firstTime, c.skipped);
        EXPECT_EQ(binding("BackButtonEnabled"), c.back);
        EXPECT_EQ(binding("ProblemStillNotFixed"), c.problem);
        EXPECT_EQ(binding("RouterType"), "UnknownRouter"); // no step found the router yet
        finishRun();
    }
    // On the first question the page is reached from the region page, with Back.
    askDslQuestion(true);
    check("DslRegionsCheckbox", true);
    press("Next");
    EXPECT_EQ(binding("BackButtonEnabled"), "true");
    EXPECT_EQ(binding("ProblemStillNotFixed"), "false");
}

TEST_F(DslSettingsPagesTest, theTypePageSelectsTheWorkersTypeAndAnswers) {
    struct Case {
        long long workerType;
        const char* selected;
    };
    // Types 0 to 3 each have their own button. 5 selects the routed button, and so do 4 and -1,
    // which shows that a number without a button falls back to it.
    const Case cases[] = {{0, "DSLTypePPPoERadioButton"},      {1, "DSLTypePPPoARadioButton"},
                          {2, "DSLTypeIPoARadioButton"},       {3, "DSLType1483BridgedDynamicRadioButton"},
                          {5, "DSLType1483RoutedRadioButton"}, {4, "DSLType1483RoutedRadioButton"},
                          {-1, "DSLType1483RoutedRadioButton"}};
    askDslQuestion(false);
    const char* buttons[] = {"DSLTypePPPoERadioButton", "DSLTypePPPoARadioButton", "DSLTypeIPoARadioButton",
                             "DSLType1483BridgedDynamicRadioButton", "DSLType1483RoutedRadioButton"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workerType);
        // The page takes its selection from the worker when it is entered, so the type is stored
        // first and the page entered again for each case, all within one question.
        runningWorker->setThreadObject(mac::Value(c.workerType), WorkerKey::kDslSettingsType);
        enter(pages.at(kType));
        // Checking all five buttons proves that the previous case's selection is gone as well. The
        // std::string makes this a comparison of text, not of pointers.
        for (const char* button : buttons)
            EXPECT_EQ(boolProperty(button, "Selected"), std::string(button) == c.selected) << button;
    }
}

TEST_F(DslSettingsPagesTest, theTypeDecidesWhatFollowsTheTypePage) {
    struct Case {
        const char* button; // none selected when null
        bool firstTime;
        long long sent;
        const char* page; // none: the worker goes on
    };
    // Routed (5) and IPoA (2) need addresses, so the static page follows. With no button selected
    // the page behaves as for routed. Bridged dynamic needs nothing more and the worker goes on,
    // as it does for PPPoE on a first question, while PPPoA on a repeated question leads to the
    // credentials page.
    const Case cases[] = {
        {nullptr, false, 5, kStatic},
        {"DSLTypeIPoARadioButton", false, 2, kStatic},
        {"DSLType1483BridgedDynamicRadioButton", false, 3, nullptr},
        {"DSLTypePPPoERadioButton", true, 0, nullptr},
        {"DSLTypePPPoARadioButton", false, 1, "PPPOECrendentialsPageStateIdentifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "none");
        askDslQuestion(c.firstTime);
        enter(pages.at(kType));
        // Every button is written, true or false, to override what the page selected on entry. The
        // null test comes first because a std::string must not be compared with a null pointer.
        for (const char* id : {"DSLTypePPPoERadioButton", "DSLTypePPPoARadioButton", "DSLTypeIPoARadioButton",
                               "DSLType1483BridgedDynamicRadioButton", "DSLType1483RoutedRadioButton"})
            window->element(id)->setValueForProperty(
                std::string(c.button && std::string(id) == c.button ? "true" : "false"), "Selected");
        advancedTo.clear();
        press("Next");
        if (c.page) {
            EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
            // When another page follows, the type is already stored with the worker although the
            // question is still open.
            EXPECT_EQ(dslpages::workerNumber(WorkerKey::kDslSettingsType), c.sent);
            EXPECT_TRUE(workerWaits());
        } else {
            EXPECT_TRUE(advancedTo.empty());
            EXPECT_EQ(global->valueForBinding("Working"), "true");
            ASSERT_TRUE(workerAnswered());
            EXPECT_EQ(answered(WorkerKey::kDslSettingsType), mac::Value(c.sent));
        }
        finishRun();
    }
}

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
        // Next looks only at the range of each box. The rules between the addresses are applied
        // when it is pressed, and a refusal disables it until something is typed again.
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
    EXPECT_EQ(binding("StaticIPInvalid"), "false");
    EXPECT_EQ(binding("StaticDNSIPInvalid"), "false");
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    ASSERT_TRUE(workerAnswered());
    EXPECT_EQ(answered(WorkerKey::kDslSettingsIp), mac::Value(0x0A01A8C0LL));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsSubnet), mac::Value(0x00FFFFFFLL));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsGateway), mac::Value(0x0101A8C0LL));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsDNS), mac::Value(0x0101A8C0LL));
    // The line numbers and the type come from the pages passed in reachStaticPage and travel in
    // the same answer as the addresses.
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
    // The other fifteen boxes stay good, so this one alone switches Next off and on: 256 is taken
    // as text but is out of range, and an empty box counts as missing.
    ASSERT_TRUE(type("DSLStaticSettingsDNSByte4", "256"));
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    ASSERT_TRUE(type("DSLStaticSettingsDNSByte4", ""));
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    ASSERT_TRUE(type("DSLStaticSettingsDNSByte4", "9"));
    EXPECT_EQ(binding("NextButtonEnabled"), "true");
    // Any other element leaves Next disabled.
    EXPECT_TRUE(current->canElementChangeTextTo(window->element("DSLSettingsVPIEditBox"), "8"));
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
}

TEST_F(DslSettingsPagesTest, backFromTheAddressesGoesWhereTheyWereAskedFrom) {
    struct Case {
        std::optional<long long> region, isp;
        bool firstTime;
        long long type;
        const char* page;
    };
    // The rows with region 7 and provider 2 differ only in the flag and the type: a repeated
    // question or type 0 sends Back to the type page instead of the provider list.
    const Case cases[] = {
        {-1, -1, true, 2, kRegion},                   // only the region's unnamed entry: nothing else was asked
        {7, 2, true, 5, kIspList},                    // a listed routed provider
        {7, 2, true, 2, kIspList},                    // ... or IPoA
        {std::nullopt, std::nullopt, true, 2, kType}, // the type chosen on the type page
        {7, 2, false, 5, kType},                      // asked again
        {7, 2, true, 0, kType},
    };
    askDslQuestion(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.value_or(99) << " " << c.isp.value_or(99) << " " << c.type);
        auto set = [this](const std::optional<long long>& value, const char* key) {
            // An empty std::any replaces the number a previous case stored, so a row without a
            // value really has none.
            runningWorker->setThreadObject(value ? std::any(mac::Value(*value)) : std::any(), key);
        };
        set(c.region, WorkerKey::kRegionSelected);
        set(c.isp, WorkerKey::kIspSelected);
        set(c.type, WorkerKey::kDslSettingsType);
        runningWorker->setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime);
        enter(pages.at(kStatic));
        advancedTo.clear();
        press("Back");
        EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
    }
}

// These are the addresses accepted with a worker waiting, so the refused Next comes from the
// missing worker and not from a rule.
TEST_F(DslSettingsPagesTest, withoutAWorkerTheAddressPageNeverShowsWorking) {
    enter(pages.at(kStatic));
    typeAddress("IP", "192.168.1.10");
    typeAddress("Subnet", "255.255.255.0");
    typeAddress("Gateway", "192.168.1.1");
    typeAddress("DNS", "192.168.1.1");
    EXPECT_FALSE(current->handleControlHit(window->element("NextButton")));
    EXPECT_NE(global->valueForBinding("Working"), "true");
}

} // namespace
