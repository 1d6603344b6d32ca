#include "macgtk/NativeViewLayer.h"

#include "mac/MainLoop.h"
#include "mac/appkit/PopUpButton.h"
#include "mac/appkit/TextField.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/PeerWindowFixture.h"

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

} // namespace
} // namespace macgtk
