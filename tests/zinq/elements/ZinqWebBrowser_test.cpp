// The web browser headless: it asks for all the room it is offered, keeps no history, loads an address only
// when it changes (layout passes do not reload), keeps the page shown when the address is empty, shows files of
// its host's web folder only, and loads nothing for an address the web policy refuses or a file path that steps
// up a folder, logging and journalling the refusal once.

#include "zinq/elements/ZinqWebBrowser.h"

#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "mac/WebNavigationPolicy.h"
#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/JovWebBrowser.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

// Tests share one browser at a time: loadBrowser stores the page's root and the browser it finds,
// and view() answers for the browser loaded last.
class ZinqWebBrowserTest : public MarkupTest {
protected:
    void SetUp() override {
        MarkupTest::SetUp();
        // The journal is reached through static calls, so entries can outlast a test. It is
        // emptied here because the tests compare exact entry counts.
        mac::Journal::clear();
        // Set before a page is loaded; a test that wants a host without a web folder resets it
        // before it calls loadBrowser.
        host->webFolderPath = "/Library/Pages";
    }
    // The attributes are pasted into the tag as they stand, so a value has to bring its own
    // quotes. The result is null when the markup does not load or holds no browser, which is why
    // callers assert it.
    std::shared_ptr<ZinqWebBrowser> loadBrowser(const std::string& attributes) {
        root_ =
            load(file("Page.zinq", R"(<VerticalPanel><WebBrowser Id="browser" )" + attributes + "/></VerticalPanel>"));
        host->setRoot(root_);
        browser_ = std::dynamic_pointer_cast<ZinqWebBrowser>(root_ ? root_->findElementWithId("browser") : nullptr);
        return browser_;
    }
    // Null without a browser or when its content view is of another class, so a test asserts it
    // once before using it freely.
    std::shared_ptr<JovWebBrowser> view() const {
        return std::dynamic_pointer_cast<JovWebBrowser>(browser_ ? browser_->contentView() : nullptr);
    }
    std::string systemLog() const { return root.readFile(mac::SystemLog::logFileMacPath()); }

    std::shared_ptr<ZinqElement> root_;
    std::shared_ptr<ZinqWebBrowser> browser_;
};

TEST_F(ZinqWebBrowserTest, DefaultsSizeAndHistory) {
    ASSERT_TRUE(loadBrowser(""));
    EXPECT_TRUE(browser_->boolPropertyWithName(ZinqPropertyName::HasScrollBars));
    EXPECT_TRUE(browser_->boolPropertyWithName(ZinqPropertyName::CanSelectContent));
    EXPECT_EQ(browser_->stringPropertyWithName(ZinqPropertyName::Url), "");
    EXPECT_EQ(browser_->stringPropertyWithName(ZinqPropertyName::UserAgent), "");
    EXPECT_EQ(browser_->desiredContentSizeWithMax({640, 480}), (mac::Size{640, 480}));
    root_->updateLayoutAll();
    ASSERT_TRUE(view());
    EXPECT_FALSE(view()->maintainsBackForwardList());
    EXPECT_EQ(view()->mainFrameURL(), "") << "no address loads nothing";
    EXPECT_FALSE(view()->lastURLRequest());
}

