// Views of elements and keyboard focus: views and windows made by a layout (border views with colours, corners,
// tool tips and visibility; window style masks; virtual and collapsed elements), `view` and `window` before any
// layout, focus requests, the initial focus (owed until the views exist), focused children, tab stops and the
// key-view loop.

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqElementTestSupport.h"

#include "mac/appkit/RecordingGraphicsContext.h"
#include "mac/appkit/Window.h"
#include "zinq/views/JovView.h"
#include "zinq/views/ZinqViewHelper.h"

#include <gtest/gtest.h>

namespace {

// A view that accepts the focus, and gives it up only while resigns is true. Clearing that flag
// lets a test make a focus change fail from the side of the current holder.
class FocusView : public mac::View {
public:
    explicit FocusView(mac::Rect frame = mac::kZeroRect) : mac::View(frame) {}
    bool acceptsFirstResponder() override { return true; }
    bool resignFirstResponder() override { return resigns; }
    bool resigns = true;
};

// An element that can take the focus through its content view but doesn't say which view class to
// make. The tests give it views with installViews, which lets them choose the moment when the
// views appear.
class TestField : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Field"; }
    // Computed on each call, so a field that is disabled after it got the focus stops counting as
    // focusable without any further step.
    bool isFocusable() override { return !isTrueDisabled(); }
    std::shared_ptr<mac::View> focusProxy() override { return contentView(); }
};

// Tests focus without running a layout: the views are put into a real window by hand, so each test
// controls which elements have views and where these lie.
class ZinqElementFocusTest : public ZinqElementTest {
protected:
    // Gives the element a border view in the window and a focusable content view inside it.
    std::shared_ptr<FocusView> installViews(const std::shared_ptr<ZinqBaseElement>& element, mac::Rect frame) {
        auto border = std::make_shared<mac::View>(frame);
        // The content view's frame is in the border view's coordinates, so its origin is zero and
        // only the size is carried over.
        auto content = std::make_shared<FocusView>(mac::Rect{{}, frame.size});
        window->contentView()->addSubview(border);
        border->addSubview(content);
        element->setViews(border, content);
        return content;
    }

    // Googletest constructs a new fixture for each test, so no first responder or subview carries
    // over from one test to the next.
    std::shared_ptr<mac::Window> window = mac::Window::create(mac::Rect::make(0, 0, 400, 300), mac::kTitledWindowMask);
};

// setFocus only accepts or refuses a request; the first responder changes when the event ends.
// Code that reads isFocused() right after a successful setFocus() still sees the old state.
TEST_F(ZinqElementFocusTest, SetFocusMovesTheFocusAfterTheCurrentEvent) {
    auto top = make(), label = make();
    auto field = make<TestField>();
    top->addChild(label);
    top->addChild(field);
    installViews(label, mac::Rect::make(0, 200, 100, 20));
    auto fieldView = installViews(field, mac::Rect::make(0, 100, 100, 20));

    // The label has views in the window just like the field, so it is refused for its kind and not
    // for a missing view.
    EXPECT_FALSE(label->setFocus());
    EXPECT_TRUE(field->setFocus());
    EXPECT_FALSE(field->isFocused());
    // Runs the work put off until the end of the event, which includes the focus change accepted
    // above.
    endEvent();
    EXPECT_EQ(window->firstResponder(), fieldView);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(top->focusedChild(), field);

    // The field holds the focus at this point. Disabling it makes new requests fail and also makes
    // the parent stop reporting it as its focused child.
    field->setValueForProperty(std::string("true"), "Disabled");
    EXPECT_FALSE(field->setFocus());
    EXPECT_EQ(top->focusedChild(), nullptr) << "a disabled field is not focusable";
}

