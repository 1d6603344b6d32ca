// The layout passes: measuring with minimum, maximum and paddings, the rects of a measured and of a placed
// element, alignment, right-to-left placement and mirroring, collapsed children, and the layout cache.

#include "zinq/ZinqElementTestSupport.h"

#include "mac/NotificationCenter.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/View.h"
#include "zinq/resources/ZinqObjectCache.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>

namespace {

using Properties = std::map<std::string, std::string>;

// A panel that stacks its children from the top of its layout rect and wants their widest width and summed
// height: enough arranging to see the base's hooks at work.
class StackPanel : public TestPanel {
public:
    mac::Size desiredContentSizeWithMax(mac::Size) override { return wanted; }
    void beginUpdatingChildSizesWithMax(mac::Size size) override {
        ZinqBaseElement::beginUpdatingChildSizesWithMax(size);
        offered.push_back(size);
        wanted = {};
    }
    mac::Size subtractChildSizeFromLayoutSize(mac::Size child, mac::Size layout) override {
        wanted.width = std::max(wanted.width, child.width);
        wanted.height += child.height;
        return {layout.width, layout.height - child.height};
    }
    void arrangeChildrenInRect(mac::Rect rect) override {
        float top = rect.maxY();
        for (const Pointer& child : children()) {
            auto element = std::static_pointer_cast<ZinqBaseElement>(child);
            if (element->isCollapsed())
                continue;
            top -= element->elementSize().height;
            placeChildWithOrigin(child, {rect.minX(), top}, true);
        }
    }

    mac::Size wanted;
    std::vector<mac::Size> offered;
};

// A leaf that wants a fixed size.
class FixedLeaf : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Leaf"; }
    mac::Size desiredContentSizeWithMax(mac::Size) override { return wanted; }
    mac::Size wanted;
};

class ZinqLayoutTest : public ZinqElementTest {
protected:
    static void set(const std::shared_ptr<ZinqBaseElement>& element, const Properties& properties) {
        for (const auto& [name, value] : properties)
            element->setValueForProperty(value, name);
    }
};

