#include "macgtk/NativeViewLayer.h"

#include "mac/MainLoop.h"
#include "mac/appkit/PopUpButton.h"
#include "mac/appkit/TextField.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/PeerWindowFixture.h"

#include "mac/appkit/GraphicsContext.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace macgtk {
namespace {

using test::iterateUntil;

class NativeViewLayerTest : public test::PeerWindowTest {
protected:
    void SetUp() override {
        PeerWindowTest::SetUp();
        group_ = std::make_shared<mac::View>(mac::Rect::make(20, 30, 260, 140));
        content()->addSubview(group_);
        field_ = std::make_shared<mac::TextField>(mac::Rect::make(10, 100, 120, 26));
        popUp_ = std::make_shared<mac::PopUpButton>(mac::Rect::make(10, 20, 150, 30));
        // An empty combo box is insensitive: give the pop-up its items.
        popUp_->addItemWithTitle("one");
        popUp_->addItemWithTitle("two");
        group_->addSubview(field_);
        group_->addSubview(popUp_);
        window_->recalculateKeyViewLoop();
        show();
    }
    // The widget's place in the window, GTK coordinates.
    GdkRectangle placeOf(const mac::View& view) {
        GtkWidget* widget = widgetOf(view);
        EXPECT_TRUE(iterateUntil([&] { return gtk_widget_get_allocated_width(widget) > 1; })) << "never allocated";
        gint x = 0, y = 0;
        gtk_widget_translate_coordinates(widget, peer_->gtkWindow(), 0, 0, &x, &y);
        return GdkRectangle{x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
    }
    std::shared_ptr<mac::View> group_;
    std::shared_ptr<mac::TextField> field_;
    std::shared_ptr<mac::PopUpButton> popUp_;
};

TEST_F(NativeViewLayerTest, WidgetsSitAtTheirViewsPlacesInWindowCoordinates) {
    ASSERT_NE(widgetOf(*field_), nullptr);
    ASSERT_TRUE(GTK_IS_ENTRY(widgetOf(*field_)));
    ASSERT_TRUE(GTK_IS_COMBO_BOX_TEXT(widgetOf(*popUp_)));
    // The field's window frame is 30,130 120 x 26: its top edge is 200 - 156 = 44 rows from the window's top.
    const struct {
        std::shared_ptr<mac::View> view;
        GdkRectangle expected;
    } cases[] = {{field_, {30, 44, 120, 26}}, {popUp_, {30, 120, 150, 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.y);
        const GdkRectangle place = placeOf(*c.view);
        EXPECT_EQ(place.x, c.expected.x);
        EXPECT_EQ(place.y, c.expected.y);
        EXPECT_GE(place.width, c.expected.width);
        EXPECT_GE(place.height, c.expected.height);
    }
}

// A widget's view added by the main loop's work has its widget when the dispatch of that work returns: GTK's next
// iteration is not needed for it.
TEST_F(NativeViewLayerTest, AViewAddedByTheLoopsWorkHasItsWidgetAfterThatDispatch) {
    mac::MainLoop::setMainThread();
    mac::MainLoop::main().reset();
    auto driver = std::make_unique<GLibLoopDriver>(mac::MainLoop::main());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    const auto added = std::make_shared<mac::TextField>(mac::Rect::make(140, 100, 100, 26));
    bool done = false;
    mac::MainLoop::main().perform(
        [&] {
            group_->addSubview(added);
            done = true;
        },
        false);
    for (int i = 0; i < 10 && !done; ++i)
        g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(done);
    EXPECT_NE(widgetOf(*added), nullptr);
    driver.reset();
    mac::MainLoop::main().reset();
}

// A view moved, and nothing else (the window hears of a rect drawn again, as on every progress tick), keeps its
// widget, which moves with it; one that stays where it is is not put again.
TEST_F(NativeViewLayerTest, AMovedViewKeepsItsWidgetWhichMovesWithIt) {
    GtkWidget* field = widgetOf(*field_);
    ASSERT_NE(field, nullptr);
    (void)placeOf(*field_);
    const auto windowX = [&] {
        gint x = 0, y = 0;
        gtk_widget_translate_coordinates(field, peer_->gtkWindow(), 0, 0, &x, &y);
        return x;
    };
    group_->setFrameOrigin({40, 30});
    ASSERT_FALSE(window_->changedAsAWhole()) << "a move is drawn again in its rects only";
    settle();
    EXPECT_EQ(widgetOf(*field_), field) << "the same widget";
    EXPECT_TRUE(iterateUntil([&] { return windowX() == 50; })) << "the widget is at x " << windowX();
    field_->setNeedsDisplay(true);
    settle();
    EXPECT_EQ(widgetOf(*field_), field);
    EXPECT_EQ(windowX(), 50);
}

TEST_F(NativeViewLayerTest, WidgetsHideWithTheirAncestorsAndGoWithTheirViews) {
    group_->setHidden(true);
    settle();
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(*field_)));
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(*popUp_)));
    group_->setHidden(false);
    settle();
    EXPECT_TRUE(gtk_widget_get_visible(widgetOf(*field_)));
    popUp_->removeFromSuperview();
    settle();
    EXPECT_EQ(widgetOf(*popUp_), nullptr);
    GList* children = gtk_container_get_children(GTK_CONTAINER(peer_->nativeLayer().fixed()));
    EXPECT_EQ(g_list_length(children), 1u);
    g_list_free(children);
}