TEST_F(ZinqElementFocusTest, AFocusRequestForAViewThatLeftItsWindowDoesNothing) {
    auto field = make<TestField>();
    installViews(field, mac::Rect::make(0, 0, 10, 10));
    ASSERT_TRUE(field->setFocus());
    // The order matters: the request is accepted while the view is still in the window, and the
    // view leaves before the request is carried out. The delayed step has to cope with a view that
    // is no longer there.
    field->removeViewFromParent();
    endEvent();
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// All three fields ask for the initial focus. The collapsed one comes first in the tree and is
// passed over, and of the other two the earlier one wins.
TEST_F(ZinqElementFocusTest, TheFirstElementWithInitialFocusGetsItOnceItsViewsExist) {
    auto top = make();
    auto collapsed = make<TestField>(), first = make<TestField>(), second = make<TestField>();
    for (const auto& element : {collapsed, first, second}) {
        element->setValueForProperty(std::string("true"), "HasInitialFocus");
        top->addChild(element);
    }
    collapsed->setValueForProperty(std::string("true"), "Collapsed");

    // True means that an element was found, not that the focus has moved: no view exists yet, so
    // the focus stays owed to that element.
    EXPECT_TRUE(top->findInitialFocus());
    EXPECT_EQ(window->firstResponder(), nullptr);
    auto firstView = installViews(first, mac::Rect::make(0, 0, 10, 10));
    installViews(second, mac::Rect::make(0, 20, 10, 10));
    // Installing the views doesn't hand over the focus by itself in this test; this call on the
    // element that is owed it does. By now the second field has views too, and still doesn't get
    // it.
    first->updateView(firstView);
    EXPECT_EQ(window->firstResponder(), firstView);

    // With its views in place the focus is given at once.
    window->makeFirstResponder(nullptr);
    EXPECT_TRUE(top->findInitialFocus());
    EXPECT_EQ(window->firstResponder(), firstView);
}

// The three fields have the same frame, so the expected order can come only from the tree: a, then
// b inside the panel, then c. The key-view loop tested next goes by position instead.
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
    // The panel is collapsed, not b, and b's views are still installed. The search has to skip the
    // whole subtree without relying on missing views.
    panel->setValueForProperty(std::string("true"), "Collapsed");
    views.clear();
    top->collectTabStopViews(views);
    EXPECT_EQ(views, (std::vector<std::shared_ptr<mac::View>>{viewA, viewC}));
}

// In the window's coordinates y grows upwards, so top to bottom means from high y to low. topLeft
// and topRight share y = 250 and are ordered by x, 10 before 250; lowInGroup follows at y = 10.
// topRight is added before topLeft, so the order of adding would give a different result.
TEST_F(ZinqElementFocusTest, TheKeyViewLoopRunsTopToBottomThenLeftToRight) {
    auto group = std::make_shared<mac::View>(mac::Rect::make(200, 0, 200, 100));
    window->contentView()->addSubview(group);
    auto topRight = std::make_shared<FocusView>(mac::Rect::make(250, 250, 50, 20));
    auto topLeft = std::make_shared<FocusView>(mac::Rect::make(10, 250, 50, 20));
    auto lowInGroup = std::make_shared<FocusView>(mac::Rect::make(0, 10, 50, 20)); // (200, 10) in the window
    auto hidden = std::make_shared<FocusView>(mac::Rect::make(10, 150, 50, 20));
    // Both this view and the hidden one lie between the two rows of the loop, so either would show
    // up in the chain if it were let in: this one doesn't accept the focus, the other isn't
    // visible.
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
    // The last view leads back to the first, so tabbing never runs off the end.
    EXPECT_EQ(lowInGroup->nextKeyView(), topLeft);
    // A view left out of the loop has no next view at all, and doesn't point into the loop from
    // outside.
    EXPECT_EQ(hidden->nextKeyView(), nullptr);
}

// makeFirstResponder can fail on either side: the new view may not belong to the window, or the
// current one may refuse to let go. In the second case the holder stays the same.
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
    // first still has resigns set to false here, so removal from the window clears the focus even
    // where a polite request was refused.
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// View creation by the layout.

class FocusJovView : public JovView {
public:
    using JovView::JovView;
    bool acceptsFirstResponder() override { return true; }
};

// A focusable kind whose content view takes the focus.
class JovField : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Field"; }
    bool isFocusable() override { return true; }
    std::shared_ptr<mac::View> focusProxy() override { return contentView(); }
    // Pairs a class name with a factory that takes the frame. With this an element gets its views
    // from a layout, unlike TestField above; the name is also what a report about an unsuitable
    // view quotes.
    std::optional<ZinqViewClass> viewClass() const override {
        return ZinqViewClass{"FocusJovView", [](mac::Rect frame) { return std::make_shared<FocusJovView>(frame); }};
    }
};

// Reports a fixed content size whatever its children need, so the size of the window made for it
// can be checked exactly.
class TestWindowElement : public TestContainer {
public:
    std::string elementName() const override { return "Window"; }
    bool isWindow() const override { return true; }
    mac::Size desiredContentSizeWithMax(mac::Size) override { return {300, 200}; }
};

