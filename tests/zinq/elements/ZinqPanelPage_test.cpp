// A whole page of panels laid out to frames worked out by hand: a vertical panel (padding 10) holding a
// two-column grid of coloured blocks (column padding right 5, column 1 right-aligned) above a horizontal panel
// (padding 4, bottom-aligned, filling the page's width) whose last block fills the rest. The page is kept in
// tests/data/zinq so a display backend can show the same page.

#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/views/ColoredBlockView.h"
#include "zinq/views/TeskView.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

// The view's frame in the coordinates of the outermost view above it.
mac::Rect frameInPage(const std::shared_ptr<mac::View>& view, const mac::View& page) {
    mac::Rect frame = view->frame();
    for (auto above = view->superview(); above && above.get() != &page; above = above->superview())
        frame = frame.offsetBy(above->frame().origin.x, above->frame().origin.y);
    return frame;
}

class ZinqPanelPageTest : public MarkupTest {};

TEST_F(ZinqPanelPageTest, ThePageLaysOutToExactFrames) {
    ColoredBlockView::resetColor();
    const std::shared_ptr<TeskView> view = TeskView::teskViewFromZinqFile(page("PanelPage.zinq"), host);
    const auto pageElement = std::dynamic_pointer_cast<ZinqBaseElement>(view->rootElement());
    ASSERT_TRUE(pageElement);
    EXPECT_EQ(view->frame(), mac::Rect::make(0, 0, 100, 75));

    struct Expected {
        const char* id;
        mac::Rect element; // in the parent's layout coordinates
        mac::Rect inPage;  // the border view, in the page's coordinates
    } expected[] = {
        {"page", mac::Rect::make(0, 0, 100, 75), mac::Rect::make(0, 0, 100, 75)},
        {"grid", mac::Rect::make(0, 35, 100, 40), mac::Rect::make(0, 35, 100, 40)},
        {"a", mac::Rect::make(0, 20, 40, 20), mac::Rect::make(0, 55, 40, 20)},
        {"b", mac::Rect::make(65, 10, 30, 30), mac::Rect::make(65, 45, 30, 30)},
        {"c", mac::Rect::make(0, 0, 60, 10), mac::Rect::make(0, 35, 60, 10)},
        {"d", mac::Rect::make(75, 0, 20, 10), mac::Rect::make(75, 35, 20, 10)},
        {"bar", mac::Rect::make(0, 0, 100, 25), mac::Rect::make(0, 0, 100, 25)},
        {"e", mac::Rect::make(0, 0, 25, 15), mac::Rect::make(0, 0, 25, 15)},
        {"f", mac::Rect::make(29, 0, 35, 25), mac::Rect::make(29, 0, 35, 25)},
        {"g", mac::Rect::make(68, 0, 32, 10), mac::Rect::make(68, 0, 32, 10)},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const auto element = std::dynamic_pointer_cast<ZinqBaseElement>(pageElement->findElementWithId(e.id));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->elementRect(), e.element);
        ASSERT_TRUE(element->borderView());
        EXPECT_EQ(frameInPage(element->borderView(), *view), e.inPage);
    }

    // The blocks take the colour cycle in document order.
    const char* blocks[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        SCOPED_TRACE(blocks[i]);
        const auto element = std::dynamic_pointer_cast<ZinqBaseElement>(pageElement->findElementWithId(blocks[i]));
        const auto block = std::dynamic_pointer_cast<ColoredBlockView>(element->contentView());
        ASSERT_TRUE(block);
        EXPECT_EQ(block->color(), ColoredBlockView::colorCycle()[i]);
    }
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ZinqPanelPageTest, AnIncludedFileIsLaidOutAsTheIncludesOneChild) {
    file("Banner.zinq",
         R"(<VerticalPanel Id="banner"><ColoredBlock Id="x" MaxWidth="30" MaxHeight="10"/></VerticalPanel>)");
    const auto pageElement = std::dynamic_pointer_cast<ZinqBaseElement>(
        load(file("Including.zinq", R"(<HorizontalPanel PaddingBetweenChildren="5">
  <ColoredBlock Id="y" MaxWidth="10" MaxHeight="20"/>
  <Include Id="include" ResourceId="Banner.zinq" MinWidth="50" HorizontalAlignment="Right"/>
</HorizontalPanel>)")));
    ASSERT_TRUE(pageElement);
    pageElement->updateLayoutAll();
    const struct {
        const char* id;
        mac::Rect element;
    } expected[] = {
        {"y", mac::Rect::make(0, 0, 10, 20)},
        {"include", mac::Rect::make(15, 10, 50, 10)},
        {"banner", mac::Rect::make(20, 0, 30, 10)},
        {"x", mac::Rect::make(0, 0, 30, 10)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const auto element = std::dynamic_pointer_cast<ZinqBaseElement>(pageElement->findElementWithId(e.id));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->elementRect(), e.element);
    }
    EXPECT_TRUE(assertions.failures.empty());
}

} // namespace
