// The headless web view: only addresses the navigation policy allows reach the display backend; a refused one
// leaves the view as it was.

#include "mac/appkit/WebView.h"

#include <gtest/gtest.h>

#include <vector>

#include "mac/Journal.h"
#include "mac/UrlParts.h"
#include "support/TempRoot.h"

namespace {

TEST(AppKitWebView, OnlyAllowedAddressesAreLoaded) {
    testsupport::TempRoot root;
    root.writeFile("/Library/Pages/page.html", "<html></html>");
    mac::Journal::clear();
    mac::WebView view(mac::Rect::make(0, 0, 200, 100));
    std::vector<std::string> loaded;
    int settingsChanges = 0;
    view.setPeer({[&](const mac::WebNavigation& navigation) { loaded.push_back(navigation.loadURL); },
                  [&] { ++settingsChanges; }});
    const std::string page = mac::fileURLForPath(root.host("/Library/Pages/page.html").string());
    const struct {
        const char* url;
        bool allowed;
        std::string shown; // the view's URL afterwards
    } steps[] = {
        {"file:///Library/Pages/page.html", true, page},
        {"http://93.184.216.34/", false, page},
        {"http://127.0.0.1:8080/help", true, "http://127.0.0.1:8080/help"},
        {"https://www.example.com/", false, "http://127.0.0.1:8080/help"},
    };
    std::vector<std::string> expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.url);
        EXPECT_EQ(view.loadURL(step.url), step.allowed);
        EXPECT_EQ(view.mainFrameURL(), step.shown);
        if (step.allowed)
            expected.push_back(step.shown);
        EXPECT_EQ(loaded, expected);
    }
    EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), 2u);
    view.setMaintainsBackForwardList(false);
    view.setApplicationNameForUserAgent("Setup/1.0");
    EXPECT_FALSE(view.maintainsBackForwardList());
    EXPECT_EQ(view.applicationNameForUserAgent(), "Setup/1.0");
    EXPECT_EQ(settingsChanges, 2);
}

} // namespace
