// The failure page: what it says of the router as far as it is known, its buttons, the report alert, and
// the quit without asking.

#include "app/pages/PagesTestSupport.h"

#include "app/pages/FailurePageState.h"
#include "services/AlertPanels.h"

namespace {

using apptest::controlElement;
using apptest::parkUntil;
using pagestest::EndPagesTest;

// The failure page says what the run left of the router as far as it is known: the worker's record in the
// failure's error, else (a page gave up on a question while the worker waits, and Close quits it) whether the
// run has changed the router yet; nothing when nothing is known.
TEST_F(EndPagesTest, theFailurePageSaysWhatIsKnownOfTheRouter) {
    struct Case {
        const char* name;
        const char* recorded; // the error's record; null: a page's own error, without one
        bool running;         // the worker still runs (waiting on a question)
        bool changed;         // ... having changed the router
        const char* router;   // the page's binding
    };
    const Case cases[] = {
        {"put back", "restored", false, false, "restored"},
        {"nothing changed", "unchanged", false, false, "unchanged"},
        {"not put back", "not restored", false, false, "not restored"},
        {"nothing known", nullptr, false, false, ""},
        {"given up before a change", nullptr, true, false, "unchanged"},
        {"given up after a change", nullptr, true, true, "not restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VazavevAduroroThreadObject::invalidateGlobalObject();
        release->store(false);
        ended = false;
        if (c.running) {
            auto park = parkUntil(release);
            auto w = startWorker([park, changed = c.changed](VazavevAduroroThreadObject& worker) {
                if (changed)
                    worker.setRestoreIfCancelled(true);
                return park(worker);
            });
            ASSERT_TRUE(pumpUntil([&w, &c] { return w->threadRunning() && w->doRestoreIfCancelled() == c.changed; }));
        }
        mac::Value info(mac::Dictionary{});
        if (c.recorded)
            info.set(VazavevAduroroError::kRouterKey, std::string(c.recorded));
        auto page = addPage<FailurePageState>(kFailurePageStateIdentifier, "FailurePage");
        page->setVazavevAduroroError(VazavevAduroroError::errorWithCode(kVAErrorClientConnection, info));
        enter(page);
        EXPECT_EQ(page->valueForBinding("RouterAfterRun"), c.router);
        EXPECT_EQ(page->valueForBinding("FailureReason"), "The computer could not reach the router.");
        page->exit();
        endWorker();
        // What the run posted at its end belongs to no later case.
        NotificationReceiver::globalReceiver().reset();
    }
}

TEST_F(EndPagesTest, theFailurePageQuitsWithoutAskingAndSaysWhereAReportGoesInASheet) {
    auto page = addPage<FailurePageState>(kFailurePageStateIdentifier, "FailurePage");
    enter(page);
    EXPECT_EQ(page->valueForBinding("BackNextButtonsVisible"), "false");
    EXPECT_EQ(page->valueForBinding("CancelButtonEnabled"), "true");
    EXPECT_EQ(page->valueForBinding("CancelButtonText"), "Close");

    // A sheet over the wizard, not an alert of the system's apart from it.
    EXPECT_TRUE(page->handleControlHit(controlElement("ReportDetails")));
    EXPECT_EQ(host->sheets, std::vector<std::string>{"ReportProblem.zinq"});
    EXPECT_TRUE(mac::Journal::entries(kAlertPanelJournalKind).empty());
    EXPECT_TRUE(advancedTo.empty());

    // Closing buttons of a sheet the page does not have are taken and do nothing.
    EXPECT_TRUE(page->handleControlHit(controlElement("Ok")));
    EXPECT_TRUE(advancedTo.empty());

    EXPECT_FALSE(page->exitEnabled());
    EXPECT_TRUE(page->applicationShouldTerminate());
    EXPECT_TRUE(page->exitEnabled());
    EXPECT_EQ(host->sheets, std::vector<std::string>{"ReportProblem.zinq"});
    EXPECT_TRUE(page->handleControlHit(controlElement("CancelButton", "Cancel")));
    EXPECT_EQ(advancedTo, std::vector<std::string>{""});
}

} // namespace
