// Sheets on screen under Xvfb: a 300 x 200 sheet over an 800 x 600 window is centred at its top, clicks on the
// window beneath are ignored until the sheet ends (XTest clicks), and a sheet ended inside its own click handler
// is released after the event. The sheet's own clicks, drags and wheel turns reach its window's views, and its
// text fields have entries of their own that take the keyboard (XTest keys).

#include "macgtk/GtkSheetPeer.h"

#include <gtest/gtest.h>

#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Button.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/TextField.h"
#include "macgtk/DigitRefuser.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"

// Xlib's headers last: their macros (None, Bool, Status...) would rename names in the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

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

// A sheet laid out again after it went on screen (a sheet whose details came in) keeps its canvas at its size: it
// shrinks to 300 x 150 and is drawn from the window's top edge, not moved down within a canvas of the old height.
TEST_F(GtkSheetPeerTest, TheCanvasFollowsTheSheetsSize) {
    sheet_->setContentSize(mac::Size{300, 150});
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_allocated_height(peer_->sheet()->canvas()) == 150; }))
        << "the canvas is " << gtk_widget_get_allocated_height(peer_->sheet()->canvas()) << " high";
    const int frames = peer_->sheet()->frames();
    peer_->sheet()->setNeedsDisplay();
    ASSERT_TRUE(iterateUntil([&] { return peer_->sheet()->frames() > frames; }));
    GdkWindow* canvas = gtk_widget_get_window(peer_->canvas());
    int originX = 0, originY = 0;
    gdk_window_get_origin(canvas, &originX, &originY);
    const auto colourAt = [&](int x, int y) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + x, originY + y, 1, 1);
        EXPECT_NE(shot, nullptr);
        if (!shot)
            return mac::Color{};
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const mac::Color colour = mac::Color::colorWithCalibratedRed(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
        g_object_unref(shot);
        return colour;
    };
    EXPECT_EQ(colourAt(400, 1), kBlue);
    EXPECT_EQ(colourAt(400, 148), kBlue);
    EXPECT_EQ(colourAt(400, 152), kGreen);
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

// In the sheet: a drawn button at (100, 120) 100 x 40, GTK rows 40..80 of the sheet's canvas, and a 60 x 160 scroll
// view at (20, 20) with a 50 x 1000 document shown from its top (scroll point 840), GTK rows 20..180.
class GtkSheetInputTest : public GtkSheetPeerTest {
protected:
    void SetUp() override {
        GtkSheetPeerTest::SetUp();
        if (HasFatalFailure())
            return;
        button_ = std::make_shared<mac::Button>(mac::Rect::make(100, 120, 100, 40));
        button_->setAction([this](mac::Control&) {
            ++actions_;
            if (const std::shared_ptr<mac::Window> sheet = endOnClick_.lock())
                window_->endSheet(*sheet);
        });
        scroll_ = std::make_shared<mac::ScrollView>(mac::Rect::make(20, 20, 60, 160));
        scroll_->setHasVerticalScroller(true);
        scroll_->setDocumentView(std::make_shared<mac::View>(mac::Rect::make(0, 0, 50, 1000)));
        sheet_->contentView()->addSubview(button_);
        sheet_->contentView()->addSubview(scroll_);
    }
    GtkWidget* sheetCanvas() const { return peer_->sheet()->canvas(); }
    float scrolled() const { return scroll_->contentView()->scrollPoint().y; }
    // A click on the window beneath's button (window rows 350..450), through the window's own canvas; once it has
    // counted, every event sent before it has been handled.
    void clickBeneath() {
        const int clicks = parentClicks_;
        test::clickAt(peer_->canvas(), 100, 400);
        ASSERT_TRUE(iterateUntil([&] { return parentClicks_ > clicks; }));
    }

    std::shared_ptr<mac::Button> button_;
    std::shared_ptr<mac::ScrollView> scroll_;
    std::weak_ptr<mac::Window> endOnClick_;
    int actions_ = 0;
};

TEST_F(GtkSheetInputTest, AClickOnADrawnButtonEndsTheSheetWhichIsReleasedAfterTheEvent) {
    std::weak_ptr<mac::Window> weakSheet = sheet_;
    endOnClick_ = weakSheet;
    sheet_.reset();
    // Beside the button first (nothing), then on it; the press highlights it before the release clicks it.
    test::clickAt(sheetCanvas(), 30, 190);
    test::movePointer(sheetCanvas(), 150, 60);
    test::leftButton(sheetCanvas(), true);
    ASSERT_TRUE(iterateUntil([&] { return button_->isHighlighted(); }));
    EXPECT_EQ(actions_, 0);
    test::leftButton(sheetCanvas(), false);
    ASSERT_TRUE(iterateUntil([&] { return actions_ > 0; }));
    EXPECT_EQ(window_->attachedSheet(), nullptr);
    EXPECT_EQ(peer_->sheet(), nullptr);
    EXPECT_TRUE(iterateUntil([&] { return weakSheet.expired(); })) << "the ended sheet was never released";
    EXPECT_TRUE(gtk_widget_is_sensitive(peer_->canvas()));
    // The window beneath has its input back; by its click, the sheet's events have all been handled.
    clickBeneath();
    EXPECT_EQ(actions_, 1);
    EXPECT_EQ(parentClicks_, 1);
    EXPECT_FALSE(button_->isHighlighted());
}