// A grid row: no views of its own.
class TestRow : public TestPanel {
public:
    std::string elementName() const override { return "Row"; }
    // Having no view class is what makes an element virtual: its children are placed in the view
    // of an element further up.
    std::optional<ZinqViewClass> viewClass() const override { return std::nullopt; }
};

// Counts the layouts of its tree, and may ask for views while it is measured.
class CountingPanel : public TestPanel {
public:
    // The count goes up before the questions are asked, so a layout started from inside this one
    // would show up as an extra measurement. With asks left null it is a plain counter with a size
    // of zero.
    mac::Size desiredContentSizeWithMax(mac::Size) override {
        ++measured;
        if (asks) {
            asks->view();
            asks->window();
        }
        return {};
    }
    int measured = 0;
    std::shared_ptr<ZinqElement> asks;
};

// Unlike the focus tests, these let the layout create the views, through view(), window(),
// updateLayoutAll() or the host.
class ZinqElementViewsTest : public ZinqElementTest {};

TEST_F(ZinqElementViewsTest, AViewAskedForBeforeAnyLayoutLaysTheTreeOutOnce) {
    auto top = make<CountingPanel>();
    auto panel = make(), leaf = make();
    auto row = make<TestRow>();
    top->addChild(panel);
    panel->addChild(leaf);
    top->addChild(row);

    // Asking the leaf lays out the whole tree, not just the leaf, which is why the counter at the
    // root moves.
    const std::shared_ptr<mac::View> view = leaf->view();
    EXPECT_EQ(top->measured, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, leaf->borderView());
    // The nesting alternates: an element's border view sits in its parent's content view and holds
    // the element's own content view.
    EXPECT_EQ(view->superview(), panel->contentView());
    EXPECT_EQ(leaf->contentView()->superview(), view);
    EXPECT_EQ(leaf->view(), view);
    EXPECT_EQ(top->measured, 1) << "views that exist need no layout";

    // A view or window asked for during a layout starts none: the row never gets views.
    top->asks = row;
    // While top is measured it asks the row for its view and window. The count goes from 1 to 2
    // and not beyond, so neither question started a layout inside the running one.
    top->updateLayoutAll();
    EXPECT_EQ(top->measured, 2);
    // A virtual element has nothing to find after a layout either, so asking it for a view costs a
    // layout and still answers null. Avoid such a call in a loop.
    EXPECT_EQ(row->view(), nullptr);
    EXPECT_EQ(top->measured, 3) << "outside a layout the row's question lays the tree out again";
}

TEST_F(ZinqElementViewsTest, ChildrenOfACollapsedPanelGetViewsOnlyAfterItExpands) {
    auto top = make(), panel = make(), leaf = make();
    top->addChild(panel);
    panel->addChild(leaf);
    panel->setValueForProperty(std::string("true"), "Collapsed");
    host->setRoot(top);
    top->updateLayoutAll();
    // The collapsed panel gets its own view, which is hidden; only the creation of its children's
    // views is put off.
    ASSERT_NE(panel->borderView(), nullptr);
    EXPECT_TRUE(panel->borderView()->isHidden());
    EXPECT_EQ(leaf->borderView(), nullptr);
    EXPECT_EQ(leaf->contentView(), nullptr);

    panel->setValueForProperty(std::string("false"), "Collapsed");
    endEvent(); // the host's scheduled layout
    // The direct call to updateLayoutAll() above isn't counted by the host; the one layout is the
    // one that expanding the panel scheduled.
    EXPECT_EQ(host->layoutsRun, 1);
    ASSERT_NE(leaf->borderView(), nullptr);
    EXPECT_EQ(leaf->borderView()->superview(), panel->contentView());
    EXPECT_FALSE(panel->borderView()->isHidden());
    // The host belongs to the fixture and outlives the locals of this test, so the tree is taken
    // off it before the test ends.
    host->setRoot(nullptr);
}

