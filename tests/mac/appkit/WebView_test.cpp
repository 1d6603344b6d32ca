// The headless web view: only addresses the navigation policy allows, with the view's web folder, reach the
// display backend; a refused one leaves the view as it was.

#include "mac/appkit/WebView.h"

#include <gtest/gtest.h>

#include <vector>

#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

namespace {

// Runs a fixed list of addresses through one view and checks three things after each: the result
// of the load, the address shown, and the addresses handed to the peer.
TEST(AppKitWebView, OnlyAllowedAddressesAreLoaded) {
    testsupport::TempRoot root;
    root.writeFile("/Library/Pages/page.html", "<html></html>");
    root.writeFile("/Library/Other/other.html", "<html></html>");
    // Gives maker.test on port 80 an endpoint. The step for that host names no port, and 80 is the
    // default for http.
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"maker.test:80", "127.0.0.9:41000"}}));
    // Entries left by earlier tests would spoil the count of refusals at the end.
    mac::Journal::clear();
    mac::WebView view(mac::Rect::make(0, 0, 200, 100));
    std::vector<std::string> loaded;
    int settingsChanges = 0;
    view.setPeer({[&](const mac::WebNavigation& navigation) { loaded.push_back(navigation.loadURL); },
                  [&] { ++settingsChanges; }});
    const std::string page = "web-folder:///Library/Pages/page.html";
    // The first two steps load the same file, and only the web folder differs. An allowed file is
    // shown under the web-folder scheme instead of its file address, and a refused step keeps the
    // address of the last allowed one.
    const struct {
        const char* url;
        const char* webFolder;
        bool allowed;
        std::string shown; // the view's URL afterwards
    } steps[] = {
        {"file:///Library/Pages/page.html", "", false, ""},
        {"file:///Library/Pages/page.html", "/Library/Pages", true, page},
        {"file:///Library/Other/other.html", "/Library/Pages", false, page},
        {"http://93.184.216.34/", "/Library/Pages", false, page},
        {"http://maker.test/help", "/Library/Pages", true, "http://maker.test/help"},
        {"http://127.0.0.1:8080/help", "/Library/Pages", false, "http://maker.test/help"},
        {"https://www.example.com/", "/Library/Pages", false, "http://maker.test/help"},
    };
    std::vector<std::string> expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.url);
        view.setWebFolder(step.webFolder);
        EXPECT_EQ(view.loadURL(step.url), step.allowed);
        EXPECT_EQ(view.mainFrameURL(), step.shown);
        if (step.allowed)
            expected.push_back(step.shown);
        // Compares the whole list, so a refused address that reached the peer would fail here.
        EXPECT_EQ(loaded, expected);
    }
    // Two of the seven steps are allowed, which leaves five refusals.
    EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), 5u);
    view.setMaintainsBackForwardList(false);
    view.setApplicationNameForUserAgent("Setup/1.0");
    EXPECT_FALSE(view.maintainsBackForwardList());
    EXPECT_EQ(view.applicationNameForUserAgent(), "Setup/1.0");
    // One call for each of the two setters above; setting the web folder in the loop added none.
    EXPECT_EQ(settingsChanges, 2);
}

} // namespace
