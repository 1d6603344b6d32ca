// The DSL region page over the shipped provider list, the wizard's content file and a worker waiting on
// the DSL question: a region with its line alone, the check box, the double click, and the rows in Hebrew.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

TEST_F(DslRegionPagesTest, aRegionWithOnlyItsUnnamedEntrySkipsTheProviderList) {
    struct Case {
        const char* region;
        bool resumes;     // the worker goes on at once
        const char* page; // else the page that follows
        long long ispSelected;
        long long vpi, vci, mux, internetType;
    };
    const Case cases[] = {
        {"Australia", true, kRegion, 0, 8, 35, 1, 1}, // PPPoA
        {"Belgium", false, kStatic, -1, 8, 35, 0, 2}, // IPoA: the fixed addresses follow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        window->element("DslRegionsListBox")->setValueForProperty(std::string("-1"), "SelectedIndex");
        askDslQuestion();
        EXPECT_EQ(binding("NextButtonEnabled"), "false");
        ASSERT_TRUE(selectRow("DslRegionsListBox", c.region));
        EXPECT_EQ(binding("NextButtonEnabled"), "true");
        press("Next");
        EXPECT_EQ(currentId(), c.page);
        // The line goes into the DSL settings page's boxes too.
        EXPECT_EQ(property("DSLSettingsVPIEditBox", "Text"), std::to_string(c.vpi));
        EXPECT_EQ(property("DSLSettingsVCIEditBox", "Text"), std::to_string(c.vci));
        EXPECT_EQ(intProperty("DSLSettingsMUXDropDown", "SelectedIndex"), c.mux);
        if (c.resumes) {
            EXPECT_EQ(global->valueForBinding("Working"), "true");
            ASSERT_TRUE(workerAnswered());
            EXPECT_EQ(answered(WorkerKey::kIspSelected), mac::Value(c.ispSelected));
            EXPECT_EQ(answered(WorkerKey::kDslSettingsVpi), mac::Value(c.vpi));
            EXPECT_EQ(answered(WorkerKey::kDslSettingsVci), mac::Value(c.vci));
            EXPECT_EQ(answered(WorkerKey::kDslSettingsMux), mac::Value(c.mux));
            EXPECT_EQ(answered(WorkerKey::kDslSettingsType), mac::Value(c.internetType));
        } else {
            EXPECT_TRUE(workerWaits());
            EXPECT_EQ(dslpages::workerNumber(WorkerKey::kIspSelected), c.ispSelected);
            EXPECT_EQ(dslpages::workerNumber(WorkerKey::kDslSettingsType), c.internetType);
            // Back from the addresses returns to the region page.
            press("Back");
            EXPECT_EQ(currentId(), kRegion);
        }
        finishRun();
    }
}

TEST_F(DslRegionPagesTest, theRegionCheckBoxDisablesTheListAndLeadsToTheLineSettings) {
    askDslQuestion();
    check("DslRegionsCheckbox", true);
    EXPECT_TRUE(boolProperty("DslRegionsListBox", "Disabled"));
    EXPECT_EQ(intProperty("DslRegionsListBox", "DisabledOpacity"), 50);
    EXPECT_EQ(binding("NextButtonEnabled"), "true");
    check("DslRegionsCheckbox", false);
    EXPECT_EQ(intProperty("DslRegionsListBox", "DisabledOpacity"), 0);
    EXPECT_EQ(binding("NextButtonEnabled"), "false");
    check("DslRegionsCheckbox", true);
    press("Next");
    EXPECT_EQ(currentId(), kSettings);
    EXPECT_EQ(dslpages::workerNumber(WorkerKey::kRegionSelected), -1);
    EXPECT_FALSE(dslpages::workerHas(WorkerKey::kIspSelected));
    EXPECT_EQ(binding("NextButtonEnabled"), "false"); // nothing filled in
    // Back (no provider chosen) returns to the region page, whose check box reads the choice back.
    press("Back");
    EXPECT_EQ(currentId(), kRegion);
    EXPECT_TRUE(boolProperty("DslRegionsCheckbox", "Checked"));
}

// The press itself needs the window on screen (the appkit test presses the default button).
TEST_F(DslRegionPagesTest, aDoubleClickIsTakenOnTheListOnly) {
    askDslQuestion();
    EXPECT_FALSE(current->handleControlDoubleClicked(window->element("DslRegionsCheckbox")));
    EXPECT_TRUE(current->handleControlDoubleClicked(window->element("DslRegionsListBox")));
    enter(pages.at(kIspList));
    EXPECT_FALSE(current->handleControlDoubleClicked(window->element("DslRegionsListBox")));
    EXPECT_TRUE(current->handleControlDoubleClicked(window->element("DslIspsListBox")));
}

class DslRegionPagesHebrewTest : public DslPageTest {
protected:
    DslRegionPagesHebrewTest() : DslPageTest(1037) { HSResourceLoader::resourceLoader()->setLcid(1037); }
};

TEST_F(DslRegionPagesHebrewTest, rowsAreLaidOutLeftToRightAndAlignedRight) {
    askDslQuestion();
    auto list = window->element("DslRegionsListBox");
    ASSERT_TRUE(list);
    const auto rows = list->children();
    ASSERT_EQ(rows.size(), 61u);
    auto expected = ZinqParser::parserWithHost(window->host)->createElement("Text");
    expected->setValueForProperty(std::string("LeftToRight"), "LayoutDirection");
    expected->setValueForProperty(std::string("Right"), "HorizontalAlignment");
    for (const auto& row : rows) {
        EXPECT_EQ(row->intValueForProperty("LayoutDirection"), expected->intValueForProperty("LayoutDirection"));
        EXPECT_EQ(row->intValueForProperty("HorizontalAlignment"),
                  expected->intValueForProperty("HorizontalAlignment"));
    }
    EXPECT_TRUE(selectRow("DslRegionsListBox", "בלגיה"));
}

} // namespace
