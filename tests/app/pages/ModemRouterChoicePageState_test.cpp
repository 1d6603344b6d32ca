// The modem-router choice page over the wizard's content file: the router type it names, and Cancel.

#include "app/pages/DslPageTestSupport.h"

namespace {

using namespace dsltest;

// Enters the page once per router type, sets the choice by the Selected property of one element
// before pressing Next, and reads back the global RouterType and the recorded advance. Both
// choices lead to the same page, so RouterType alone tells them apart.
TEST_F(DslRegionPagesTest, modemRouterChoiceNamesTheRouterTypeAndCancelEndsTheWizard) {
    for (const auto& [behindModem, type] :
         std::vector<std::pair<bool, std::string>>{{true, "DSLRouterRJ45"}, {false, "DSLRouterRJ11"}}) {
        SCOPED_TRACE(type);
        navigate = false;
        enter(pages.at(kModemChoice));
        EXPECT_EQ(binding("BackButtonEnabled"), "false");
        EXPECT_EQ(binding("NextButtonEnabled"), "true");
        window->element("ModemRouterChoiceRouter")
            ->setValueForProperty(std::string(behindModem ? "true" : "false"), "Selected");
        // Emptied before the press, since the comparison below expects this press's target alone.
        advancedTo.clear();
        press("Next");
        EXPECT_EQ(global->valueForBinding("RouterType"), type);
        EXPECT_EQ(advancedTo, std::vector<std::string>{"HotspotInstructionsPageStateIdentifier"});
    }
    advancedTo.clear();
    press("Cancel");
    EXPECT_EQ(advancedTo, std::vector<std::string>{""});
}

} // namespace
