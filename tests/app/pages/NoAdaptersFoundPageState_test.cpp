// The no-adapters page: the question asked twice on its page, then the failure page.

#include "app/pages/PagesTestSupport.h"

#include "app/pages/NoAdaptersFoundPageState.h"

namespace {

using pagestest::ConnectingPagesTest;

// Posts the worker's missing-adapter notification three times from the connecting page and checks,
// after each, the path of pages advanced to.
TEST_F(ConnectingPagesTest, aMissingAdapterIsAskedTwiceOnItsPageThenFails) {
    navigate = true;
    auto connecting = addPage(kDidezezingPageStateIdentifier);
    auto missing = addPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageStateIdentifier", "NoAdaptersFoundPage");
    addPage(kFailurePageStateIdentifier);
    userClickedNext();
    enter(connecting);
    // Rows one and two are equal because the second post adds no step: the question page stays
    // current and sets its still-not-fixed binding instead. The third post adds the failure page.
    const std::vector<std::string> expected[] = {
        {"NoAdaptersFoundPageStateIdentifier"},
        {"NoAdaptersFoundPageStateIdentifier"},
        {"NoAdaptersFoundPageStateIdentifier", kFailurePageStateIdentifier},
    };
    for (int time = 0; time < 3; ++time) {
        SCOPED_TRACE(time + 1);
        post("HSCNoAdaptersFound");
        mac::MainLoop::main().drain();
        EXPECT_EQ(advancedTo, expected[time]);
        if (time == 1) {
            EXPECT_EQ(current, missing);
            EXPECT_EQ(missing->valueForBinding("ProblemStillNotFixed"), "true");
        }
    }
    // Three posts give two views, as the last one leads to the failure page.
    EXPECT_EQ(missing->countPageViews(), 2);
    EXPECT_EQ(recordedCode(), 2004);
}

} // namespace