// The whole path of an owed focus: findInitialFocus() picks the field while it has no views, and
// the layout that creates them then settles the debt.
TEST_F(ZinqElementViewsTest, AnInitialFocusOwedBeforeTheViewsIsGivenByTheNextLayout) {
    auto top = make<TestWindowElement>();
    auto panel = make(), label = make();
    auto field = make<JovField>();
    top->addChild(panel);
    panel->addChild(label);
    panel->addChild(field);
    field->setValueForProperty(std::string("true"), "HasInitialFocus");

    EXPECT_TRUE(top->findInitialFocus());
    EXPECT_EQ(field->contentView(), nullptr);
    // Asking for the window runs the layout. The focus is in place when the call returns, with no
    // endEvent() needed, unlike a request made through setFocus().
    const std::shared_ptr<mac::Window> window = top->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->firstResponder(), field->contentView());
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(top->focusedChild(), field);

    // Installing a laid-out tree gives the focus at once.
    window->makeFirstResponder(nullptr);
    // The focus was cleared just before, so this call has to look for the initial focus again and
    // give it without another layout.
    top->viewWillBeInstalled();
    EXPECT_EQ(window->firstResponder(), field->contentView());
}

// Follows the same properties through three stages: the values held by the view's helper, the
// operations actually painted, and changes made after the views exist.
TEST_F(ZinqElementViewsTest, BorderViewsCarryColoursCornersToolTipsAndVisibility) {
    auto top = make(), plain = make(), styled = make();
    top->addChild(plain);
    top->addChild(styled);
    for (const auto& [name, value] : std::map<std::string, std::string>{{"BackgroundColor", "#ff0000"},
                                                                        {"BorderColor", "#0000ff"},
                                                                        {"RoundedCorners", "true"},
                                                                        {"ToolTipText", "Tip"},
                                                                        {"MinWidth", "40"},
                                                                        {"MinHeight", "20"}})
        styled->setValueForProperty(value, name);
    top->updateLayoutAll();

    struct Case {
        const char* what;
        std::shared_ptr<ZinqBaseElement> element;
        std::optional<mac::Color> background;
        std::optional<mac::Color> border;
        bool rounded;
        std::string toolTip;
    } cases[] = {
        {"nothing set: no fill, no border (the global defaults do not count)", plain, std::nullopt, std::nullopt, false,
         ""},
        {"set", styled, mac::Color::colorWithCalibratedRed(1, 0, 0), mac::Color::colorWithCalibratedRed(0, 0, 1), true,
         "Tip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The colours and corners are kept by the helper, which is reached through JovView, so a
        // border view of another class has to fail here and not at the dereference below.
        auto* view = dynamic_cast<JovView*>(c.element->borderView().get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->viewHelper()->backgroundColor(), c.background);
        EXPECT_EQ(view->viewHelper()->borderColor(), c.border);
        EXPECT_EQ(view->viewHelper()->roundedCorners(), c.rounded);
        EXPECT_EQ(view->toolTip(), c.toolTip);
    }

    // What the window would paint: the styled element's fill and stroke in its place.
    auto window = mac::Window::create(mac::Rect::make(0, 0, 100, 100), mac::kTitledWindowMask);
    // top isn't a window element, so its border view is put into a window by hand to have
    // something to display.
    window->contentView()->addSubview(top->borderView());
    mac::RecordingGraphicsContext context;
    // Makes the recorder the current context until the end of the scope, so it has to be in place
    // before display() is called.
    mac::ScopedGraphicsContext current(context);
    window->contentView()->display();
    using Kind = mac::RecordingGraphicsContext::Operation::Kind;
    const auto fills = context.operationsOfKind(Kind::Fill);
    const auto strokes = context.operationsOfKind(Kind::Stroke);
    // Exactly one fill also proves that top and plain, which have no colours set, paint nothing.
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(fills[0].color, mac::Color::colorWithCalibratedRed(1, 0, 0));
    // The 40 by 20 view is inset by 1.5 on each side: 40 - 3 = 37 and 20 - 3 = 17. plain takes up
    // no room, so the origin stays at 1.5.
    EXPECT_EQ(fills[0].rect, mac::Rect::make(1.5f, 1.5f, 37, 17)) << "styled lies at the bottom of top's 40x20";
    EXPECT_EQ(strokes[0].color, mac::Color::colorWithCalibratedRed(0, 0, 1));

    styled->setValueForProperty(std::string(""), "ToolTipText");
    EXPECT_EQ(styled->borderView()->toolTip(), "");
    styled->setValueForProperty(std::string("false"), "Visible");
    // No layout runs between the property change and this check: visibility, like the tool tip, is
    // passed straight to a view that already exists.
    EXPECT_TRUE(styled->borderView()->isHidden());
}

TEST_F(ZinqElementViewsTest, AWindowElementGetsAWindowWithItsStyleMask) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> properties;
        // The sum of the AppKit style bits: titled 1, closable 2, miniaturizable 4, resizable 8.
        // The defaults give 1 + 2 + 4 = 7; adding resizing and dropping closing gives 1 + 4 + 8 =
        // 13. CanMaximize adds no bit of its own, as the third row shows.
        unsigned mask;
    } cases[] = {
        {"the global defaults: titled, closable, miniaturizable", {}, 7},
        {"resizable, not closable", {{"CanResize", "true"}, {"CanClose", "false"}}, 13},
        {"nothing but the title", {{"CanClose", "false"}, {"CanMinimize", "false"}, {"CanMaximize", "true"}}, 1},
        {"everything", {{"CanResize", "true"}}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto top = make<TestWindowElement>();
        auto child = make();
        top->addChild(child);
        for (const auto& [name, value] : c.properties)
            top->setValueForProperty(value, name);
        // This call lays the tree out and creates the window, so the properties that form the mask
        // are set before it.
        const std::shared_ptr<mac::Window> window = top->window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->styleMask(), c.mask);
        // A window element has no border view; it uses the window's own content view as its
        // content view, and its children go directly into that.
        EXPECT_EQ(top->borderView(), nullptr);
        EXPECT_EQ(top->contentView(), window->contentView());
        EXPECT_EQ(window->frame().size, (mac::Size{300, 200})) << "the content rect's size";
        EXPECT_EQ(child->borderView()->superview(), window->contentView());
        EXPECT_EQ(child->window(), window) << "any other element answers its outermost view's window";
    }
}

