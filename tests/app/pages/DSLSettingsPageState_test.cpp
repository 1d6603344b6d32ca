// The DSL line page over the wizard's content file and a worker waiting on the DSL question: the boxes'
// ranges and digits, and what a repeated question shows.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

TEST_F(DslSettingsPagesTest, lineBoxesEnableNextOnlyWithinTheirRangesAndTakeDigitsOnly) {
    askDslQuestion(false);
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    struct Case {
        const char *vpi, *vci;
        bool next;
    };
    const Case cases[] = {{"8", "35", true},     {"256", "35", false}, {"8", "", false}, {"255", "65535", true},
                          {"0", "65536", false}, {"", "35", false},    {"0", "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vpi) + "/" + c.vci);
        ASSERT_TRUE(type("DSLSettingsVPIEditBox", c.vpi));
        ASSERT_TRUE(type("DSLSettingsVCIEditBox", c.vci));
        EXPECT_EQ(binding("NextButtonEnabled"), c.next ? "true" : "false");
    }
    for (const char* text : {"8a", "-1", " 8", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(type("DSLSettingsVPIEditBox", text));
        EXPECT_FALSE(type("DSLSettingsVCIEditBox", text));
    }
    EXPECT_EQ(property("DSLSettingsVPIEditBox", "Text"), "0");
}

TEST_F(DslSettingsPagesTest, aRepeatedQuestionShowsTheProblemUnlessCredentialsWereSkipped) {
    struct Case {
        bool firstTime, skipped;
        const char *back, *problem;
    };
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

} // namespace
