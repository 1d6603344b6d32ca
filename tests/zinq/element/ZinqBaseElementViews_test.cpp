// Keyboard focus of elements and the headless window behind it: focus requests, the initial focus (owed until
// the views exist), focused children, tab stops and the key-view loop.

#include "zinq/ZinqElementTestSupport.h"

#include "mac/appkit/Window.h"

#include <gtest/gtest.h>

namespace {

class FocusView : public mac::View {
public:
    explicit FocusView(mac::Rect frame = mac::kZeroRect) : mac::View(frame) {}
    bool acceptsFirstResponder() override { return true; }
    bool resignFirstResponder() override { return resigns; }
    bool resigns = true;
};

class TestField : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Field"; }
    bool isFocusable() override { return !isTrueDisabled(); }
    std::shared_ptr<mac::View> focusProxy() override { return contentView(); }
};

class ZinqElementFocusTest : public ZinqElementTest {
protected:
    // Gives the element a border view in the window and a focusable content view inside it.
    std::shared_ptr<FocusView> installViews(const std::shared_ptr<ZinqBaseElement>& element, mac::Rect frame) {
        auto border = std::make_shared<mac::View>(frame);
        auto content = std::make_shared<FocusView>(mac::Rect{{}, frame.size});
        window->contentView()->addSubview(border);
        border->addSubview(content);
        element->setViews(border, content);
        return content;
    }

    std::shared_ptr<mac::Window> window = mac::Window::create(mac::Rect::make(0, 0, 400, 300), mac::kTitledWindowMask);
};

TEST_F(ZinqElementFocusTest, SetFocusMovesTheFocusAfterTheCurrentEvent) {
    auto top = make(), label = make();
    auto field = make<TestField>();
    top->addChild(label);
    top->addChild(field);
    installViews(label, mac::Rect::make(0, 200, 100, 20));
    auto fieldView = installViews(field, mac::Rect::make(0, 100, 100, 20));

    EXPECT_FALSE(label->setFocus());
    EXPECT_TRUE(field->setFocus());
    EXPECT_FALSE(field->isFocused());
    endEvent();
    EXPECT_EQ(window->firstResponder(), fieldView);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(top->focusedChild(), field);

    field->setValueForProperty(std::string("true"), "Disabled");
    EXPECT_FALSE(field->setFocus());
    EXPECT_EQ(top->focusedChild(), nullptr) << "a disabled field is not focusable";
}

TEST_F(ZinqElementFocusTest, AFocusRequestForAViewThatLeftItsWindowDoesNothing) {
    auto field = make<TestField>();
    installViews(field, mac::Rect::make(0, 0, 10, 10));
    ASSERT_TRUE(field->setFocus());
    field->removeViewFromParent();
    endEvent();
    EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(ZinqElementFocusTest, TheFirstElementWithInitialFocusGetsItOnceItsViewsExist) {
    auto top = make();
    auto collapsed = make<TestField>(), first = make<TestField>(), second = make<TestField>();
    for (const auto& element : {collapsed, first, second}) {
        element->setValueForProperty(std::string("true"), "HasInitialFocus");
        top->addChild(element);
    }
    collapsed->setValueForProperty(std::string("true"), "Collapsed");

    EXPECT_TRUE(top->findInitialFocus());
    EXPECT_EQ(window->firstResponder(), nullptr);
    auto firstView = installViews(first, mac::Rect::make(0, 0, 10, 10));
    installViews(second, mac::Rect::make(0, 20, 10, 10));
    first->updateView(firstView);
    EXPECT_EQ(window->firstResponder(), firstView);

    // With its views in place the focus is given at once.
    window->makeFirstResponder(nullptr);
    EXPECT_TRUE(top->findInitialFocus());
    EXPECT_EQ(window->firstResponder(), firstView);
}

TEST_F(ZinqElementFocusTest, TabStopsAreCollectedInDocumentOrderOutsideCollapsedParts) {
    auto top = make(), panel = make();
    auto a = make<TestField>(), b = make<TestField>(), c = make<TestField>();
    top->addChild(a);
    top->addChild(panel);
    panel->addChild(b);
    top->addChild(c);
    auto viewA = installViews(a, mac::Rect::make(0, 0, 10, 10));
    auto viewB = installViews(b, mac::Rect::make(0, 0, 10, 10));
    auto viewC = installViews(c, mac::Rect::make(0, 0, 10, 10));
    for (const auto& field : {a, b, c})
        field->setValueForProperty(std::string("true"), "IsTabStop");

    std::vector<std::shared_ptr<mac::View>> views;
    top->collectTabStopViews(views);
    EXPECT_EQ(views, (std::vector<std::shared_ptr<mac::View>>{viewA, viewB, viewC}));
    panel->setValueForProperty(std::string("true"), "Collapsed");
    views.clear();
    top->collectTabStopViews(views);
    EXPECT_EQ(views, (std::vector<std::shared_ptr<mac::View>>{viewA, viewC}));
}

TEST_F(ZinqElementFocusTest, TheKeyViewLoopRunsTopToBottomThenLeftToRight) {
    auto group = std::make_shared<mac::View>(mac::Rect::make(200, 0, 200, 100));
    window->contentView()->addSubview(group);
    auto topRight = std::make_shared<FocusView>(mac::Rect::make(250, 250, 50, 20));
    auto topLeft = std::make_shared<FocusView>(mac::Rect::make(10, 250, 50, 20));
    auto lowInGroup = std::make_shared<FocusView>(mac::Rect::make(0, 10, 50, 20)); // (200, 10) in the window
    auto hidden = std::make_shared<FocusView>(mac::Rect::make(10, 150, 50, 20));
    auto plain = std::make_shared<mac::View>(mac::Rect::make(10, 200, 50, 20));
    for (const auto& view : {topRight, topLeft, hidden})
        window->contentView()->addSubview(view);
    window->contentView()->addSubview(plain);
    group->addSubview(lowInGroup);
    hidden->setHidden(true);

    window->recalculateKeyViewLoop();
    EXPECT_EQ(window->initialFirstResponder(), topLeft);
    EXPECT_EQ(topLeft->nextKeyView(), topRight);
    EXPECT_EQ(topRight->nextKeyView(), lowInGroup);
    EXPECT_EQ(lowInGroup->nextKeyView(), topLeft);
    EXPECT_EQ(hidden->nextKeyView(), nullptr);
}

TEST_F(ZinqElementFocusTest, AResponderThatWillNotResignKeepsTheFocus) {
    auto first = std::make_shared<FocusView>();
    auto second = std::make_shared<FocusView>();
    window->contentView()->addSubview(first);
    window->contentView()->addSubview(second);
    auto stranger = std::make_shared<FocusView>();

    EXPECT_FALSE(window->makeFirstResponder(stranger)) << "not in this window";
    ASSERT_TRUE(window->makeFirstResponder(first));
    first->resigns = false;
    EXPECT_FALSE(window->makeFirstResponder(second));
    EXPECT_EQ(window->firstResponder(), first);

    // A view leaving the window takes the focus with it.
    first->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
}

} // namespace
