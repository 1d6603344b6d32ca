// The page of every text kind (tests/data/zinq/TextPage.zinq) in a real window under Xvfb, driven through XTest:
// the pointer over a rich-text link turns it to its hover colour with the hand cursor and back when it leaves; a
// click on its https link is decided by the web policy and journalled; a click on a link whose target is a word
// reaches the host as a hit. An element's tool tip is shown while the pointer is over it. The right-to-left text sits
// at the right of its frame, the long texts wrap or end with an ellipsis inside theirs. Screenshots of the page, plain
// and hovered, are kept in gui-screenshots/.

#include "markupview/MarkupWindow.h"

#include "markupview/MarkupScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "guirobot/XTestInput.h"
#include "mac/Journal.h"
#include "mac/WebNavigationPolicy.h"
#include "mac/Workspace.h"
#include "mac/WorldState.h"
#include "markupview/MarkupScratchRoot.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/properties/ZinqPropertyNames.h"

namespace {

using markupscreen::iterateUntil;

// The page's host, with the control hits it hears.
class RichTextScreenHost : public MarkupFileHost {
public:
    using MarkupFileHost::MarkupFileHost;
    void controlHit(const std::shared_ptr<ZinqElement>& element) override { hits.push_back(element->elementId()); }
    std::vector<std::string> hits;
};

class RichTextScreenTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpPage("TextPage.zinq"));
        host_ = std::make_shared<RichTextScreenHost>(MarkupScratchRoot::kPageFolder);
        ASSERT_TRUE(open(host_)) << "the page was never drawn";
    }
    void TearDown() override {
        page_.reset();
        host_.reset();
        MarkupScreenTest::TearDown();
    }

    template <typename Kind> std::shared_ptr<Kind> element(const std::string& id) {
        return std::dynamic_pointer_cast<Kind>(page_->view()->rootElement()->findElementWithId(id));
    }
    // A point of the window's content (unflipped) as GTK's canvas coordinates.
    void canvasPoint(mac::Point point, int& x, int& y) const {
        x = static_cast<int>(point.x);
        y = gtk_widget_get_allocated_height(canvas()) - 1 - static_cast<int>(point.y);
    }
    // The middle of a link's first tracking rect, in the window's content.
    mac::Point overLink(std::size_t link) {
        const auto view = element<ZinqRichText>("rich")->textView();
        const mac::Rect rect = view->trackingRects().at(link).rect;
        const mac::Rect frame = view->frameInWindow();
        return {frame.minX() + rect.minX() + rect.size.width / 2, frame.minY() + rect.minY() + rect.size.height / 2};
    }
    void movePointerTo(mac::Point point) {
        int x = 0, y = 0;
        canvasPoint(point, x, y);
        macgtk::test::movePointer(canvas(), x, y);
    }
    void clickAt(mac::Point point) {
        int x = 0, y = 0;
        canvasPoint(point, x, y);
        macgtk::test::clickAt(canvas(), x, y);
    }
    GdkCursorType canvasCursor() const {
        GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(canvas()));
        return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_BLANK_CURSOR;
    }
    // The canvas as it is on screen now, saved under the name.
    GdkPixbuf* screenshot(const char* name) {
        const int width = gtk_widget_get_allocated_width(canvas());
        const int height = gtk_widget_get_allocated_height(canvas());
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(canvas()), 0, 0, width, height);
        const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / name).c_str(), "png", nullptr, nullptr));
        return shot;
    }
    // Pixels of a rect of the window's content whose colour is near the given one (the link's ink).
    static int pixelsNear(GdkPixbuf* shot, mac::Rect rect, int red, int green, int blue) {
        const int height = gdk_pixbuf_get_height(shot);
        const int width = gdk_pixbuf_get_width(shot);
        int count = 0;
        for (int y = std::max(0, static_cast<int>(rect.minY())); y < std::min(height, static_cast<int>(rect.maxY()));
             ++y) {
            for (int x = std::max(0, static_cast<int>(rect.minX())); x < std::min(width, static_cast<int>(rect.maxX()));
                 ++x) {
                const guchar* p = gdk_pixbuf_get_pixels(shot) + (height - 1 - y) * gdk_pixbuf_get_rowstride(shot) +
                                  x * gdk_pixbuf_get_n_channels(shot);
                if (std::abs(p[0] - red) < 40 && std::abs(p[1] - green) < 40 && std::abs(p[2] - blue) < 40)
                    ++count;
            }
        }
        return count;
    }
    // A link's first tracking rect in the window's content.
    mac::Rect linkRect(std::size_t link) {
        const auto view = element<ZinqRichText>("rich")->textView();
        const mac::Rect frame = view->frameInWindow();
        return view->trackingRects().at(link).rect.offsetBy(frame.minX(), frame.minY());
    }

    std::shared_ptr<RichTextScreenHost> host_;
};