TEST_F(ZinqLayoutTest, MeasuringHonoursMinimumMaximumAndPaddings) {
    struct Case {
        const char* what;
        Properties properties;
        mac::Size wanted;
        mac::Size max;
        mac::Rect border;  // relative to the element rect
        mac::Size element; // what the parent sees
        mac::Rect content;
    } cases[] = {
        {"minimum width raises an empty element",
         {{"MinWidth", "50"}},
         {},
         {FLT_MAX, FLT_MAX},
         {{0, 0}, {50, 0}},
         {50, 0},
         {{0, 0}, {50, 0}}},
        {"the left padding adds to the element size",
         {{"MinWidth", "50"}, {"PaddingLeft", "5"}},
         {},
         {FLT_MAX, FLT_MAX},
         {{5, 0}, {50, 0}},
         {55, 0},
         {{0, 0}, {50, 0}}},
        {"the offered maximum caps the minimum",
         {{"MinWidth", "200"}},
         {},
         {100, 100},
         {{0, 0}, {100, 0}},
         {100, 0},
         {{0, 0}, {100, 0}}},
        {"MaxWidth caps what the element wants",
         {{"MaxWidth", "80"}},
         {120, 10},
         {FLT_MAX, FLT_MAX},
         {{0, 0}, {80, 10}},
         {80, 10},
         {{0, 0}, {80, 10}}},
        {"paddings on every side",
         {{"PaddingTop", "1"},
          {"PaddingRight", "2"},
          {"PaddingBottom", "3"},
          {"PaddingLeft", "4"},
          {"InnerPaddingTop", "5"},
          {"InnerPaddingBottom", "6"},
          {"InnerPaddingLeft", "7"},
          {"InnerPaddingRight", "8"}},
         {40, 30},
         {FLT_MAX, FLT_MAX},
         {{4, 3}, {40, 30}},
         {46, 34},
         {{7, 6}, {25, 19}}},
        {"paddings shrink the room offered",
         {{"PaddingLeft", "10"}, {"PaddingRight", "10"}, {"InnerPaddingLeft", "5"}},
         {200, 10},
         {100, 50},
         {{10, 0}, {75, 10}},
         {95, 10},
         {{5, 0}, {70, 10}}},
        {"right-to-left swaps the left and right paddings",
         {{"PaddingLeft", "5"}, {"InnerPaddingRight", "3"}, {"LayoutDirection", "RightToLeft"}},
         {20, 10},
         {FLT_MAX, FLT_MAX},
         {{0, 0}, {20, 10}},
         {25, 10},
         {{3, 0}, {17, 10}}},
        {"minimum height against a smaller maximum height",
         {{"MinHeight", "30"}, {"MaxHeight", "20"}},
         {},
         {FLT_MAX, FLT_MAX},
         {{0, 0}, {0, 20}},
         {0, 20},
         {{0, 0}, {0, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto leaf = make<FixedLeaf>();
        set(leaf, c.properties);
        leaf->wanted = c.wanted;
        leaf->updateElementSizeWithMax(c.max);
        EXPECT_EQ(leaf->borderRect(), c.border);
        EXPECT_EQ(leaf->elementSize(), c.element);
        EXPECT_EQ(leaf->elementRect().origin, (mac::Point{0, 0}));
        EXPECT_EQ(leaf->contentRect(), c.content);
    }
}

TEST_F(ZinqLayoutTest, APlacedElementsInnerRectsFollowTheGivenSize) {
    auto leaf = make<FixedLeaf>();
    set(leaf, {{"PaddingLeft", "2"}, {"PaddingBottom", "1"}, {"InnerPaddingTop", "3"}, {"InnerPaddingLeft", "4"}});
    leaf->setElementFrame(mac::Rect::make(10, 20, 100, 50));
    EXPECT_EQ(leaf->elementRect(), mac::Rect::make(10, 20, 100, 50));
    EXPECT_EQ(leaf->borderRect(), mac::Rect::make(2, 1, 98, 49));
    EXPECT_EQ(leaf->contentRect(), mac::Rect::make(4, 0, 94, 46));
    EXPECT_EQ(leaf->layoutRect(), mac::Rect::make(4, 0, 94, 46));

    leaf->setElementOrigin({0, 5});
    EXPECT_EQ(leaf->elementRect(), mac::Rect::make(0, 5, 100, 50));
    EXPECT_EQ(leaf->borderRect(), mac::Rect::make(2, 1, 98, 49)) << "moving keeps the inner rects";
}

TEST_F(ZinqLayoutTest, AlignmentRoundsTowardsThePixelGrid) {
    struct Case {
        const char* what;
        int alignment;
        bool horizontal;
        mac::Rect child;
        mac::Rect parent;
        float expected;
    } cases[] = {
        {"centre floors the half pixel", 1, true, mac::Rect::make(0, 0, 11, 5), mac::Rect::make(0, 0, 20, 5), 4},
        {"far", 2, true, mac::Rect::make(0, 0, 11, 5), mac::Rect::make(0, 0, 20, 5), 9},
        {"near takes the ceiling", 0, true, mac::Rect::make(0, 0, 11, 5), mac::Rect::make(0.5f, 0, 20, 5), 1},
        {"an unknown value is near", 7, true, mac::Rect::make(0, 0, 11, 5), mac::Rect::make(3, 0, 20, 5), 3},
        {"top is near: at the top edge", 0, false, mac::Rect::make(0, 0, 5, 11), mac::Rect::make(0, 0, 5, 20), 9},
        {"bottom is far: the origin side", 2, false, mac::Rect::make(0, 0, 5, 11), mac::Rect::make(0, 0.5f, 5, 20), 1},
        {"vertical centre", 1, false, mac::Rect::make(0, 0, 5, 11), mac::Rect::make(0, 0, 5, 20), 4},
        {"a child wider than the parent centres to the left", 1, true, mac::Rect::make(0, 0, 30, 5),
         mac::Rect::make(0, 0, 20, 5), -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.horizontal) {
            const mac::Rect r = ZinqBaseElement::applyHorizontalAlignment(c.alignment, c.child, c.parent);
            EXPECT_EQ(r.origin.x, c.expected);
            EXPECT_EQ(r.origin.y, c.child.origin.y);
        } else {
            const mac::Rect r = ZinqBaseElement::applyVerticalAlignment(c.alignment, c.child, c.parent);
            EXPECT_EQ(r.origin.y, c.expected);
            EXPECT_EQ(r.origin.x, c.child.origin.x);
        }
    }

    // The arranging element's own words are read, and they are not mirrored for right-to-left.
    auto panel = make();
    set(panel, {{"HorizontalAlignment", "Right"}, {"VerticalAlignment", "Bottom"}, {"LayoutDirection", "RightToLeft"}});
    EXPECT_EQ(panel->alignChildRectInLayoutRect(mac::Rect::make(0, 0, 10, 10), mac::Rect::make(0, 0, 100, 40)),
              mac::Rect::make(90, 0, 10, 10));
}

TEST_F(ZinqLayoutTest, RightToLeftPlacementMirrorsWithinTheBorderWidth) {
    struct Case {
        const char* what;
        Properties parent;
        bool allowRTL;
        float expectedX;
    } cases[] = {
        {"left to right", {}, true, 0},
        {"right to left", {{"LayoutDirection", "RightToLeft"}}, true, 70},
        {"right to left with inner paddings: the border width counts",
         {{"LayoutDirection", "RightToLeft"}, {"InnerPaddingLeft", "4"}, {"InnerPaddingRight", "6"}},
         true,
         70},
        {"mirroring not allowed", {{"LayoutDirection", "RightToLeft"}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = make(), child = make();
        parent->addChild(child);
        set(parent, c.parent);
        parent->setElementFrame(mac::Rect::make(0, 0, 100, 40));
        parent->placeChildWithFrame(child, mac::Rect::make(0, 5, 30, 10), c.allowRTL);
        EXPECT_EQ(child->elementRect(), mac::Rect::make(c.expectedX, 5, 30, 10));
    }

    auto parent = make();
    parent->setElementFrame(mac::Rect::make(0, 0, 100, 40));
    set(parent, {{"InnerPaddingLeft", "10"}});
    parent->setElementFrame(mac::Rect::make(0, 0, 100, 40));
    const mac::AffineTransform transform = parent->rtlLayoutTransform();
    EXPECT_EQ(transform.transformPoint({0, 7}), (mac::Point{90, 7})) << "the content width, 90, is the mirror";
    EXPECT_EQ(transform.transformPoint({30, 0}), (mac::Point{60, 0}));
}

TEST_F(ZinqLayoutTest, AFullLayoutMeasuresArrangesAndPlacesTheViews) {
    auto top = make<StackPanel>();
    auto first = make<FixedLeaf>(), collapsed = make<FixedLeaf>(), hidden = make<FixedLeaf>();
    top->addChild(first);
    top->addChild(collapsed);
    top->addChild(hidden);
    first->wanted = {40, 10};
    collapsed->wanted = {90, 90};
    hidden->wanted = {20, 5};
    set(top, {{"PaddingLeft", "3"}, {"InnerPaddingTop", "2"}});
    set(first, {{"PaddingBottom", "1"}});
    set(collapsed, {{"Collapsed", "true"}});
    set(hidden, {{"Visible", "false"}});

    top->updateLayoutAll();
    EXPECT_EQ(top->elementRect(), mac::Rect::make(0, 0, 43, 16)) << "the root lies at the origin";
    EXPECT_EQ(top->borderRect(), mac::Rect::make(3, 0, 40, 16));
    EXPECT_EQ(top->contentRect(), mac::Rect::make(0, 0, 40, 14));
    EXPECT_EQ(first->elementRect(), mac::Rect::make(0, 3, 40, 11));
    EXPECT_EQ(collapsed->elementRect(), mac::kZeroRect) << "neither measured nor arranged";
    EXPECT_EQ(hidden->elementRect(), mac::Rect::make(0, -2, 20, 5)) << "an invisible child is placed like any";
    ASSERT_EQ(top->offered.size(), 1u);
    EXPECT_EQ(top->offered.front(), (mac::Size{1000000, 1000000})) << "the default MaxWidth and MaxHeight cap";

    // The views follow: the border view over the border rect moved to the element's place, the content view
    // filling it.
    ASSERT_NE(first->borderView(), nullptr);
    EXPECT_EQ(first->borderView()->frame(), mac::Rect::make(0, 4, 40, 10));
    EXPECT_EQ(first->contentView()->frame(), mac::Rect::make(0, 0, 40, 10));
    EXPECT_EQ(first->borderView()->superview(), top->contentView());
    EXPECT_TRUE(hidden->borderView()->isHidden());
    EXPECT_TRUE(collapsed->borderView()->isHidden());

    // A layout that changes nothing moves no view (and posts no frame change).
    int frameChanges = 0;
    const mac::ObserverToken token = mac::NotificationCenter::defaultCenter().addObserver(
        mac::kViewFrameDidChangeNotification, [&](const mac::Notification&) { ++frameChanges; });
    top->updateLayoutAll();
    mac::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(frameChanges, 0);

    // Expanding and laying out again shows the child in its place.
    collapsed->setValueForProperty(std::string("false"), "Collapsed");
    top->updateLayoutAll();
    EXPECT_FALSE(collapsed->borderView()->isHidden());
    EXPECT_EQ(collapsed->elementRect(), mac::Rect::make(0, 3, 90, 90));
    EXPECT_EQ(top->borderRect().size, (mac::Size{90, 106}));
}

TEST_F(ZinqLayoutTest, TheLayoutCacheHoldsObjectsOnlyDuringAFullLayout) {
    struct Peeking : public FixedLeaf {
        void arrangeChildrenInRect(mac::Rect) override {
            setCachedLayoutObject(std::string("kept"), "Probe");
            rtlLayoutTransform();
            textAttributes();
            seen = cachedLayoutObject("Probe").has_value() &&
                   cachedLayoutObject("CachedRTLLayoutTransform").has_value() &&
                   cachedLayoutObject("CachedTextAttributes").has_value();
        }
        bool seen = false;
    };
    auto top = make();
    auto leaf = make<Peeking>();
    top->addChild(leaf);
    leaf->setCachedLayoutObject(std::string("dropped"), "Probe");
    EXPECT_FALSE(leaf->cachedLayoutObject("Probe").has_value()) << "stored only while the cache is on";

    top->updateLayoutAll();
    EXPECT_TRUE(leaf->seen);
    for (const char* key : {"Probe", "CachedRTLLayoutTransform", "CachedTextAttributes"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(leaf->cachedLayoutObject(key).has_value());
        EXPECT_FALSE(top->cachedLayoutObject(key).has_value());
    }
    EXPECT_FALSE(leaf->layoutCache()->enabled());
}

// A layout switches on the caches of what it measures, never those of collapsed subtrees (a wizard's other pages),
// and switches off every cache it switched on, though the subtree was collapsed during the layout.
TEST_F(ZinqLayoutTest, ALayoutSwitchesOffEveryCacheItSwitchedOnAndNoneInCollapsedSubtrees) {
    struct Hider : public FixedLeaf {
        void arrangeChildrenInRect(mac::Rect) override {
            shownOn = shownLeaf->layoutCache()->enabled();
            shutOn = shutLeaf->layoutCache()->enabled();
            // Collapsed in the middle of the layout, after measuring switched its caches on.
            if (collapse)
                collapse->setValueForProperty(std::string("true"), "Collapsed");
        }
        std::shared_ptr<ZinqBaseElement> shownLeaf, shutLeaf, collapse;
        bool shownOn = false, shutOn = true;
    };
    auto top = make();
    auto shown = make();
    auto shut = make();
    auto hider = make<Hider>();
    hider->shownLeaf = make<FixedLeaf>();
    hider->shutLeaf = make<FixedLeaf>();
    shown->addChild(hider->shownLeaf);
    shut->addChild(hider->shutLeaf);
    shut->setValueForProperty(std::string("true"), "Collapsed");
    top->addChild(hider);
    top->addChild(shown);
    top->addChild(shut);

    top->updateLayoutAll();
    EXPECT_TRUE(hider->shownOn) << "measured: its cache is on during the layout";
    EXPECT_FALSE(hider->shutOn) << "collapsed: passed by";

    hider->collapse = shown;
    top->updateLayoutAll();
    ASSERT_TRUE(shown->isCollapsed());
    const std::vector<std::shared_ptr<ZinqBaseElement>> all{top, shown, shut, hider, hider->shownLeaf, hider->shutLeaf};
    for (const auto& element : all) {
        SCOPED_TRACE(element->elementName());
        EXPECT_FALSE(element->layoutCache()->enabled());
    }
}

TEST_F(ZinqLayoutTest, GeometryHelpers) {
    const ZinqInsets insets = ZinqMakeInsets(1, 2, 3, 4);
    EXPECT_EQ(ZinqInsetRect(mac::Rect::make(10, 10, 20, 20), insets), mac::Rect::make(14, 13, 14, 16));
    EXPECT_EQ(ZinqOutsetRect(ZinqInsetRect(mac::Rect::make(10, 10, 20, 20), insets), insets),
              mac::Rect::make(10, 10, 20, 20));
    EXPECT_EQ(ZinqMinSize({1, 5}, {3, 2}), (mac::Size{1, 2}));
    EXPECT_EQ(ZinqMaxSize({1, 5}, {3, 2}), (mac::Size{3, 5}));
    EXPECT_EQ(ZinqSubtractSize({10, 5}, {3, 2}), (mac::Size{7, 3}));
    int a = 1, b = 2;
    ZinqSwapInts(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(2, 1));
    mac::Rect parent = mac::Rect::make(0, 0, 10, 10), child = mac::Rect::make(-3, -4, 16, 18);
    ZinqBaseElement::invertRectRelationship(parent, child);
    EXPECT_EQ(parent, mac::Rect::make(3, 4, 10, 10));
    EXPECT_EQ(child, mac::Rect::make(0, 0, 16, 18));
}

} // namespace
