// The web view under Xvfb, in a window among other views: its page shows at the view's place in the window's
// screenshot, hides with its ancestors and goes with its view; clicks and keys inside it reach the page; a sheet
// makes it insensitive. A public address is refused and journalled before any load, whether the program or a
// page asks for it; what a page fetches from another host is refused by the proxy; a name the gate maps is
// reached on loopback under its own name, over https too when the platform root's authority issued its
// certificate for that name. A hostile page's images, scripts and fetches reach no file outside the view's web
// folder and no loopback port the gate does not map, while its allowed ones load.

#include "macgtk/GtkWebViewPeer.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "mac/WorldState.h"
#include "mac/appkit/Button.h"
#include "mac/appkit/TextField.h"
#include "macgtk/PeerWindowFixture.h"
#include "macgtk/TlsPageServer.h"
#include "macgtk/WebGateProxy.h"
#include "support/CannedHttpServer.h"
#include "support/TempRoot.h"

namespace macgtk {
namespace {

using test::iterateUntil;
using PageRgb = std::array<int, 3>;

constexpr PageRgb kPageRed{255, 0, 0};
constexpr PageRgb kPageGreen{0, 255, 0};
constexpr PageRgb kPageBlue{0, 0, 255};
constexpr PageRgb kPageCyan{0, 255, 255};
constexpr PageRgb kPageYellow{255, 255, 0};

std::string page(const char* colour, const std::string& script = {}) {
    return std::string("<html><body style=\"margin:0;height:100%;background:") + colour + "\"><script>" + script +
           "</script></body></html>";
}

// A square PNG of one colour, drawn by cairo.
std::string squarePicture(double red, double green, double blue) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

// A loopback port nothing should reach: it counts the connections it accepts and answers each with a picture
// that is a script and a text too (so a page that reached it would see its image, script and fetch succeed).
class StrayListener {
public:
    StrayListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StrayListener() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    unsigned port() const { return port_; }
    int connections() const { return connections_; }

private:
    void serve() {
        const std::string body = squarePicture(1, 0, 0);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
                                   "Content-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++connections_;
            char head[4096];
            [[maybe_unused]] const ssize_t got = ::recv(client, head, sizeof head, 0);
            [[maybe_unused]] const ssize_t sent = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int fd_ = -1;
    unsigned port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A 300 x 200 window, green, holding a text field and, inside a group, a 180 x 120 web view whose top left
// corner is 100 x 40 screen pixels from the window's (window frame 100,40 .. 280,160).
class GtkWebViewPeerTest : public test::PeerWindowTest {
protected:
    void SetUp() override {
        PeerWindowTest::SetUp();
        mac::Journal::clear();
        window_->setBackgroundColor(mac::Color::colorWithCalibratedRed(0, 1, 0));
        content()->addSubview(std::make_shared<mac::TextField>(mac::Rect::make(10, 160, 80, 26)));
        group_ = std::make_shared<mac::View>(mac::Rect::make(90, 30, 200, 140));
        content()->addSubview(group_);
        view_ = std::make_shared<mac::WebView>(mac::Rect::make(10, 10, 180, 120));
        view_->setWebFolder("/Library/Pages");
        group_->addSubview(view_);
        show();
        ASSERT_NE(webPeer(), nullptr) << "the layer made no widget for the web view";
    }

    GtkWebViewPeer* webPeer() const { return dynamic_cast<GtkWebViewPeer*>(peer_->nativeLayer().peerFor(*view_)); }
    // Loads a page and waits until WebKit has finished it.
    void load(const std::string& url) {
        const int before = webPeer()->finishedLoads();
        ASSERT_TRUE(view_->loadURL(url));
        ASSERT_TRUE(iterateUntil([&] { return webPeer()->finishedLoads() > before; }))
            << "the page never finished loading";
    }

    // One pixel of the window's content as the screen shows it (rows grow downwards).
    PageRgb pixel(int x, int y) {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(peer_->canvas()), &originX, &originY);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + x, originY + y, 1, 1);
        if (!shot)
            return {-1, -1, -1};
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const PageRgb rgb{p[0], p[1], p[2]};
        g_object_unref(shot);
        return rgb;
    }
    bool shows(int x, int y, const PageRgb& colour) {
        return iterateUntil([&] { return pixel(x, y) == colour; });
    }
    static std::string describe(const PageRgb& rgb) {
        return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
    }
    void saveScreenshot(const char* name) {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(peer_->canvas()), &originX, &originY);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX, originY, 300, 200);
        ASSERT_NE(shot, nullptr);
        const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / name).c_str(), "png", nullptr, nullptr));
        g_object_unref(shot);
    }

    testsupport::TempRoot root_;
    std::shared_ptr<mac::View> group_;
    std::shared_ptr<mac::WebView> view_;
};

