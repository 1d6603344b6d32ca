// Whole set-ups through the real wizard on a display, played by the keyboard from the end-to-end suite's answers
// files: the pages in the order they show, each one kept as a screenshot.

#include "setup/endtoendgui/SetupOnScreen.h"

#include <gtest/gtest.h>

namespace {

using namespace endtoendgui;
using endtoend::Link;

class WholeSetUpsOnScreen : public SetupOnScreen {};

TEST_F(WholeSetUpsOnScreen, FactoryFreshRouterOverWiFi) {
    const RunRecord headless = playHeadlessFirst("factory-fresh-wifi", "factory-fresh.plist", Link::WiFi);
    const ScreenRun& run = playOnScreen("factory-fresh-wifi");
    EXPECT_TRUE(run.ended) << run.problem << " after " << testing::PrintToString(run.pages) << "\n" << log_->text();
    ASSERT_FALSE(run.pages.empty());
    EXPECT_EQ(run.pages.back(), "SuccessPage") << testing::PrintToString(run.pages) << "\n" << log_->text();
    const RunRecord screen = record(run.pages.back() == "SuccessPage", 0);
    EXPECT_EQ(screen.setUp, headless.setUp);
    EXPECT_EQ(screen.routerCalls, headless.routerCalls);
    EXPECT_EQ(screen.files, headless.files);
    EXPECT_FALSE(screen.files.empty());
}

} // namespace
