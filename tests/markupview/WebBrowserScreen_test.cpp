// The browser page under Xvfb (tests/data/zinq/BrowserPage.zinq): the web browser shows a local file of the page
// at its place, from the page's folder (the viewer's web folder), and an address the web policy refuses (a file
// outside the platform root, a file of the root outside the page's folder, a public address) loads nothing, is
// journalled, and leaves that page on the screen. Screenshots are kept.

#include "markupview/MarkupScreenFixture.h"

#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "mac/UrlParts.h"
#include "mac/WebNavigationPolicy.h"
#include "macgtk/GtkWebViewPeer.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/JovWebBrowser.h"

namespace {

using markupscreen::iterateUntil;
using markupscreen::ScreenRgb;

// Welcome.html's background.
constexpr ScreenRgb kWebScreenPageBlue{0x20, 0x50, 0xc0};

class WebBrowserScreenTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override { SetUpPage("BrowserPage.zinq"); }
};

TEST_F(WebBrowserScreenTest, ALocalPageShowsAndRefusedAddressesLeaveItThere) {
    mac::Journal::clear();
    ASSERT_TRUE(open());
    const auto browserElement = element("browser");
    ASSERT_TRUE(browserElement);
    const auto browser = std::dynamic_pointer_cast<JovWebBrowser>(browserElement->contentView());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->mainFrameURL(), "web-folder:///page/Welcome.html");
    EXPECT_EQ(browser->webFolder(), "/page/");
    EXPECT_EQ(browser->applicationNameForUserAgent(), "RouterSetup");

    ASSERT_TRUE(iterateUntil([&] { return page_->peer().nativeLayer().peerFor(*browser) != nullptr; }));
    auto* webPeer = dynamic_cast<macgtk::GtkWebViewPeer*>(page_->peer().nativeLayer().peerFor(*browser));
    ASSERT_NE(webPeer, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return webPeer->finishedLoads() > 0; })) << "the page never finished loading";
    const GdkRectangle area = onCanvas(*browser);
    // Below the page's line of text, inside the browser.
    const int x = area.x + area.width / 2;
    const int y = area.y + area.height * 3 / 4;
    EXPECT_TRUE(iterateUntil([&] { return pixel(x, y) == kWebScreenPageBlue; }));
    // Beside the browser: the page's white background.
    EXPECT_EQ(pixel(area.x + area.width + 5, y), (ScreenRgb{255, 255, 255}));
    screenshot("web-browser-local-page.png");

    const std::string shown = browser->mainFrameURL();
    const int loads = webPeer->finishedLoads();
    // The toolkit's own log lies in the scratch root, beside the page's folder.
    mac::SystemLog::log("WebBrowserScreen: a line of the log");
    const std::string refused[] = {"file:///../../etc/passwd", "http://203.0.113.9/",
                                   "file:///page/../page/Welcome.html",
                                   mac::fileURLForPath(mac::SystemLog::logFileMacPath())};
    std::size_t journalled = 0;
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        browserElement->setValueForProperty(url, ZinqPropertyName::Url);
        page_->view()->rootElement()->updateLayoutAll();
        EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), ++journalled);
        EXPECT_EQ(browser->mainFrameURL(), shown);
    }
    // Time for a load that should not happen; the page stays on the screen.
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    EXPECT_EQ(webPeer->finishedLoads(), loads);
    EXPECT_EQ(pixel(x, y), kWebScreenPageBlue);
    screenshot("web-browser-refused-keeps-page.png");
    EXPECT_TRUE(assertions.failures.empty());
}

} // namespace
