// The web view under Xvfb: a page file inside the platform root renders (screenshot pixels); a public address
// is refused and journalled before any load, whether the program or a page asks for it; what a page fetches
// from another host is refused by the proxy; a name the gate maps is reached on loopback under its own name.

#include "macgtk/GtkWebViewPeer.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <array>
#include <filesystem>

#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/WebGateProxy.h"
#include "support/CannedHttpServer.h"
#include "support/TempRoot.h"
#include "support/XvfbDisplay.h"

namespace macgtk {
namespace {

using test::iterateUntil;
using test::XvfbDisplay;

class GtkWebViewPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        mac::Journal::clear();
        view_ = std::make_shared<mac::WebView>(mac::Rect::make(0, 0, 200, 100));
        peer_ = std::make_unique<GtkWebViewPeer>(view_);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window_), peer_->widget());
        gtk_widget_show_all(window_);
    }

    void TearDown() override {
        if (window_)
            gtk_widget_destroy(window_);
        peer_.reset();
        mac::Backend::setCurrent(nullptr);
    }

    // One pixel of the web view as the screen shows it.
    std::array<int, 3> pixel(int x, int y) {
        GdkWindow* window = gtk_widget_get_window(peer_->widget());
        int originX = 0, originY = 0;
        gdk_window_get_origin(window, &originX, &originY);
        GtkAllocation allocation;
        gtk_widget_get_allocation(peer_->widget(), &allocation);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + allocation.x + x,
                                                     originY + allocation.y + y, 1, 1);
        if (!shot)
            return {-1, -1, -1};
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const std::array<int, 3> rgb{p[0], p[1], p[2]};
        g_object_unref(shot);
        return rgb;
    }

    testsupport::TempRoot root_;
    std::shared_ptr<mac::WebView> view_;
    std::unique_ptr<GtkWebViewPeer> peer_;
    GtkWidget* window_ = nullptr;
};

TEST_F(GtkWebViewPeerTest, APageFileInsideTheRootRenders) {
    root_.writeFile("/Library/Pages/blue.html",
                    "<html><body style=\"margin:0;background:#0000ff\"><p>page</p></body></html>");
    ASSERT_TRUE(view_->loadURL("file:///Library/Pages/blue.html"));
    ASSERT_TRUE(iterateUntil([&] { return peer_->finishedLoads() >= 1; })) << "the page never finished loading";
    const std::array<int, 3> blue{0, 0, 255};
    EXPECT_TRUE(iterateUntil([&] { return pixel(150, 80) == blue; }))
        << "the page was never painted: " << pixel(150, 80)[0] << "," << pixel(150, 80)[1] << "," << pixel(150, 80)[2];
    EXPECT_TRUE(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).empty());
}

TEST_F(GtkWebViewPeerTest, APublicAddressIsRefusedAndJournalledWithNoConnection) {
    const std::uint64_t refusedBefore = WebGateProxy::refusedRequests();
    // Asked by the program: refused before the engine hears of it.
    EXPECT_FALSE(view_->loadURL("http://93.184.216.34/"));
    EXPECT_EQ(view_->mainFrameURL(), "");
    EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), 1u);
    EXPECT_EQ(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(peer_->widget())), nullptr);

    // Asked by a page: refused in the engine's policy handler, before any load.
    root_.writeFile("/Library/Pages/away.html",
                    "<html><body><script>window.location.href = 'http://93.184.216.34/away';</script></body></html>");
    ASSERT_TRUE(view_->loadURL("file:///Library/Pages/away.html"));
    ASSERT_TRUE(iterateUntil([&] {
        for (const mac::Value& entry : mac::Journal::entries(mac::kWebNavigationRefusedJournalKind))
            if (entry["URL"].asString() == "http://93.184.216.34/away")
                return true;
        return false;
    })) << "the page's navigation was never decided";
    EXPECT_EQ(WebGateProxy::refusedRequests(), refusedBefore);
    EXPECT_EQ(std::string(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(peer_->widget()))), view_->mainFrameURL());
}

TEST_F(GtkWebViewPeerTest, WhatAPageFetchesFromAnotherHostIsRefusedByTheProxy) {
    const std::uint64_t refusedBefore = WebGateProxy::refusedRequests();
    root_.writeFile("/Library/Pages/picture.html",
                    "<html><body><img src=\"http://93.184.216.34/a.png\"></body></html>");
    ASSERT_TRUE(view_->loadURL("file:///Library/Pages/picture.html"));
    EXPECT_TRUE(iterateUntil([&] { return WebGateProxy::refusedRequests() > refusedBefore; }))
        << "the picture's request never reached the proxy";
}

TEST_F(GtkWebViewPeerTest, ANameTheGateMapsIsReachedOnLoopbackUnderItsOwnName) {
    testsupport::CannedHttpServer server;
    server.setDefaultReply(testsupport::CannedReply::make(
        200, "<html><body style=\"margin:0;background:#00ff00\"></body></html>", "text/html"));
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"maker.test:80", server.endpoint()}}));
    ASSERT_TRUE(view_->loadURL("http://maker.test/support/page.html"));
    ASSERT_TRUE(iterateUntil([&] { return peer_->finishedLoads() >= 1; })) << "the page never finished loading";
    const std::array<int, 3> green{0, 255, 0};
    EXPECT_TRUE(iterateUntil([&] { return pixel(150, 80) == green; }))
        << "the page was never painted; " << peer_->lastLoadError();
    ASSERT_GE(server.requestCount(), 1u);
    const testsupport::RecordedRequest request = server.requests().front();
    EXPECT_EQ(request.target, "/support/page.html");
    EXPECT_EQ(request.header("Host"), "maker.test");
}

} // namespace
} // namespace macgtk
