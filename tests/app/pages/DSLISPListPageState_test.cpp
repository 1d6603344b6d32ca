// The DSL provider list page over the shipped provider list, the wizard's content file and a worker waiting
// on the DSL question: the named providers, "not in the list", a provider with fixed addresses, and Next
// without a worker.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

TEST_F(DslRegionPagesTest, namedProvidersAreListedWithNothingSelected) {
    askDslQuestion();
    ASSERT_TRUE(selectRow("DslRegionsListBox", "Argentina"));
    press("Next");
    ASSERT_EQ(currentId(), kIspList);
    // Only the named entries, in the list's order; the unnamed one stands behind the check box.
    EXPECT_EQ(rowTexts("DslIspsListBox"), (std::vector<std::string>{"Arvel Net", "Brisk Online"}));
    EXPECT_EQ(intProperty("DslIspsListBox", "SelectedIndex"), -1);
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    EXPECT_EQ(binding("BackButtonEnabled"), "true");
    ASSERT_TRUE(selectRow("DslIspsListBox", "Brisk Online"));
    EXPECT_EQ(binding("NextButtonEnabled"), "true");
    press("Next");
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    ASSERT_TRUE(workerAnswered());
    EXPECT_EQ(answered(WorkerKey::kIspSelected), mac::Value(1));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsType), mac::Value(1));
    EXPECT_EQ(answered(WorkerKey::kDslSettingsMux), mac::Value(1));
}

TEST_F(DslRegionPagesTest, providerNotListedTakesTheRegionsLineOrNoneAndNeverEndsTheWizard) {
    struct Case {
        const char* region;
        const char* vpi; // the settings page's box afterwards
    };
    // Argentina has an unnamed entry (8/35); Brazil lists named providers only.
    const Case cases[] = {{"Argentina", "8"}, {"Brazil", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        window->element("DslRegionsListBox")->setValueForProperty(std::string("-1"), "SelectedIndex");
        askDslQuestion();
        window->element("DSLSettingsVPIEditBox")->setValueForProperty(std::string(), "Text");
        ASSERT_TRUE(selectRow("DslRegionsListBox", c.region));
        press("Next");
        ASSERT_EQ(currentId(), kIspList);
        check("DslIspsCheckbox", true);
        EXPECT_EQ(binding("NextButtonEnabled"), "true");
        advancedTo.clear();
        press("Next");
        EXPECT_EQ(advancedTo, std::vector<std::string>{kSettings});
        EXPECT_EQ(currentId(), kSettings);
        EXPECT_EQ(property("DSLSettingsVPIEditBox", "Text"), c.vpi);
        EXPECT_FALSE(dslpages::workerHas(WorkerKey::kIspSelected));
        EXPECT_TRUE(workerWaits());
        finishRun();
    }
}

TEST_F(DslRegionPagesTest, aProviderWithFixedAddressesLeadsToThemAndBackLeadsToTheList) {
    askDslQuestion();
    ASSERT_TRUE(selectRow("DslRegionsListBox", "Austria"));
    press("Next");
    ASSERT_TRUE(selectRow("DslIspsListBox", "Elmer DSL")); // RFC 1483 routed
    press("Next");
    EXPECT_EQ(currentId(), kStatic);
    EXPECT_EQ(dslpages::workerNumber(WorkerKey::kIspSelected), 2);
    EXPECT_TRUE(workerWaits());
    press("Back");
    EXPECT_EQ(currentId(), kIspList);
    // Back from the list forgets the provider.
    press("Back");
    EXPECT_EQ(currentId(), kRegion);
    EXPECT_FALSE(dslpages::workerHas(WorkerKey::kIspSelected));
}

TEST_F(DslRegionPagesTest, withoutAWorkerTheProviderListLeavesNextToTheWizard) {
    enter(pages.at(kIspList));
    window->element("DslIspsCheckbox")->setValueForProperty(std::string("false"), "Checked");
    auto next = window->element("NextButton");
    EXPECT_FALSE(current->handleControlHit(next));
}

} // namespace
