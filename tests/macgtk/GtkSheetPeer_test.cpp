// Sheets on screen under Xvfb: a 300 x 200 sheet over an 800 x 600 window is centred at its top, clicks on the
// window beneath are ignored until the sheet ends (XTest clicks), and a sheet ended inside its own click handler
// is released after the event.

#include "macgtk/GtkSheetPeer.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include "mac/appkit/Backend.h"
#include "mac/appkit/Button.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"
#include "support/XvfbDisplay.h"

namespace macgtk {
namespace {

using test::iterateUntil;
using test::XvfbDisplay;

constexpr mac::Color kGreen = mac::Color::colorWithCalibratedRed(0, 1, 0);
constexpr mac::Color kBlue = mac::Color::colorWithCalibratedRed(0, 0, 1);

class GtkSheetPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        window_ = mac::Window::create(mac::Rect::make(0, 0, 800, 600), mac::kTitledWindowMask);
        window_->setBackgroundColor(kGreen);
        sheet_ = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kBorderlessWindowMask);
        sheet_->setBackgroundColor(kBlue);
        peer_ = std::make_unique<GtkWindowPeer>(window_);
        // Clicks that reach the window beneath press a drawn button in its lower left (screen rows 350..450).
        auto button = std::make_shared<mac::Button>(mac::Rect::make(50, 150, 150, 100));
        button->setAction([this](mac::Control&) { ++parentClicks_; });
        window_->contentView()->addSubview(button);
        peer_->show();
        ASSERT_TRUE(iterateUntil([this] { return peer_->frames() > 0; })) << "the window was never drawn";
        ASSERT_TRUE(window_->beginSheet(sheet_));
        ASSERT_NE(peer_->sheet(), nullptr);
        ASSERT_TRUE(iterateUntil([this] { return peer_->sheet()->frames() > 0; })) << "the sheet was never drawn";
    }

    void TearDown() override {
        peer_.reset();
        mac::Backend::setCurrent(nullptr);
    }

    // A click of the first button at (x, y) of the window's content (screen rows: y grows downwards).
    void click(int x, int y) {
        GdkWindow* canvas = gtk_widget_get_window(peer_->canvas());
        int originX = 0, originY = 0;
        gdk_window_get_origin(canvas, &originX, &originY);
        Display* display = GDK_WINDOW_XDISPLAY(canvas);
        XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    std::shared_ptr<mac::Window> window_, sheet_;
    std::unique_ptr<GtkWindowPeer> peer_;
    int parentClicks_ = 0;
};

TEST_F(GtkSheetPeerTest, TheSheetIsCentredAtTheTopAndTheWindowBeneathIsInsensitive) {
    // Overlay children sit in windows of their own: the place is measured in the overlay's coordinates.
    int x = -1, y = -1;
    ASSERT_TRUE(gtk_widget_translate_coordinates(peer_->sheet()->canvas(), peer_->overlay(), 0, 0, &x, &y));
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 0);
    GtkAllocation allocation;
    gtk_widget_get_allocation(peer_->sheet()->canvas(), &allocation);
    EXPECT_EQ(allocation.width, 300);
    EXPECT_EQ(allocation.height, 200);
    EXPECT_FALSE(gtk_widget_is_sensitive(peer_->canvas()));
    // The screen under the window: the sheet's blue over the window's green.
    GdkWindow* canvas = gtk_widget_get_window(peer_->canvas());
    int originX = 0, originY = 0;
    gdk_window_get_origin(canvas, &originX, &originY);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX, originY, 800, 600);
    ASSERT_NE(shot, nullptr);
    const struct {
        int x, y;
        mac::Color expected;
    } points[] = {{400, 100, kBlue},  {250, 0, kBlue},    {549, 199, kBlue},  {249, 100, kGreen},
                  {550, 100, kGreen}, {400, 200, kGreen}, {400, 300, kGreen}, {100, 500, kGreen}};
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        const guchar* p = gdk_pixbuf_get_pixels(shot) + point.y * gdk_pixbuf_get_rowstride(shot) +
                          point.x * gdk_pixbuf_get_n_channels(shot);
        EXPECT_EQ(mac::Color::colorWithCalibratedRed(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0), point.expected);
    }
    g_object_unref(shot);
}

TEST_F(GtkSheetPeerTest, ClicksOnTheWindowBeneathAreIgnoredUntilTheSheetEnds) {
    std::weak_ptr<mac::Window> weakSheet = sheet_;
    sheet_.reset();
    // The sheet's click ends it from inside its own handler.
    struct Ending {
        GtkWindowPeer* peer;
        std::weak_ptr<mac::Window> sheet;
        int clicks = 0;
        bool aliveAfterEnd = false;
    } ending{peer_.get(), weakSheet};
    g_signal_connect(peer_->sheet()->canvas(), "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* button, gpointer data) {
                         auto* state = static_cast<Ending*>(data);
                         if (button->type != GDK_BUTTON_PRESS)
                             return TRUE;
                         ++state->clicks;
                         state->peer->window()->endSheet(*state->sheet.lock());
                         state->aliveAfterEnd = !state->sheet.expired() && state->peer->sheet() == nullptr;
                         return TRUE;
                     }),
                     &ending);
    // Outside the sheet, then on it: by the time the sheet has its click, the first one has been handled.
    click(100, 400);
    click(400, 100);
    ASSERT_TRUE(iterateUntil([&] { return ending.clicks == 1; }));
    EXPECT_EQ(parentClicks_, 0);
    EXPECT_TRUE(ending.aliveAfterEnd);
    EXPECT_EQ(window_->attachedSheet(), nullptr);
    EXPECT_TRUE(iterateUntil([&] { return weakSheet.expired(); })) << "the ended sheet was never released";
    EXPECT_TRUE(gtk_widget_is_sensitive(peer_->canvas()));
    click(100, 400);
    EXPECT_TRUE(iterateUntil([&] { return parentClicks_ == 1; }));
}

} // namespace
} // namespace macgtk