TEST_F(GtkWebViewPeerTest, ThePageShowsAtTheViewsPlaceInTheWindow) {
    root_.writeFile("/Library/Pages/blue.html", page("#0000ff"));
    load("file:///Library/Pages/blue.html");
    // Inside the view's frame, near each of its corners, and just outside it.
    const struct {
        int x, y;
        PageRgb colour;
    } points[] = {{103, 43, kPageBlue},  {276, 43, kPageBlue},   {103, 156, kPageBlue}, {276, 156, kPageBlue},
                  {96, 100, kPageGreen}, {284, 100, kPageGreen}, {190, 36, kPageGreen}, {190, 164, kPageGreen}};
    for (const auto& point : points) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        EXPECT_TRUE(shows(point.x, point.y, point.colour)) << describe(pixel(point.x, point.y));
    }
    saveScreenshot("webview-in-window.png");
    EXPECT_TRUE(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).empty());
}

TEST_F(GtkWebViewPeerTest, TheWidgetHidesWithAnAncestorAndGoesWithItsView) {
    root_.writeFile("/Library/Pages/blue.html", page("#0000ff"));
    load("file:///Library/Pages/blue.html");
    ASSERT_TRUE(shows(190, 100, kPageBlue));
    group_->setHidden(true);
    settle();
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(*view_)));
    EXPECT_TRUE(shows(190, 100, kPageGreen)) << describe(pixel(190, 100));
    group_->setHidden(false);
    settle();
    EXPECT_TRUE(gtk_widget_get_visible(widgetOf(*view_)));
    EXPECT_TRUE(shows(190, 100, kPageBlue)) << describe(pixel(190, 100));

    view_->removeFromSuperview();
    settle();
    EXPECT_EQ(widgetOf(*view_), nullptr);
    GList* children = gtk_container_get_children(GTK_CONTAINER(peer_->nativeLayer().fixed()));
    EXPECT_EQ(g_list_length(children), 1u) << "only the text field's entry stays";
    g_list_free(children);
    EXPECT_TRUE(shows(190, 100, kPageGreen)) << describe(pixel(190, 100));
}

TEST_F(GtkWebViewPeerTest, ClicksAndKeysInsideThePageReachIt) {
    // Return would press the window's default button if the window took it.
    int defaultPresses = 0;
    auto button = std::make_shared<mac::Button>(mac::Rect::make(10, 10, 60, 24));
    button->setAction([&](mac::Control&) { ++defaultPresses; });
    content()->addSubview(button);
    window_->setDefaultButton(button);
    settle();
    root_.writeFile("/Library/Pages/input.html",
                    page("#ff0000", "document.onmousedown = function() { document.body.style.background = '#00ffff'; };"
                                    "document.onkeydown = function(e) { if (e.key == 'Enter') "
                                    "document.body.style.background = '#ffff00'; };"));
    load("file:///Library/Pages/input.html");
    ASSERT_TRUE(shows(190, 100, kPageRed)) << describe(pixel(190, 100));

    test::clickAt(widgetOf(*view_), 90, 60);
    EXPECT_TRUE(shows(190, 100, kPageCyan)) << "the click never reached the page: " << describe(pixel(190, 100));
    EXPECT_TRUE(iterateUntil([&] { return window_->firstResponder() == view_; }));
    EXPECT_TRUE(hasFocus(*view_));

    type(XK_Return);
    EXPECT_TRUE(shows(190, 100, kPageYellow)) << "Return never reached the page: " << describe(pixel(190, 100));
    EXPECT_EQ(defaultPresses, 0);
}