TEST_F(ZinqWebBrowserTest, AnAddressLoadsWhenItChangesAndAnEmptyOneKeepsThePage) {
    root.writeFile("/Library/Pages/a.html", "<p>a</p>");
    root.writeFile("/Library/Pages/b.html", "<p>b</p>");
    ASSERT_TRUE(loadBrowser(R"(Url="file:///Library/Pages/a.html" UserAgent="Setup/1.0")"));
    root_->updateLayoutAll();
    ASSERT_TRUE(view());
    // The address is compared by its end, so the test does not depend on how the test's file tree
    // appears in front of the path.
    const std::string shownA = view()->mainFrameURL();
    EXPECT_TRUE(shownA.ends_with("/Library/Pages/a.html")) << shownA;
    EXPECT_EQ(view()->applicationNameForUserAgent(), "Setup/1.0");

    int loads = 0;
    // The peer is put in after the first layout, so the load of a.html is not counted and the
    // steps start from 0.
    view()->setPeer({[&loads](const mac::WebNavigation&) { ++loads; }, {}});
    // The steps build on each other and loadsAfter is a running total. Setting b.html, then
    // nothing, then b.html again stays at 1: the new address is compared with the page last
    // loaded, not with the last value of Url.
    const struct {
        const char* what;
        std::optional<std::string> url; // none: Url is not set again
        int loadsAfter;
        std::string shownEnd;
    } steps[] = {
        {"a layout pass with the same address", std::nullopt, 0, "/a.html"},
        {"the same address set again", "file:///Library/Pages/a.html", 0, "/a.html"},
        {"another address", "file:///Library/Pages/b.html", 1, "/b.html"},
        {"an empty address keeps the page", "", 1, "/b.html"},
        {"the page's address again after the empty one", "file:///Library/Pages/b.html", 1, "/b.html"},
        {"back to the first", "file:///Library/Pages/a.html", 2, "/a.html"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.url)
            browser_->setValueForProperty(*step.url, ZinqPropertyName::Url);
        root_->updateLayoutAll();
        EXPECT_EQ(loads, step.loadsAfter);
        EXPECT_TRUE(view()->mainFrameURL().ends_with(step.shownEnd)) << view()->mainFrameURL();
    }
    // The peer's callback holds a reference to the local counter, while the browser lives on in
    // the fixture. It is taken out before the counter goes out of scope.
    view()->setPeer({});
    // The empty address counts as no refusal either, so it must not leave an entry.
    EXPECT_TRUE(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).empty());
}

TEST_F(ZinqWebBrowserTest, AHostWithoutAWebFolderLetsItsPagesShowNoFile) {
    root.writeFile("/Library/Pages/a.html", "<p>a</p>");
    // The file is written first and does exist, so the missing folder is what keeps it from
    // loading. An unset folder reaches the view as an empty string.
    host->webFolderPath.reset();
    ASSERT_TRUE(loadBrowser(R"(Url="file:///Library/Pages/a.html")"));
    root_->updateLayoutAll();
    ASSERT_TRUE(view());
    EXPECT_EQ(view()->webFolder(), "");
    EXPECT_EQ(view()->mainFrameURL(), "");
    EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), 1u);
}

TEST_F(ZinqWebBrowserTest, RefusedAddressesLoadNothingAndAreLoggedAndJournalledOnce) {
    root.writeFile("/Library/Pages/a.html", "<p>a</p>");
    root.writeFile("/Library/Other/b.html", "<p>b</p>");
    // The logged text tells two refusals apart: one for a path with a step up, one from the
    // policy. The path that steps up and back would end at an allowed file and is still refused,
    // so the path is judged as written; %2e%2e counts as a step up too.
    const struct {
        const char* what;
        std::string url;
        std::string logged;
    } cases[] = {
        {"a file outside the platform root", "file:///../../etc/passwd", "names a file by a path with"},
        {"a file outside the host's web folder", "file:///Library/Other/b.html",
         "was refused by the web navigation policy"},
        {"a path that steps up a folder and back", "file:///Library/../Library/Pages/a.html",
         "names a file by a path with"},
        {"an encoded step up", "file:///Library/%2e%2e/Library/Pages/a.html", "names a file by a path with"},
        {"a file on another host", "file://server/Pages/a.html", "was refused by the web navigation policy"},
        {"a public address", "http://203.0.113.9/", "was refused by the web navigation policy"},
        {"another scheme", "ftp://127.0.0.1/x", "was refused by the web navigation policy"},
        {"text that is no address", "not a url", "was refused by the web navigation policy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the single entry expected below belongs to the address under
        // test.
        mac::Journal::clear();
        ASSERT_TRUE(loadBrowser(R"(Url="file:///Library/Pages/a.html")"));
        root_->updateLayoutAll();
        // A page is really on show before the bad address is set, so the comparison below can tell
        // a kept page from a blank one.
        const std::string shown = view()->mainFrameURL();
        browser_->setValueForProperty(c.url, ZinqPropertyName::Url);
        root_->updateLayoutAll();
        // The second pass meets the same refused address again; the entry count must stay at 1.
        root_->updateLayoutAll();
        EXPECT_EQ(view()->mainFrameURL(), shown) << "the page shown stays";
        EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), 1u);
        const std::string log = systemLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

} // namespace
