// The wheel and the scroller under Xvfb: XTest's wheel buttons and drags reach a scroll view through the
// window's mouse route, the canvas repaints the moved document and native widgets move with it.

#include "macgtk/GtkWindowPeer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/PopUpButton.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/TextField.h"
#include "macgtk/PeerWindowFixture.h"

namespace macgtk {
namespace {

using test::iterateUntil;

constexpr mac::Color kBands[] = {mac::Color::colorWithCalibratedRed(1, 0, 0),
                                 mac::Color::colorWithCalibratedRed(0, 1, 0),
                                 mac::Color::colorWithCalibratedRed(0, 0, 1)};
constexpr float kBandHeight = 50;

// A document of horizontal bands, 50 points each, red, green and blue from its origin up.
class Bands : public mac::View {
public:
    using View::View;
    static mac::Color colourAt(float y) { return kBands[static_cast<int>(std::floor(y / kBandHeight)) % 3]; }
    void drawRect(mac::Rect) override {
        mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
        for (int band = 0; band * kBandHeight < frame().size.height; ++band) {
            context->setFillColor(kBands[band % 3]);
            context->fillRect(mac::Rect::make(0, band * kBandHeight, frame().size.width, kBandHeight));
        }
    }
};

// In the 300 x 200 window: a 115 x 160 scroll view at (20, 20) with a vertical scroller and a 100 x 1000 band
// document, shown from its top (scroll point 840). The knob is 25.6 high and travels 134.4 points for the
// document's 840: 6.25 document points a knob point. A text field lies in the document at 900..924, window y
// 80..104 (GTK row 96) at first, a pop-up button at 940..970 (GTK rows 50..80).
class GtkWindowPeerPointerTest : public test::PeerWindowTest {
protected:
    void SetUp() override {
        PeerWindowTest::SetUp();
        scroll_ = std::make_shared<mac::ScrollView>(mac::Rect::make(20, 20, 115, 160));
        scroll_->setHasVerticalScroller(true);
        document_ = std::make_shared<Bands>(mac::Rect::make(0, 0, 100, 1000));
        field_ = std::make_shared<mac::TextField>(mac::Rect::make(10, 900, 80, 24));
        document_->addSubview(field_);
        popUp_ = std::make_shared<mac::PopUpButton>(mac::Rect::make(10, 940, 80, 30));
        for (const char* title : {"one", "two", "three"})
            popUp_->addItemWithTitle(title);
        popUp_->selectItemAtIndex(1);
        popUp_->setAction([this](mac::Control&) { ++choices_; });
        document_->addSubview(popUp_);
        scroll_->setDocumentView(document_);
        content()->addSubview(scroll_);
        show();
    }
    float scrolled() const { return scroll_->contentView()->scrollPoint().y; }
    // Waits until the document is at a scroll point and the canvas has been painted since.
    bool scrollsTo(float y) {
        if (!iterateUntil([&] { return scrolled() == y; }))
            return false;
        const int frames = peer_->frames();
        return iterateUntil([&] { return peer_->frames() > frames; });
    }
    // The entry's top row in the window, GTK coordinates.
    int fieldRow() {
        gint x = 0, y = 0;
        gtk_widget_translate_coordinates(widgetOf(*field_), peer_->gtkWindow(), 0, 0, &x, &y);
        return y;
    }
    mac::Color pixel(GdkPixbuf* shot, int x, int y) {
        const guchar* p =
            gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
        return mac::Color::colorWithCalibratedRed(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
    }
    // The screen shows the document's band at the rows of window x 25 (document x 5, left of the text field).
    void expectScreenShowsTheDocument() {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(peer_->canvas()), 0, 0, 300, 200);
        ASSERT_NE(shot, nullptr);
        for (const int row : {30, 60, 90, 120, 150, 175}) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            // The row's centre in the window, then in the document.
            const float windowY = 200 - row - 0.5f;
            const float documentY = scrolled() + windowY - 20;
            if (std::fmod(documentY, kBandHeight) < 1 || std::fmod(documentY, kBandHeight) > kBandHeight - 1)
                continue; // too near a band's edge
            EXPECT_EQ(pixel(shot, 25, row), Bands::colourAt(documentY));
        }
        g_object_unref(shot);
    }

    std::shared_ptr<mac::ScrollView> scroll_;
    std::shared_ptr<Bands> document_;
    std::shared_ptr<mac::TextField> field_;
    std::shared_ptr<mac::PopUpButton> popUp_;
    int choices_ = 0;
};

TEST_F(GtkWindowPeerPointerTest, TheWheelScrollsTheViewUnderThePointerAndTheWindowRepaints) {
    ASSERT_FLOAT_EQ(scrolled(), 840);
    expectScreenShowsTheDocument();
    // Window y 40, over the bands below the text field: three notches down, one line (10 points) each, then one
    // up, then past both ends.
    const struct {
        bool up;
        int notches;
        float expected;
    } turns[] = {{false, 3, 810}, {true, 1, 820}, {false, 100, 0}, {true, 2, 20}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.expected);
        test::wheelAt(peer_->canvas(), 60, 160, turn.up, turn.notches);
        ASSERT_TRUE(scrollsTo(turn.expected)) << "at " << scrolled();
        expectScreenShowsTheDocument();
    }
    // Beside the scroll view nothing moves; the next notch over it shows the one beside it was handled first.
    test::wheelAt(peer_->canvas(), 250, 160, false, 2);
    test::wheelAt(peer_->canvas(), 60, 160, true, 1);
    ASSERT_TRUE(scrollsTo(30));
}