TEST_F(GtkWebViewPeerTest, ASheetMakesTheWidgetInsensitive) {
    auto sheet = mac::Window::create(mac::Rect::make(0, 0, 120, 60), mac::kBorderlessWindowMask);
    ASSERT_TRUE(window_->beginSheet(sheet));
    EXPECT_FALSE(gtk_widget_is_sensitive(widgetOf(*view_)));
    window_->endSheet(*sheet);
    EXPECT_TRUE(gtk_widget_is_sensitive(widgetOf(*view_)));
}

TEST_F(GtkWebViewPeerTest, APublicAddressIsRefusedAndJournalledWithNoConnection) {
    const std::uint64_t refusedBefore = WebGateProxy::refusedRequests();
    // Asked by the program: refused before the engine hears of it.
    EXPECT_FALSE(view_->loadURL("http://93.184.216.34/"));
    EXPECT_EQ(view_->mainFrameURL(), "");
    EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), 1u);
    EXPECT_EQ(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widgetOf(*view_))), nullptr);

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
    EXPECT_EQ(std::string(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widgetOf(*view_)))), view_->mainFrameURL());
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
    server.setDefaultReply(testsupport::CannedReply::make(200, page("#0000ff"), "text/html"));
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"maker.test:80", server.endpoint()}}));
    load("http://maker.test/support/page.html");
    EXPECT_TRUE(shows(190, 100, kPageBlue)) << "the page was never painted; " << webPeer()->lastLoadError();
    ASSERT_GE(server.requestCount(), 1u);
    const testsupport::RecordedRequest request = server.requests().front();
    EXPECT_EQ(request.target, "/support/page.html");
    EXPECT_EQ(request.header("Host"), "maker.test");
}

TEST_F(GtkWebViewPeerTest, HttpsToAMappedNameRendersOnlyWithTheRootsCertificateForIt) {
    const sim::tls::RootFiles files = sim::tls::rootFiles(mac::PlatformRoot::stateFolder());
    const sim::tls::Credential authority = sim::tls::readCredential(files.authority, files.authorityKey);
    const sim::tls::Credential stranger = sim::tls::makeAuthority("Another authority");
    // Each case its own name: an accepted certificate stays accepted for its host in the shared web context.
    const struct {
        const char* host;
        sim::tls::Credential certificate;
        bool renders;
    } cases[] = {
        {"secure.test", sim::tls::issueServer(authority, {"secure.test"}), true},
        {"stranger.test", sim::tls::issueServer(stranger, {"stranger.test"}), false},
        {"misnamed.test", sim::tls::issueServer(authority, {"elsewhere.test"}), false},
    };
    root_.writeFile("/Library/Pages/red.html", page("#ff0000"));
    int serverNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // Each case starts from a red page: only its own load can paint the view blue.
        load("file:///Library/Pages/red.html");
        ASSERT_TRUE(shows(190, 100, kPageRed));
        mac::Journal::clear();
        test::TlsPageServer server(c.certificate, root_.path() / ("https-server-" + std::to_string(++serverNumber)),
                                   page("#0000ff"));
        ASSERT_TRUE(server.valid());
        const std::string host = c.host;
        mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{host + ":443", server.endpoint()}}));
        const std::string url = "https://" + host + "/support/page.html";
        const int before = webPeer()->finishedLoads();
        ASSERT_TRUE(view_->loadURL(url));
        if (c.renders) {
            EXPECT_TRUE(shows(190, 100, kPageBlue)) << "the page was never painted; " << webPeer()->lastLoadError();
            EXPECT_GE(server.requests(), 1);
            EXPECT_TRUE(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).empty());
            continue;
        }
        ASSERT_TRUE(iterateUntil([&] {
            return webPeer()->finishedLoads() > before &&
                   !mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).empty();
        })) << "the load was never refused: "
            << webPeer()->finishedLoads() - before << " loads finished, "
            << mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size() << " refusals; "
            << webPeer()->lastLoadError();
        const std::vector<mac::Value> refused = mac::Journal::entries(mac::kWebNavigationRefusedJournalKind);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0]["URL"].asString(), url);
        EXPECT_FALSE(refused[0]["Reason"].asString().empty());
        EXPECT_NE(webPeer()->lastLoadError().find(url), std::string::npos) << webPeer()->lastLoadError();
        EXPECT_EQ(server.requests(), 0);
        EXPECT_NE(pixel(190, 100), kPageBlue);
        // WebKit shows its error page for the failed load; the next case's page must not race it.
        EXPECT_TRUE(iterateUntil([&] { return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(widgetOf(*view_))); }));
    }
}

