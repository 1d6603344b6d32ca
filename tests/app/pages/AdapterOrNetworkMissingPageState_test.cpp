// What the no-adapters and no-networks pages share: Next letting the waiting worker look again, Back by
// the set-up key, and the customer-support link.

#include "app/pages/PagesTestSupport.h"

#include "app/pages/NoAdaptersFoundPageState.h"
#include "app/pages/NoSSIDsFoundPageState.h"

namespace {

using apptest::controlElement;
using pagestest::ConnectingPagesTest;

// Drives the no-networks and no-adapters pages directly through a shared fixture. A page enters,
// gets control hits, and is judged by its bindings, the sheets the host was asked for and what a
// scripted worker reports back. The worker test runs on two threads, so it pumps the main loop at
// each hand-over; the settings test depends on the file being written before the shared settings
// are reset.
TEST_F(ConnectingPagesTest, nextOnAMissingAdapterPageLetsTheWaitingWorkerLookAgain) {
    auto page = addPage<NoSSIDsFoundPageState>("NoSSIDsFoundPageStateIdentifier", "NoSSIDsFoundPage");
    userClickedNext();
    enter(page);
    // Without a running worker Next is the wizard's.
    EXPECT_FALSE(page->handleControlHit(controlElement("NextButton", "Next")));

    // Written on the worker's thread and read here: 0 means not answered yet, 1 that ask returned
    // true, -1 that it returned false. Shared ownership keeps it alive for as long as the worker's
    // lambda exists.
    auto asked = std::make_shared<std::atomic<int>>(0);
    auto w = startWorker([asked](VazavevAduroroThreadObject& worker) {
        const bool answered = worker.ask(kHSCAirportNeedsPower);
        asked->store(answered ? 1 : -1);
        // Keeps the worker running after its answer, so that it does not finish while the page is
        // still being checked.
        while (worker.flagsClear())
            mac::Clock::sleepMs(100);
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    });
    // Next is handled by the page only for a waiting worker, so the hit must not come before the
    // question is open.
    ASSERT_TRUE(pumpUntil([&w] { return w->boolThreadValueForKey(WorkerKey::kWaitForUserInput); }));
    EXPECT_TRUE(page->handleControlHit(controlElement("NextButton", "Next")));
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "false");
    ASSERT_TRUE(pumpUntil([asked] { return asked->load() != 0; }));
    EXPECT_EQ(asked->load(), 1);
    w->signalCANCEL();
}

TEST_F(ConnectingPagesTest, backOnTheMissingPagesFollowsTheSetUpKey) {
    auto page = addPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageStateIdentifier", "NoAdaptersFoundPage");
    enter(page);
    EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), "true");
    root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings IsAlreadySetUp=\"true\"></Settings>\n");
    // The page reads the shared settings, so the loaded ones are dropped for the new file to
    // count.
    HSSettings::resetSharedSettings();
    page->initializeUI();
    EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), "false");
    EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "true");
    HSSettings::resetSharedSettings();
}

TEST_F(ConnectingPagesTest, customerSupportOpensItsSheet) {
    auto page = addPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageStateIdentifier", "NoAdaptersFoundPage");
    enter(page);
    EXPECT_TRUE(page->handleControlHit(controlElement("ShowCustomerSupport")));
    EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    EXPECT_FALSE(page->valueForBinding("CustomerSupportUrl").value_or(std::string()).empty());
}

} // namespace