TEST_F(GtkSheetInputTest, APressFiresOnlyWhenReleasedOverTheButton) {
    // Points of the sheet's canvas; (-150, 400) lies over the window beneath's button, off the sheet.
    struct Move {
        int x, y;
        bool highlighted;
    };
    const struct {
        const char* name;
        std::vector<Move> moves;
        int actions;
    } cases[] = {
        {"left inside the sheet", {{20, 100, false}, {280, 190, false}}, 0},
        {"left off the sheet over the window beneath", {{-150, 400, false}}, 0},
        {"left and back", {{20, 100, false}, {190, 45, true}}, 1},
        {"moved within the button", {{110, 75, true}}, 1},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::movePointer(sheetCanvas(), 150, 60);
        test::leftButton(sheetCanvas(), true);
        ASSERT_TRUE(iterateUntil([&] { return button_->isHighlighted(); }));
        for (const Move& move : c.moves) {
            test::movePointer(sheetCanvas(), move.x, move.y);
            ASSERT_TRUE(iterateUntil([&] { return button_->isHighlighted() == move.highlighted; }))
                << "at " << move.x << "," << move.y;
        }
        test::leftButton(sheetCanvas(), false);
        expected += c.actions;
        // A plain click on the button after it: once that one counts, the release before it has been handled.
        test::clickAt(sheetCanvas(), 150, 60);
        ++expected;
        ASSERT_TRUE(iterateUntil([&] { return actions_ >= expected; }));
        EXPECT_EQ(actions_, expected);
        EXPECT_FALSE(button_->isHighlighted());
    }
    EXPECT_EQ(parentClicks_, 0);
    EXPECT_EQ(window_->attachedSheet(), sheet_);
}

TEST_F(GtkSheetInputTest, TheWheelScrollsAScrollViewInTheSheet) {
    ASSERT_FLOAT_EQ(scrolled(), 840);
    // Over the scroll view a notch moves a line (10 points). Turns beside it (over the button, over the sheet's
    // background) go first and move nothing: the turn over the scroll view after them starts where it was.
    const struct {
        const char* name;
        int besideX, besideY, besideNotches;
        bool up;
        int notches;
        float expected;
    } turns[] = {
        {"three down", 0, 0, 0, false, 3, 810},
        {"one up after turns over the button", 150, 60, 2, true, 1, 820},
        {"past the top after turns over the background", 250, 30, 5, true, 100, 840},
        {"one down", 0, 0, 0, false, 1, 830},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        const int frames = peer_->sheet()->frames();
        if (turn.besideNotches > 0)
            test::wheelAt(sheetCanvas(), turn.besideX, turn.besideY, false, turn.besideNotches);
        test::wheelAt(sheetCanvas(), 40, 100, turn.up, turn.notches);
        ASSERT_TRUE(iterateUntil([&] { return scrolled() == turn.expected; })) << "at " << scrolled();
        ASSERT_TRUE(iterateUntil([&] { return peer_->sheet()->frames() > frames; })) << "the sheet never repainted";
    }
    EXPECT_EQ(actions_, 0);
}

using test::DigitRefuser;

// Two text fields on the sheet (the upper one refuses digits) and one on the window beneath, its first responder
// while the sheet is attached.
class GtkSheetFieldTest : public GtkSheetPeerTest {
protected:
    void SetUp() override {
        GtkSheetPeerTest::SetUp();
        if (HasFatalFailure())
            return;
        upper_->setDelegate(refuser_);
        sheet_->contentView()->addSubview(upper_);
        sheet_->contentView()->addSubview(lower_);
        sheet_->recalculateKeyViewLoop();
        window_->contentView()->addSubview(beneath_);
        window_->makeFirstResponder(beneath_);
        ASSERT_TRUE(iterateUntil([&] {
            for (GtkWidget* widget : {sheetWidget(*upper_), sheetWidget(*lower_), windowWidget()}) {
                if (!widget || !gtk_widget_get_mapped(widget) || gtk_widget_get_allocated_width(widget) != 200)
                    return false;
            }
            return true;
        })) << "the entries were never placed on screen";
    }
    GtkWidget* sheetWidget(const mac::View& view) const { return peer_->sheet()->nativeLayer().widgetFor(view); }
    GtkWidget* windowWidget() const { return peer_->nativeLayer().widgetFor(*beneath_); }
    static bool holds(GtkWidget* focus, GtkWidget* widget) {
        return widget && focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    }
    GtkWidget* focus() const { return gtk_window_get_focus(GTK_WINDOW(peer_->gtkWindow())); }
    void focusOnSheet(const std::shared_ptr<mac::TextField>& field) {
        sheet_->makeFirstResponder(field);
        ASSERT_TRUE(iterateUntil([&] { return holds(focus(), sheetWidget(*field)); }));
    }
    void type(KeySym key, bool shift = false) { test::typeKey(peer_->gtkWindow(), key, shift); }

