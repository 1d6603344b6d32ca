// The instructions page: Back open only after a DSL choice, its targets, and the wired detection that
// chooses the cable sequence's first page and is kept in the session.

#include "app/pages/PagesTestSupport.h"

#include "app/pages/HotspotInstructionsPageState.h"

namespace {

using apptest::controlElement;
using pagestest::ConnectingPagesTest;

TEST_F(ConnectingPagesTest, instructionsBackIsOpenOnlyAfterADslChoiceAndLeadsToThatChoice) {
    struct Case {
        const char* routerType;
        const char* backEnabled;
    };
    const Case cases[] = {
        {"Router", "false"}, {"DSLRouterRJ11", "true"}, {"DSLRouterRJ45", "true"}, {"UnknownRouter", "false"}};
    auto page = addPage<HotspotInstructionsPageState>(kHotspotInstructionsPageStateIdentifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routerType);
        global->setValueForBinding(std::string(c.routerType), "RouterType");
        enter(page);
        EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), c.backEnabled);
        EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "true");
        EXPECT_EQ(global->valueForBinding("BackNextButtonsVisible"), "true");
        page->exit();
        // The start metric sent on each entry finishes on the main loop.
        EXPECT_TRUE(pumpUntil([&page] { return !page->startMetricPending(); }));
    }
    struct Hit {
        const char* known;
        const char* target; // "" for none: the wizard ends
    };
    const Hit hits[] = {
        {"Back", kModemRouterChoicePageStateIdentifier}, {"Next", kDidezezingPageStateIdentifier}, {"Cancel", ""}};
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.known);
        advancedTo.clear();
        EXPECT_TRUE(page->handleControlHit(controlElement(std::string(hit.known) + "Button", hit.known)));
        EXPECT_EQ(advancedTo, std::vector<std::string>{hit.target});
    }
}

TEST_F(ConnectingPagesTest, wiredDetectionChoosesTheUnplugPageAndIsKeptInTheSession) {
    auto page = addPage<HotspotInstructionsPageState>(kHotspotInstructionsPageStateIdentifier);
    enter(page);
    EXPECT_TRUE(page->handleControlHit(controlElement("WANCableDetails")));
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    // A second hit while it runs starts nothing new.
    EXPECT_TRUE(page->handleControlHit(controlElement("WANCableDetails")));
    ASSERT_TRUE(pumpUntil([this] { return !advancedTo.empty(); }));
    EXPECT_EQ(advancedTo.size(), 1u);
    EXPECT_EQ(advancedTo.front(), page->wired() ? "HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"
                                                : "HotspotInstructionsWiredUnplugFromModemPageStateIdentifier");
    EXPECT_EQ(global->valueForBinding("Working"), "false");
    page->commitToSessionData(session);
    EXPECT_EQ(std::any_cast<bool>(session.valueForSessionDictionaryKey(kSetupVazavevAduroroedWiredKey)), page->wired());
    EXPECT_TRUE(pumpUntil([&page] { return !page->startMetricPending(); }));
}

} // namespace