TEST_F(GtkWindowPeerPointerTest, DraggingTheKnobMovesTheDocument) {
    // The knob spans window y 154.4..180, GTK rows 20..45; grab it at row 30 (window y 170), x 127.
    ASSERT_FLOAT_EQ(scroll_->knobRect().minY(), 134.4f);
    test::movePointer(peer_->canvas(), 127, 30);
    test::leftButton(peer_->canvas(), true);
    const struct {
        int row;
        float expected;
    } moves[] = {{46, 740}, {62, 640}, {195, 0}, {5, 840}, {38, 790}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.row);
        test::movePointer(peer_->canvas(), 127, move.row);
        ASSERT_TRUE(scrollsTo(move.expected)) << "at " << scrolled();
    }
    expectScreenShowsTheDocument();
    test::leftButton(peer_->canvas(), false);
    // Let go, the pointer moves nothing.
    test::movePointer(peer_->canvas(), 127, 100);
    test::wheelAt(peer_->canvas(), 60, 160, true, 1);
    ASSERT_TRUE(scrollsTo(800));
}

TEST_F(GtkWindowPeerPointerTest, ANativeWidgetMovesWithTheScrolledDocument) {
    GtkWidget* entry = widgetOf(*field_);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_allocated_width(entry) > 1 && fieldRow() == 96; }))
        << "at row " << fieldRow();
    // Over the bands the wheel moves the document and the entry: 30 points down the document, 30 rows up.
    test::wheelAt(peer_->canvas(), 60, 150, false, 3);
    ASSERT_TRUE(scrollsTo(810));
    EXPECT_TRUE(iterateUntil([&] { return fieldRow() == 66; })) << "at row " << fieldRow();
    // Over the entry itself the wheel reaches the document as well.
    test::wheelAt(entry, 20, 10, true, 2);
    ASSERT_TRUE(scrollsTo(830));
    EXPECT_TRUE(iterateUntil([&] { return fieldRow() == 86; })) << "at row " << fieldRow();
    // Scrolled out of the clip view, the entry hides; back in, it shows.
    scroll_->contentView()->scrollToPoint(mac::Point{0, 0});
    EXPECT_TRUE(iterateUntil([&] { return !gtk_widget_get_visible(entry); }));
    test::wheelAt(peer_->canvas(), 60, 150, true, 100);
    ASSERT_TRUE(scrollsTo(840));
    EXPECT_TRUE(iterateUntil([&] { return gtk_widget_get_visible(entry) && fieldRow() == 96; }));
}

// GTK passes the wheel on from the insensitive canvas beneath a sheet: the window's own dispatch ignores it.
TEST_F(GtkWindowPeerPointerTest, AWindowBeneathASheetIgnoresTheWheel) {
    int seen = 0;
    g_signal_connect(peer_->gtkWindow(), "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer count) {
                         if (event->type == GDK_SCROLL)
                             ++*static_cast<int*>(count);
                         return FALSE;
                     }),
                     &seen);
    auto sheet = mac::Window::create(mac::Rect::make(0, 0, 100, 50), mac::kBorderlessWindowMask);
    ASSERT_TRUE(window_->beginSheet(sheet));
    ASSERT_NE(peer_->sheet(), nullptr);
    test::wheelAt(peer_->canvas(), 60, 160, false, 2);
    ASSERT_TRUE(iterateUntil([&] { return seen == 2; })) << "the window saw " << seen;
    EXPECT_FLOAT_EQ(scrolled(), 840);
    window_->endSheet(*sheet);
    test::wheelAt(peer_->canvas(), 60, 160, false, 1);
    ASSERT_TRUE(scrollsTo(830)) << "at " << scrolled();
    g_signal_handlers_disconnect_by_data(peer_->gtkWindow(), &seen);
}

// The platform's pop-up buttons do not change their choice under the wheel; the document around them scrolls.
TEST_F(GtkWindowPeerPointerTest, TheWheelOverADropDownScrollsTheDocumentAndLeavesTheChoice) {
    GtkWidget* combo = widgetOf(*popUp_);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_allocated_width(combo) > 1; }));
    const struct {
        bool up;
        float expected;
    } turns[] = {{false, 830}, {true, 840}, {false, 830}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.expected);
        test::wheelAt(combo, 20, 10, turn.up, 1);
        ASSERT_TRUE(scrollsTo(turn.expected)) << "at " << scrolled();
    }
    EXPECT_EQ(popUp_->indexOfSelectedItem(), 1);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), 1);
    EXPECT_EQ(choices_, 0);
}

TEST(GtkWindowPeerScrollDeltas, DiscreteAndSmoothScrollsBecomeLinesTowardsTheTop) {
    const struct {
        GdkScrollDirection direction;
        double dx, dy;
        bool moves;
        float deltaX, deltaY;
    } cases[] = {
        {GDK_SCROLL_UP, 0, 0, true, 0, 1},      {GDK_SCROLL_DOWN, 0, 0, true, 0, -1},
        {GDK_SCROLL_LEFT, 0, 0, true, 1, 0},    {GDK_SCROLL_RIGHT, 0, 0, true, -1, 0},
        {GDK_SCROLL_SMOOTH, 0, 1, true, 0, -1}, {GDK_SCROLL_SMOOTH, -0.25, -0.5, true, 0.25f, 0.5f},
        {GDK_SCROLL_SMOOTH, 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.dx << "," << c.dy);
        GdkEventScroll scroll{};
        scroll.type = GDK_SCROLL;
        scroll.direction = c.direction;
        scroll.delta_x = c.dx;
        scroll.delta_y = c.dy;
        float deltaX = 7, deltaY = 7;
        EXPECT_EQ(GtkWindowPeer::scrollDeltas(scroll, deltaX, deltaY), c.moves);
        EXPECT_FLOAT_EQ(deltaX, c.deltaX);
        EXPECT_FLOAT_EQ(deltaY, c.deltaY);
    }
}

} // namespace
} // namespace macgtk