TEST_F(ZinqElementViewsTest, VirtualElementsPutTheirChildrenInTheNearestView) {
    auto top = make<TestWindowElement>();
    auto panel = make();
    auto row = make<TestRow>();
    auto a = make(), b = make();
    top->addChild(panel);
    panel->addChild(row);
    row->addChild(a);
    row->addChild(b);
    top->updateLayoutAll();
    EXPECT_TRUE(row->isVirtualElement());
    EXPECT_EQ(row->borderView(), nullptr);
    EXPECT_EQ(row->contentView(), nullptr);
    EXPECT_EQ(a->borderView()->superview(), panel->contentView());
    EXPECT_EQ(b->borderView()->superview(), panel->contentView());
    // A virtual element has no view to ask, yet it still has to find the window through the
    // elements above it.
    EXPECT_EQ(row->window(), top->window());

    // An invisible row hides its children at once and keeps them hidden through the next layout.
    row->setValueForProperty(std::string("false"), "Visible");
    EXPECT_TRUE(a->borderView()->isHidden());
    top->updateLayoutAll();
    EXPECT_TRUE(a->borderView()->isHidden());
    EXPECT_TRUE(b->borderView()->isHidden());
    // Showing the row again also takes effect at once, with no layout in between, and matches the
    // hiding above.
    row->setValueForProperty(std::string("true"), "Visible");
    EXPECT_FALSE(a->borderView()->isHidden());
    // Now the child's own setting is off while the row is visible. The layout has to combine both,
    // hiding b without touching its sibling a.
    b->setValueForProperty(std::string("false"), "Visible");
    top->updateLayoutAll();
    EXPECT_FALSE(a->borderView()->isHidden());
    EXPECT_TRUE(b->borderView()->isHidden());
}

// Both mistakes are reported but don't stop the layout: the plain view is still installed and the
// embedded window still made, so callers can go on using them.
TEST_F(ZinqElementViewsTest, MisfitViewsAndWindowsAreReportedAndUsed) {
    class PlainViewKind : public TestPanel {
    public:
        std::optional<ZinqViewClass> viewClass() const override {
            return ZinqViewClass{"NSView", [](mac::Rect frame) { return std::make_shared<mac::View>(frame); }};
        }
    };
    // Has to exist before the layout runs, because it collects the messages raised there for the
    // comparison at the end.
    ZinqAssertionRecorder assertions;
    auto top = make();
    auto plain = make<PlainViewKind>();
    auto embedded = make<TestWindowElement>();
    top->addChild(plain);
    top->addChild(embedded);
    top->updateLayoutAll();
    EXPECT_NE(plain->contentView(), nullptr);
    EXPECT_NE(embedded->window(), nullptr) << "the window is still made";
    // The messages are compared in order: plain was added before the embedded window, so its
    // report comes first.
    EXPECT_EQ(assertions.take(), (std::vector<std::string>{"NSView does not conform to ZinqView",
                                                           "Trying to embed a window in another element!"}));
}

} // namespace
