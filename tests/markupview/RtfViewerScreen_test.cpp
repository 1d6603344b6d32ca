// The licence page under Xvfb (tests/data/zinq/LicencePage.zinq: our own licence text, several screens long, in
// an RTF viewer): the wheel over the text scrolls it, and after a click on it Page Down, the down arrow, End and
// Home scroll it as the platform's text view does; the screen follows each step. While the text has the keyboard
// focus a ring shows round the whole box. Screenshots are kept.

#include "markupview/MarkupScreenFixture.h"

#include "guirobot/XTestInput.h"
#include "zinq/views/ZinqScrollingTextView.h"

namespace {

using markupscreen::iterateUntil;

class RtfViewerScreenTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override { SetUpPage("LicencePage.zinq"); }

    // How far below the text's top the visible part begins.
    float rtfScreenFromTop() const {
        const std::shared_ptr<mac::ClipView> clip = viewer_->contentView();
        return viewer_->textView()->frame().size.height - clip->frame().size.height - clip->scrollPoint().y;
    }
    // The viewer's pixels as the screen shows them.
    std::string rtfScreenPixels() const {
        GdkPixbuf* shot = grab(onCanvas(*viewer_));
        if (!shot)
            return {};
        const std::string bytes(reinterpret_cast<const char*>(gdk_pixbuf_get_pixels(shot)),
                                gdk_pixbuf_get_byte_length(shot));
        g_object_unref(shot);
        return bytes;
    }
    // Waits until the model scrolled as asked and the screen shows something else than before.
    bool rtfScreenScrolledTo(float fromTop, const std::string& before) {
        return iterateUntil([&] { return rtfScreenFromTop() == fromTop && rtfScreenPixels() != before; });
    }

    std::shared_ptr<ZinqScrollingTextView> viewer_;
};

TEST_F(RtfViewerScreenTest, TheLicenceScrollsByWheelAndByKeys) {
    ASSERT_TRUE(open());
    const auto licence = element("licence");
    ASSERT_TRUE(licence);
    viewer_ = std::dynamic_pointer_cast<ZinqScrollingTextView>(licence->contentView());
    ASSERT_TRUE(viewer_);
    const float visible = viewer_->contentView()->frame().size.height;
    const float travel = viewer_->textView()->frame().size.height - visible;
    ASSERT_GT(travel, 2 * visible) << "the licence is several screens long";
    EXPECT_EQ(rtfScreenFromTop(), 0);
    // The page's grey margin at the window's corner: the window is in place on the screen.
    ASSERT_TRUE(iterateUntil([&] {
        return pixel(3, 3) == markupscreen::ScreenRgb{0xe8, 0xe8, 0xe8};
    })) << pixel(3, 3)[0];
    screenshot("rtf-viewer-licence-top.png");

    // Three notches of the wheel down over the text: three lines of the wheel's line scroll each.
    const GdkRectangle area = onCanvas(*viewer_);
    std::string before = rtfScreenPixels();
    macgtk::test::wheelAt(canvas(), area.x + area.width / 3, area.y + area.height / 2, false, 3);
    const float afterWheel = 3 * viewer_->lineScroll();
    ASSERT_TRUE(rtfScreenScrolledTo(afterWheel, before)) << rtfScreenFromTop();
    screenshot("rtf-viewer-licence-wheel.png");

    // A click gives the text the keyboard focus; its keys scroll.
    macgtk::test::clickAt(canvas(), area.x + area.width / 3, area.y + area.height / 2);
    ASSERT_TRUE(iterateUntil([&] { return page_->window()->firstResponder() == viewer_->textView(); }));
    const struct {
        const char* what;
        macgtk::test::KeySym key;
        float fromTop;
    } steps[] = {
        {"Page Down", XK_Page_Down, afterWheel + viewer_->pageScroll()},
        {"down arrow", XK_Down, afterWheel + viewer_->pageScroll() + viewer_->lineScroll()},
        {"End", XK_End, travel},
        {"Home", XK_Home, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        before = rtfScreenPixels();
        macgtk::test::typeKey(page_->peer().gtkWindow(), step.key);
        EXPECT_TRUE(rtfScreenScrolledTo(step.fromTop, before)) << rtfScreenFromTop();
        if (step.key == XK_End)
            screenshot("rtf-viewer-licence-end.png");
    }
    EXPECT_TRUE(assertions.failures.empty());
}

// The text inside the box takes the keyboard focus; the box shows it with a ring of the focus colour round it,
// outside the bezel, on every side.
TEST_F(RtfViewerScreenTest, TheFocusedTextShowsARingRoundTheBox) {
    ASSERT_TRUE(open());
    const auto licence = element("licence");
    ASSERT_TRUE(licence);
    viewer_ = std::dynamic_pointer_cast<ZinqScrollingTextView>(licence->contentView());
    ASSERT_TRUE(viewer_);
    const GdkRectangle area = onCanvas(*viewer_);
    macgtk::test::clickAt(canvas(), area.x + area.width / 3, area.y + area.height / 2);
    ASSERT_TRUE(iterateUntil([&] { return page_->window()->firstResponder() == viewer_->textView(); }));
    const std::pair<int, int> outside[] = {{area.x - 2, area.y + area.height / 2},
                                           {area.x + area.width + 1, area.y + area.height / 2},
                                           {area.x + area.width / 2, area.y - 2},
                                           {area.x + area.width / 2, area.y + area.height + 1}};
    for (const auto& [x, y] : outside) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(iterateUntil([&] {
            const markupscreen::ScreenRgb rgb = pixel(x, y);
            return rgb[2] > 180 && rgb[2] - rgb[0] > 100;
        })) << pixel(x, y)[0]
            << " " << pixel(x, y)[2];
    }
    screenshot("rtf-viewer-licence-focused.png");
    EXPECT_TRUE(assertions.failures.empty());
}

} // namespace
