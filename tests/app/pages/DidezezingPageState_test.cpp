// The connecting page: the worker started once per session and the progress bar set up on every entry.

#include "app/pages/PagesTestSupport.h"

#include "app/pages/DidezezingPageState.h"
#include "engine/VazavevAduroroShared.h"

namespace {

using apptest::parkUntil;
using pagestest::ConnectingPagesTest;

TEST_F(ConnectingPagesTest, theWorkerStartsOnceAndTheBarIsSetUpOnEveryEntry) {
    useSteps(parkUntil(release));
    global->setValueForBinding(std::string("DSLRouterRJ11"), "RouterType");
    auto page = addPage<DidezezingPageState>(kDidezezingPageStateIdentifier, "DidezezingPage");
    enter(page);
    auto w = followWorker();
    EXPECT_TRUE(page->persistentFlag(kUserClickedNextOnFirstPageKey));
    EXPECT_TRUE(page->persistentFlag(kHaveStartedVazavevAduroroThreadKey));
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "false");
    EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), "true");
    ASSERT_TRUE(pumpUntil([&w] { return w->threadRunning(); }));
    EXPECT_EQ(GetExpectedRouterType(w->shared()), RouterType::DSLRouterRJ11);
    // "HSCThreadStarted": no retrying without limit.
    ASSERT_TRUE(pumpUntil([&w] { return !w->boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely); }));

    // The bar moves while the wizard works, and stands while it waits for the user.
    ProgressTimerWrapper& bar = ProgressTimerWrapper::progressTimer();
    bar.setRange(0, 50, 5, 10091);
    const auto before = bar.timer().currentTick();
    global->setValueForBinding(std::string("false"), "Working");
    page->timerCallback();
    EXPECT_EQ(bar.timer().currentTick(), before);
    global->setValueForBinding(std::string("true"), "Working");
    for (int i = 0; i < 5; ++i)
        page->timerCallback();
    EXPECT_GT(bar.timer().currentTick(), before);

    // Back on the page in the same session: the bar starts afresh, the worker is not started again.
    page->exit();
    enter(page);
    EXPECT_EQ(global->valueForBinding("ProgressBarProgress"), "0");
    EXPECT_EQ(VazavevAduroroThreadObject::globalObject(), w);
    bar.stop();
}

} // namespace