// A view that paints its whole frame (opaque) or lets what lies beneath show through.
class Cover : public mac::View {
public:
    Cover(mac::Rect frame, bool opaque) : View(frame), opaque_(opaque) {}
    bool isOpaque() const override { return opaque_; }

private:
    bool opaque_;
};

// A view the window draws over a widget's view and that hides it (opaque, shown, overlapping it) hides the widget
// too, as the grey layer over a page beneath a sheet does: a widget would show above the window's drawing. Views
// that let the page show, lie beside it or beneath it leave the widget shown.
TEST_F(NativeViewLayerTest, AWidgetUnderAnOpaqueViewDrawnAboveItsViewIsHidden) {
    // The field is at 30, 130 (120 x 26) in the window, the pop-up at 30, 50 (150 x 30).
    struct Case {
        const char* name;
        std::function<std::shared_ptr<mac::View>()> make;
        bool beneath;
        bool fieldShown, popUpShown;
    };
    const Case cases[] = {
        {"an opaque view over both", [] { return std::make_shared<Cover>(mac::Rect::make(0, 0, 300, 200), true); },
         false, false, false},
        {"a clear view over both", [] { return std::make_shared<Cover>(mac::Rect::make(0, 0, 300, 200), false); },
         false, true, true},
        {"an opaque view beside both", [] { return std::make_shared<Cover>(mac::Rect::make(200, 0, 100, 40), true); },
         false, true, true},
        {"an opaque view over the field's edge, inside a clear one",
         [] {
             auto clear = std::make_shared<Cover>(mac::Rect::make(0, 0, 300, 200), false);
             clear->addSubview(std::make_shared<Cover>(mac::Rect::make(140, 150, 50, 50), true));
             return clear;
         },
         false, false, true},
        {"a hidden opaque view over both",
         [] {
             auto hidden = std::make_shared<Cover>(mac::Rect::make(0, 0, 300, 200), true);
             hidden->setHidden(true);
             return std::shared_ptr<mac::View>(hidden);
         },
         false, true, true},
        {"an opaque view beneath both", [] { return std::make_shared<Cover>(mac::Rect::make(0, 0, 300, 200), true); },
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<mac::View> cover = c.make();
        content()->addSubview(cover);
        if (c.beneath) {
            // The group again after it: drawn above it.
            group_->removeFromSuperview();
            content()->addSubview(group_);
        }
        settle();
        ASSERT_NE(widgetOf(*field_), nullptr);
        EXPECT_EQ(gtk_widget_get_visible(widgetOf(*field_)), c.fieldShown);
        EXPECT_EQ(gtk_widget_get_visible(widgetOf(*popUp_)), c.popUpShown);
        cover->removeFromSuperview();
        settle();
        EXPECT_TRUE(gtk_widget_get_visible(widgetOf(*field_)));
        EXPECT_TRUE(gtk_widget_get_visible(widgetOf(*popUp_)));
    }
}

TEST_F(NativeViewLayerTest, TheKeyboardFocusFollowsTheFirstResponderAndTabWalksTheLoop) {
    window_->makeFirstResponder(field_);
    ASSERT_TRUE(iterateUntil([&] { return hasFocus(*field_); }));
    // Tab typed into the entry goes through the window's dispatch: the pop-up is next in the loop.
    type(XK_Tab);
    ASSERT_TRUE(iterateUntil([&] { return window_->firstResponder() == popUp_; }));
    EXPECT_TRUE(iterateUntil([&] { return hasFocus(*popUp_); }));
    type(XK_Tab, true);
    EXPECT_TRUE(iterateUntil([&] { return window_->firstResponder() == field_ && hasFocus(*field_); }));
    window_->makeFirstResponder(nullptr);
    EXPECT_TRUE(iterateUntil([&] { return gtk_widget_has_focus(peer_->canvas()); }));
}

TEST_F(NativeViewLayerTest, ClickingAWidgetMakesItsViewTheFirstResponder) {
    GtkWidget* entry = widgetOf(*field_);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_allocated_width(entry) > 1; })) << "never allocated";
    EXPECT_EQ(window_->firstResponder(), nullptr);
    test::clickAt(entry, 10, 10);
    EXPECT_TRUE(iterateUntil([&] { return window_->firstResponder() == field_; }));
}

