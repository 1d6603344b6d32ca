// The markup view: a file's tree shown as the view's only subview with the root view's frame; a file that does
// not load, or whose root is a window, gives an empty view with an empty frame; ending the view tells the root.

#include "zinq/views/TeskView.h"

#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/element/ZinqBaseElement.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

class TeskViewTest : public MarkupTest {};

TEST_F(TeskViewTest, ShowsTheFilesTreeWithItsRootViewsFrame) {
    const std::string location = file("Blocks.zinq", R"(<HorizontalPanel Id="root" PaddingBetweenChildren="2">
  <ColoredBlock MaxWidth="10" MaxHeight="5"/><ColoredBlock MaxWidth="20" MaxHeight="8"/></HorizontalPanel>)");
    const std::shared_ptr<TeskView> view = TeskView::teskViewFromZinqFile(location, host);
    const auto root = std::dynamic_pointer_cast<ZinqBaseElement>(view->rootElement());
    ASSERT_TRUE(root);
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], root->borderView());
    EXPECT_EQ(view->frame(), mac::Rect::make(0, 0, 32, 8));
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(TeskViewTest, AFileThatCannotBeShownGivesAnEmptyView) {
    struct Case {
        const char* what;
        std::string markup;
        std::vector<std::string> reported;
    } cases[] = {
        {"does not parse", "<VerticalPanel>", {}},
        {"a window root", R"(<Window><ColoredBlock/></Window>)", {"Trying to embed a window in another element!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assertions.take();
        const std::shared_ptr<TeskView> view = TeskView::teskViewFromZinqFile(file("Empty.zinq", c.markup), host);
        EXPECT_EQ(view->frame(), mac::kZeroRect);
        EXPECT_TRUE(view->subviews().empty());
        EXPECT_EQ(view->rootElement(), nullptr);
        EXPECT_EQ(assertions.failures, c.reported);
    }
}

} // namespace