    std::shared_ptr<mac::TextField> upper_ = std::make_shared<mac::TextField>(mac::Rect::make(20, 150, 200, 26));
    std::shared_ptr<mac::TextField> lower_ = std::make_shared<mac::TextField>(mac::Rect::make(20, 100, 200, 26));
    std::shared_ptr<mac::TextField> beneath_ = std::make_shared<mac::TextField>(mac::Rect::make(300, 300, 200, 26));
    std::shared_ptr<DigitRefuser> refuser_ = std::make_shared<DigitRefuser>();
};

TEST_F(GtkSheetFieldTest, TypingReachesTheSheetsEntryAndModel) {
    // The sheet's entries sit over the sheet's canvas at their fields' places (GTK rows grow downwards).
    int x = -1, y = -1;
    ASSERT_TRUE(gtk_widget_translate_coordinates(sheetWidget(*upper_), peer_->sheet()->canvas(), 0, 0, &x, &y));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 200 - 176);
    EXPECT_TRUE(gtk_widget_is_sensitive(sheetWidget(*upper_)));
    EXPECT_FALSE(gtk_widget_is_sensitive(windowWidget()));
    EXPECT_FALSE(holds(focus(), windowWidget())) << "the window beneath holds on to the focus";

    focusOnSheet(upper_);
    // The keys go through the entry itself (not round it through the sheet's window).
    int entryKeys = 0;
    g_signal_connect(sheetWidget(*upper_), "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer keys) {
                         ++*static_cast<int*>(keys);
                         return FALSE;
                     }),
                     &entryKeys);
    test::typeText(peer_->gtkWindow(), "a1b");
    ASSERT_TRUE(iterateUntil([&] { return refuser_->changes == 3; }));
    EXPECT_EQ(entryKeys, 3);
    peer_->sheet()->nativeLayer().sync();
    EXPECT_EQ(upper_->stringValue(), "ab");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(sheetWidget(*upper_))), "ab");
    EXPECT_EQ(beneath_->stringValue(), "");
    EXPECT_EQ(window_->firstResponder(), beneath_);
    EXPECT_FALSE(gtk_widget_is_sensitive(windowWidget()));
}

TEST_F(GtkSheetFieldTest, TabMovesBetweenTheSheetsFields) {
    // A click into the upper entry makes its field the sheet's first responder.
    test::clickAt(sheetWidget(*upper_), 10, 10);
    ASSERT_TRUE(iterateUntil([&] { return sheet_->firstResponder() == upper_; }));
    const struct {
        const char* name;
        bool back;
        std::shared_ptr<mac::TextField> focused;
        const char* typed;
    } steps[] = {
        {"tab", false, lower_, "x"}, {"tab round the loop", false, upper_, "y"}, {"back-tab", true, lower_, "z"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        type(XK_Tab, step.back);
        ASSERT_TRUE(iterateUntil([&] { return holds(focus(), sheetWidget(*step.focused)); }));
        EXPECT_EQ(sheet_->firstResponder(), step.focused);
        test::typeText(peer_->gtkWindow(), step.typed);
        ASSERT_TRUE(iterateUntil([&] { return step.focused->stringValue().find(step.typed) != std::string::npos; }))
            << step.focused->stringValue();
    }
    EXPECT_EQ(upper_->stringValue(), "y");
    // Tabbing into a field selects its text: the back-tab's letter replaced the first one.
    EXPECT_EQ(lower_->stringValue(), "z");
    EXPECT_EQ(beneath_->stringValue(), "");
}

TEST_F(GtkSheetFieldTest, ASheetEndedWhileItsFieldHasTheFocusGivesTheKeyboardBack) {
    focusOnSheet(upper_);
    test::typeText(peer_->gtkWindow(), "a");
    ASSERT_TRUE(iterateUntil([&] { return upper_->stringValue() == "a"; }));
    GtkWidget* entry = sheetWidget(*upper_);
    g_object_add_weak_pointer(G_OBJECT(entry), reinterpret_cast<gpointer*>(&entry));
    window_->endSheet(*sheet_);
    EXPECT_EQ(peer_->sheet(), nullptr);
    ASSERT_TRUE(iterateUntil([&] { return entry == nullptr; })) << "the sheet's entry was never removed";
    ASSERT_TRUE(iterateUntil([&] { return holds(focus(), windowWidget()); }));
    EXPECT_TRUE(gtk_widget_is_sensitive(windowWidget()));
    test::typeText(peer_->gtkWindow(), "z");
    ASSERT_TRUE(iterateUntil([&] { return beneath_->stringValue() == "z"; })) << beneath_->stringValue();
    EXPECT_EQ(upper_->stringValue(), "a");
}

} // namespace
} // namespace macgtk