// Paints its bounds in a colour that can change.
class Swatch : public mac::View {
public:
    explicit Swatch(mac::Rect frame) : View(frame) {}
    void drawRect(mac::Rect) override {
        ++drawn;
        mac::GraphicsContext::currentContext()->setFillColor(colour);
        mac::GraphicsContext::currentContext()->fillRect(bounds());
    }
    mac::Color colour = mac::Color::colorWithCalibratedRed(1, 0, 0);
    int drawn = 0;
};

// The window as the X server shows it, row by row, three bytes (red, green, blue) a pixel.
std::vector<guchar> screenPixels(GtkWidget* window) {
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow));
    std::vector<guchar> pixels;
    if (!shot)
        return pixels;
    const int channels = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
        const guchar* row = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot);
        for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x)
            pixels.insert(pixels.end(), row + x * channels, row + x * channels + 3);
    }
    g_object_unref(shot);
    return pixels;
}

TEST_F(NativeViewLayerTest, APartNoWidgetOverlapsIsPaintedAtOnceAsGtksFrameWouldPaintIt) {
    // Clear of the group that holds the widgets (the window is 300 x 200, the group at 20, 30, 260 x 140).
    auto apart = std::make_shared<Swatch>(mac::Rect::make(200, 176, 60, 20));
    // Under the text field (at 30, 130 in the window, 120 x 26).
    auto under = std::make_shared<Swatch>(mac::Rect::make(40, 135, 20, 10));
    content()->addSubview(apart);
    content()->addSubview(under);
    settle();
    int gtkFrames = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(peer_->gtkWindow());
    ASSERT_NE(clock, nullptr);
    const gulong counting = g_signal_connect(
        clock, "paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }), &gtkFrames);

    // Painted within the sync, with no GTK frame; the screen shows the new colour at once. Only the changed
    // part is drawn: a view clear of it is not drawn again.
    const int before = peer_->frames();
    const int underDrawn = under->drawn;
    apart->colour = mac::Color::colorWithCalibratedRed(0, 0, 1);
    apart->setNeedsDisplay(true);
    peer_->nativeLayer().sync();
    EXPECT_EQ(peer_->frames(), before + 1);
    EXPECT_GT(apart->drawn, 0);
    EXPECT_EQ(under->drawn, underDrawn) << "a view outside the changed part was drawn again";
    const std::vector<guchar> atOnce = screenPixels(peer_->gtkWindow());
    EXPECT_EQ(gtkFrames, 0);
    // GTK's frame of the whole window shows the same pixels.
    peer_->setNeedsDisplay();
    ASSERT_TRUE(iterateUntil([&] { return gtkFrames > 0 && peer_->frames() > before + 1; }));
    const std::vector<guchar> byGtk = screenPixels(peer_->gtkWindow());
    ASSERT_FALSE(atOnce.empty());
    // The widgets below may have changed in between (a caret blinks): the window's top rows, the swatch's and
    // the background's around it, are compared.
    const int width = gtk_widget_get_allocated_width(peer_->gtkWindow());
    const std::size_t topRows = static_cast<std::size_t>(3 * width * 40);
    ASSERT_GE(atOnce.size(), topRows);
    ASSERT_GE(byGtk.size(), topRows);
    EXPECT_TRUE(std::equal(atOnce.begin(), atOnce.begin() + topRows, byGtk.begin()))
        << "a part painted at once differs from GTK's frame";
    const guchar* pixel = &atOnce[(3 * (200 - 186) * width + 3 * 230)];
    EXPECT_EQ(std::vector<guchar>(pixel, pixel + 3), (std::vector<guchar>{0, 0, 255})) << "the swatch's new colour";

    // A part a widget overlaps waits for GTK's frame, which paints the widget over it.
    const int gtkFramesBefore = gtkFrames;
    const int framesBefore = peer_->frames();
    under->colour = mac::Color::colorWithCalibratedRed(0, 1, 0);
    under->setNeedsDisplay(true);
    peer_->nativeLayer().sync();
    EXPECT_EQ(peer_->frames(), framesBefore);
    EXPECT_TRUE(iterateUntil([&] { return gtkFrames > gtkFramesBefore && peer_->frames() > framesBefore; }));
    g_signal_handler_disconnect(clock, counting);
}

} // namespace
} // namespace macgtk