TEST_F(RichTextScreenTest, HoveringALinkShowsItsHoverColourAndTheHandCursorUntilThePointerLeaves) {
    const auto web = element<ZinqBaseElement>("web");
    const auto rich = element<ZinqRichText>("rich");
    ASSERT_TRUE(web && rich);
    ASSERT_EQ(rich->textView()->trackingRects().size(), 2u) << "one rect per link";

    GdkPixbuf* plain = screenshot("text-page.png");
    const mac::Rect first = linkRect(0);
    SCOPED_TRACE(testing::Message() << "link at " << first.minX() << "," << first.minY() << " " << first.size.width
                                    << "x" << first.size.height << " in a canvas of " << gdk_pixbuf_get_width(plain)
                                    << "x" << gdk_pixbuf_get_height(plain));
    EXPECT_GT(pixelsNear(plain, linkRect(0), 0, 0, 255), 0) << "the link is drawn blue";
    g_object_unref(plain);

    movePointerTo({2, 2});
    movePointerTo(overLink(0));
    ASSERT_TRUE(iterateUntil([&] { return rich->hoveredLink() == web && canvasCursor() == GDK_HAND2; }))
        << "hovered " << (rich->hoveredLink() ? rich->hoveredLink()->elementId() : "nothing");
    const int framesBefore = page_->peer().frames();
    ASSERT_TRUE(iterateUntil([&] { return page_->peer().frames() > framesBefore; }));
    EXPECT_EQ(web->propertyWithName(ZinqPropertyName::TextColor)->color(),
              mac::Color::colorWithCalibratedRed(0, 0x88 / 255.0, 1));
    GdkPixbuf* hovered = screenshot("text-page-hover.png");
    EXPECT_GT(pixelsNear(hovered, linkRect(0), 0, 0x88, 255), 0) << "the link is drawn in its hover colour";
    g_object_unref(hovered);

    movePointerTo({2, 2});
    ASSERT_TRUE(iterateUntil([&] { return !rich->hoveredLink() && canvasCursor() == GDK_LEFT_PTR; }));
    EXPECT_EQ(web->propertyWithName(ZinqPropertyName::TextColor)->color(), mac::Color::colorWithCalibratedRed(0, 0, 1));
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(RichTextScreenTest, AnElementsToolTipIsTheCanvassWhileThePointerIsOverIt) {
    const mac::Rect wrap = element<ZinqText>("wrap")->textView()->frameInWindow();
    movePointerTo({wrap.minX() + 5, wrap.minY() + 5});
    ASSERT_TRUE(iterateUntil([&] { return page_->peer().shownToolTip() == "Wraps at its width"; }));
    gchar* tip = gtk_widget_get_tooltip_text(canvas());
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip, "Wraps at its width");
    g_free(tip);
    movePointerTo({2, 2});
    ASSERT_TRUE(iterateUntil([&] { return page_->peer().shownToolTip().empty(); }));
    EXPECT_EQ(gtk_widget_get_tooltip_text(canvas()), nullptr);
}

TEST_F(RichTextScreenTest, ClicksOpenTheAddressAsTheWebPolicySaysOrReachTheHost) {
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"support.test:443", "127.0.0.1:9"}}));
    mac::Journal::clear();
    clickAt(overLink(0));
    ASSERT_TRUE(iterateUntil([&] {
        return !mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).empty() ||
               !mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).empty();
    }));
    // A name the gate maps: the web policy allows it, so the default browser is asked to open it.
    EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), 1u);
    EXPECT_TRUE(host_->hits.empty());

    clickAt(overLink(1));
    ASSERT_TRUE(iterateUntil([&] { return !host_->hits.empty(); }));
    EXPECT_EQ(host_->hits, std::vector<std::string>{"word"});
    EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), 1u);
}

TEST_F(RichTextScreenTest, RightToLeftTextIsMirroredAndLongTextStaysInsideItsFrame) {
    GdkPixbuf* shot = screenshot("text-page-layouts.png");
    const auto rtl = element<ZinqText>("rtl")->textView();
    const mac::TextLayout& layout = rtl->layout();
    const auto first = layout.rectForCharacter(0);
    const auto last = layout.rectForCharacter(layout.attributedString().length() - 1);
    ASSERT_TRUE(first && last);
    EXPECT_GT(first->minX(), last->minX()) << "the first character is the rightmost";
    EXPECT_NEAR(first->maxX(), rtl->frame().size.width, 2.0) << "and it ends at the frame's right edge";
    // Ink only in the right half of the frame (the text is shorter than half of it).
    const mac::Rect frame = rtl->frameInWindow();
    const mac::Rect left = mac::Rect::make(frame.minX(), frame.minY(), frame.size.width / 2, frame.size.height);
    const mac::Rect right = left.offsetBy(frame.size.width / 2, 0);
    EXPECT_EQ(pixelsNear(shot, left.insetBy(1, 1), 0, 0, 0), 0);
    EXPECT_GT(pixelsNear(shot, right.insetBy(1, 1), 0, 0, 0), 0);

    struct Case {
        const char* id;
        bool wraps;
        bool truncated;
    } cases[] = {{"wrap", true, false}, {"clip", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto view = element<ZinqText>(c.id)->textView();
        EXPECT_LE(view->frame().size.width, 120.1f);
        EXPECT_EQ(view->layout().numberOfLines() > 1, c.wraps);
        EXPECT_EQ(view->layout().lineFragments().front().truncated, c.truncated);
        EXPECT_LE(view->layout().usedRect().maxX(), view->frame().size.width + 0.5f);
        // Nothing dark just right of the frame (the page's padding, white).
        const mac::Rect beside = view->frameInWindow();
        EXPECT_EQ(pixelsNear(shot, mac::Rect::make(beside.maxX() + 1, beside.minY(), 4, beside.size.height), 0, 0, 0),
                  0);
    }
    g_object_unref(shot);
}

} // namespace
