// The window element and the content roots: the window fits its one child, takes its title and background
// colour from the element (the colour at once, the title at the next layout), has the style the Can... properties
// give it and closes only when the host agrees; a window inside another element and a second child are refused.
// TeskWizard and TeskDialog are overlap panels by another name.

#include "zinq/elements/ZinqWindow.h"

#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/properties/ZinqPropertyNames.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

class ZinqWindowTest : public MarkupTest {
protected:
    // Null when the markup's root is not a window. The failure is recorded here with the markup,
    // and callers still assert the result to stop before they use it.
    std::shared_ptr<ZinqWindow> loadWindow(const std::string& markup) {
        auto window = std::dynamic_pointer_cast<ZinqWindow>(load(file("Window.zinq", markup)));
        EXPECT_TRUE(window) << markup;
        // The host is given the window as its root before the test goes on, and keeps its former
        // root when loading failed.
        if (window)
            host->setRoot(window);
        return window;
    }
};

// The block takes its maximum size, 80 by 45, and the window passes it on unchanged. An empty
// window comes out as 0 by 0 without an assertion failure.
TEST_F(ZinqWindowTest, TheWindowsContentSizeIsItsChildsSizeOrNothing) {
    const struct {
        const char* what;
        std::string markup;
        mac::Size size;
    } cases[] = {
        {"a child", R"(<Window><ColoredBlock MaxWidth="80" MaxHeight="45"/></Window>)", {80, 45}},
        {"no child", "<Window/>", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<ZinqWindow> window = loadWindow(c.markup);
        ASSERT_TRUE(window);
        window->updateLayoutAll();
        EXPECT_EQ(window->elementSize(), c.size);
        ASSERT_TRUE(window->window());
        // The platform window's frame is expected to equal the content size, with nothing added
        // for a title bar. Its content view is the element's own view, and there is no border view
        // around it.
        EXPECT_EQ(window->window()->frame().size, c.size);
        EXPECT_EQ(window->window()->contentView(), window->contentView());
        EXPECT_EQ(window->borderView(), nullptr);
    }
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ZinqWindowTest, ASecondChildIsRefused) {
    const std::shared_ptr<ZinqWindow> window = loadWindow(R"(<Window><ColoredBlock/></Window>)");
    ASSERT_TRUE(window);
    // The second block is made by the parser directly, because the test needs the code addChild
    // returns. A refused child must leave the count at 1.
    const auto second = ZinqParser::parserWithHost(host)->createElement("ColoredBlock");
    EXPECT_EQ(window->addChild(second), kZinqElementFull);
    EXPECT_EQ(window->childCount(), 1);
}

TEST_F(ZinqWindowTest, TheBackgroundColourChangesAtOnceAndTheTitleAtTheNextLayout) {
    const std::shared_ptr<ZinqWindow> window =
        loadWindow(R"(<Window Title="First" BackgroundColor="#102030"><ColoredBlock/></Window>)");
    ASSERT_TRUE(window);
    window->updateLayoutAll();
    const std::shared_ptr<mac::Window> platformWindow = window->window();
    ASSERT_TRUE(platformWindow);
    EXPECT_EQ(platformWindow->title(), "First");
    // Two hex digits make one component divided by 255: 0x10 is 16, so red is 16/255, about 0.063.
    // Later #ff0000 gives exactly 1, 0, 0.
    EXPECT_EQ(platformWindow->backgroundColor(),
              mac::Color::colorWithCalibratedRed(0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0));
    // The element is its platform window's delegate, which is how a question such as whether to
    // close gets to it.
    EXPECT_EQ(platformWindow->delegate(), window);

    // Both properties are set with no layout in between, so the reads that follow separate the one
    // applied by the setter from the one that waits for updateLayoutAll.
    window->setValueForProperty("#ff0000", ZinqPropertyName::BackgroundColor);
    window->setValueForProperty("Second", ZinqPropertyName::Title);
    EXPECT_EQ(platformWindow->backgroundColor(), mac::Color::colorWithCalibratedRed(1, 0, 0));
    EXPECT_EQ(platformWindow->title(), "First");
    window->updateLayoutAll();
    EXPECT_EQ(platformWindow->title(), "Second");
}

TEST_F(ZinqWindowTest, TheStyleMaskFollowsCanCloseCanResizeAndCanMinimizeButNotCanMaximize) {
    // CanMaximize has no bit of its own. In the third case it is true, yet the one bit added to
    // the defaults is the resizable one from CanResize. Attributes left out keep their defaults,
    // so that case is closable and miniaturizable without saying so.
    const struct {
        const char* what;
        std::string attributes;
        unsigned mask;
    } cases[] = {
        {"the global defaults: closable and miniaturizable", "",
         mac::kTitledWindowMask | mac::kClosableWindowMask | mac::kMiniaturizableWindowMask},
        {"not resizable, closable, no maximize",
         R"(CanResize="false" CanClose="true" CanMinimize="false" CanMaximize="false")",
         mac::kTitledWindowMask | mac::kClosableWindowMask},
        {"everything", R"(CanResize="true" CanMaximize="true")",
         mac::kTitledWindowMask | mac::kClosableWindowMask | mac::kMiniaturizableWindowMask |
             mac::kResizableWindowMask},
        {"nothing but the title", R"(CanClose="false" CanMinimize="false")", mac::kTitledWindowMask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<ZinqWindow> window = loadWindow("<Window " + c.attributes + "><ColoredBlock/></Window>");
        ASSERT_TRUE(window);
        // The mask is read without a layout pass, so it has to be in place once the markup is
        // loaded.
        ASSERT_TRUE(window->window());
        EXPECT_EQ(window->window()->styleMask(), c.mask);
    }
}

TEST_F(ZinqWindowTest, TheHostDecidesWhetherTheCloseButtonClosesTheWindow) {
    for (const bool allows : {false, true}) {
        SCOPED_TRACE(allows);
        host->allowsWindowClose = allows;
        // The recorded calls are dropped so that the count of 1 below is for this round. The
        // answer set just before has to survive this call.
        host->clear();
        const std::shared_ptr<ZinqWindow> window = loadWindow(R"(<Window><ColoredBlock/></Window>)");
        ASSERT_TRUE(window);
        const std::shared_ptr<mac::Window> platformWindow = window->window();
        ASSERT_TRUE(platformWindow);
        // The window is shown first; otherwise it would be invisible whatever the host answers.
        platformWindow->makeKeyAndOrderFront();
        EXPECT_EQ(platformWindow->performClose(), allows);
        EXPECT_EQ(platformWindow->isVisible(), !allows);
        // The host is asked once per close and is told which element asks. The record holds a weak
        // pointer, so it does not keep the window alive.
        ASSERT_EQ(host->count("windowElementShouldClose"), 1u);
        EXPECT_EQ(host->callsOf("windowElementShouldClose")[0].element.lock(), window);
    }
}

TEST_F(ZinqWindowTest, AWindowInsideAnotherElementIsAnAssertionFailure) {
    const auto root = load(file("Nested.zinq", R"(<VerticalPanel><Window><ColoredBlock/></Window></VerticalPanel>)"));
    // The nested window does not stop the markup from loading; it is reported as an assertion
    // failure, which is looked for after a layout by its full text.
    ASSERT_TRUE(root);
    root->updateLayoutAll();
    EXPECT_NE(std::find(assertions.failures.begin(), assertions.failures.end(),
                        "Trying to embed a window in another element!"),
              assertions.failures.end());
}

TEST_F(ZinqWindowTest, WizardAndDialogRootsAreOverlapPanels) {
    // The element keeps the name from its tag although its class is the overlap panel, so code
    // that looks at elementName still sees the two apart.
    for (const std::string name : {"TeskWizard", "TeskDialog"}) {
        SCOPED_TRACE(name);
        // Unlike the window, these roots take two children. The blocks are 30 by 10 and 10 by 20,
        // so the width comes from the first and the height from the second: 30 by 20.
        const auto root = std::dynamic_pointer_cast<ZinqOverlapPanel>(
            load(file(name + ".zinq", "<" + name +
                                          R"(><ColoredBlock MaxWidth="30" MaxHeight="10"/><ColoredBlock MaxWidth="10" )"
                                          R"(MaxHeight="20"/></)" +
                                          name + ">")));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->elementName(), name);
        root->updateLayoutAll();
        // Both children in one block as large as the largest of each.
        EXPECT_EQ(root->elementSize(), (mac::Size{30, 20}));
    }
    EXPECT_TRUE(assertions.failures.empty());
}

} // namespace