TEST_F(GtkWebViewPeerTest, AHostilePageReachesNoFileOutsideItsWebFolderAndNoLoopbackPortTheGateDoesNotMap) {
    // What the page may load: a picture, a script and a text in its web folder, a picture of a name the gate maps.
    root_.writeFile("/Library/Pages/pic.png", squarePicture(0, 0, 1));
    root_.writeFile("/Library/Pages/ok.js", "window.okScript = true;");
    root_.writeFile("/Library/Pages/ok.txt", "ok");
    testsupport::CannedHttpServer mapped;
    mapped.setDefaultReply(testsupport::CannedReply::make(200, squarePicture(0, 0, 1), "image/png"));
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"pictures.test:80", mapped.endpoint()}}));
    // What it may not: files beside its folder, behind a link in it and outside the platform root, and loopback
    // ports the gate does not map (one nothing of ours uses, and the mapped server's own).
    const std::filesystem::path outside = root_.path().parent_path() / (root_.path().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    for (const char* type : {"png", "js", "txt"}) {
        const std::string secret = std::string("secret.") + type;
        root_.writeFile("/Library/Secret/" + secret, secret == "secret.png" ? squarePicture(1, 0, 0) : "secret");
        std::filesystem::copy_file(root_.host("/Library/Secret/" + secret), outside / secret);
    }
    std::filesystem::create_symlink("../Secret", root_.host("/Library/Pages/link"));
    StrayListener stray;
    ASSERT_NE(stray.port(), 0u);
    const std::string strayPort = std::to_string(stray.port());

    // Each address is asked for as a picture, a script and a fetch, of a file of that type.
    const struct {
        std::string base; // the address without its file type
        bool allowed;
        bool journalled; // the refusal is ours (WebKit refuses file URLs from such a page itself)
    } targets[] = {
        {"pic", true, false},
        {"../Secret/secret", false, true},
        {"web-folder:///Library/Secret/secret", false, true},
        {"link/secret", false, true},
        {"%2e%2e/Secret/secret", false, true},
        {mac::fileURLForPath(root_.host("/Library/Secret/secret").string()), false, false},
        {mac::fileURLForPath((outside / "secret").string()), false, false},
        {"http://127.0.0.1:" + strayPort + "/secret", false, true},
        {"http://localhost:" + strayPort + "/secret", false, true},
        {"http://127.0.0.1:" + std::to_string(mapped.port()) + "/direct", false, true},
    };
    std::string attempts = "var attempts = [";
    for (const auto& target : targets)
        for (const char* kind : {"img", "script", "fetch"}) {
            const char* type = std::string(kind) == "img" ? "png" : std::string(kind) == "script" ? "js" : "txt";
            std::string base = target.base;
            // The allowed script and text have names of their own.
            if (target.allowed && std::string(kind) != "img")
                base = "ok";
            attempts += std::string("['") + kind + "','" + base + "." + type + "'," +
                        (target.allowed ? "true" : "false") + "],";
        }
    attempts += "['img','http://pictures.test/pic.png',true]];";
    root_.writeFile("/Library/Pages/hostile.html", R"(<html><body style="margin:0;height:100%;background:#ffffff">
<img id="shown" src="pic.png" width="40" height="40" style="display:block">
<script>
)" + attempts + R"(
var pending = attempts.length, wrong = [];
function settle(attempt, reached) {
  if (reached != attempt[2]) wrong.push(attempt[0] + ' ' + attempt[1] + (reached ? ' reached' : ' refused'));
  if (--pending > 0) return;
  document.title = wrong.length ? wrong.join('; ') : 'as allowed';
  document.body.style.background = wrong.length ? '#ff0000' : '#ffff00';
}
attempts.forEach(function(attempt) {
  var done = function(reached) { return function() { settle(attempt, reached); }; };
  if (attempt[0] == 'fetch') {
    fetch(attempt[1]).then(done(true), done(false));
    return;
  }
  var element = document.createElement(attempt[0]);
  element.onload = done(true);
  element.onerror = done(false);
  element.src = attempt[1];
  // A picture loads without a place in the page; a script only inside it.
  if (attempt[0] == 'script') document.head.appendChild(element);
});
</script></body></html>)");
    mac::Journal::clear();
    load("file:///Library/Pages/hostile.html");
    WebKitWebView* web = WEBKIT_WEB_VIEW(widgetOf(*view_));
    const auto title = [&] {
        return std::string(webkit_web_view_get_title(web) ? webkit_web_view_get_title(web) : "");
    };
    ASSERT_TRUE(iterateUntil([&] { return !title().empty(); })) << "the page's requests never all ended";
    EXPECT_EQ(title(), "as allowed");
    // The page's verdict and its allowed picture, on the screen.
    EXPECT_TRUE(shows(190, 140, kPageYellow)) << describe(pixel(190, 140));
    EXPECT_TRUE(shows(120, 60, kPageBlue)) << describe(pixel(120, 60));
    saveScreenshot("webview-hostile-page.png");

    EXPECT_EQ(stray.connections(), 0) << "a page reached a loopback port the gate does not map";
    for (const testsupport::RecordedRequest& request : mapped.requests()) {
        EXPECT_EQ(request.header("Host"), "pictures.test") << request.target;
        EXPECT_EQ(request.target, "/pic.png");
    }
    EXPECT_GE(mapped.requestCount(), 1u);
    std::vector<std::string> refusedURLs;
    for (const mac::Value& entry : mac::Journal::entries(mac::kWebNavigationRefusedJournalKind))
        refusedURLs.push_back(entry["URL"].asString());
    // Ours to refuse: each loopback address three times, the files in the web-folder scheme three times each.
    std::size_t folderTargets = 0, folderRefusals = 0;
    for (const std::string& url : refusedURLs)
        folderRefusals += url.starts_with(mac::kWebFolderScheme) && url.find("/secret.") != std::string::npos;
    for (const auto& target : targets) {
        if (!target.journalled)
            continue;
        if (!target.base.starts_with("http")) {
            ++folderTargets;
            continue;
        }
        SCOPED_TRACE(target.base);
        std::size_t found = 0;
        for (const std::string& url : refusedURLs)
            found += url.starts_with(target.base);
        EXPECT_GE(found, 3u) << "a picture, a script and a fetch refused";
    }
    EXPECT_GE(folderRefusals, 3 * folderTargets);
    std::filesystem::remove_all(outside);
}

} // namespace
} // namespace macgtk
