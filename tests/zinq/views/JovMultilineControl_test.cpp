// The multi-line control: the title's first line centred on a square control, the view sized to both, focus and
// mouse events handed to the event target (or handled as a plain view without one), and its tracking rect.

#include "zinq/views/JovMultilineControl.h"

#include <gtest/gtest.h>

#include "mac/appkit/TextLayout.h"
#include "zinq/views/JovTextView.h"

namespace {

class MultilineSquareControl : public mac::Control {
public:
    mac::Size cellSize() const override { return {16, 16}; }
};

class MultilineRecordingTarget : public JovMultilineControlTarget {
public:
    bool isFocusable() override { return focusable; }
    void mouseDown(const mac::Event&) override { ++downs; }
    void mouseUp(const mac::Event&) override { ++ups; }
    bool focusable = true;
    int downs = 0;
    int ups = 0;
};

mac::AttributedString multilineTitle(const std::string& text, double pointSize) {
    mac::TextAttributes attributes;
    attributes.font = mac::Font::systemFontOfSize(pointSize);
    return mac::AttributedString(text, attributes);
}

// The first line's height and the used size of a title laid out at a width.
struct MultilineMeasure {
    float firstLine = 0;
    mac::Size used;
};
MultilineMeasure multilineMeasure(const mac::AttributedString& title, float width) {
    mac::TextLayout layout;
    layout.setAttributedString(title);
    layout.setContainerSize({width, 2147483648.0f});
    return {layout.lineFragments().empty() ? 0.0f : layout.lineFragments().front().fragment.size.height,
            layout.usedRect().size};
}

TEST(JovMultilineControl, TheTitleSitsBesideTheControlWithItsFirstLineCentred) {
    const struct {
        const char* name;
        std::string text;
        double pointSize;
        float width;
    } cases[] = {
        {"one short line", "Remember me", 10, 200},
        {"a line taller than the control", "Remember me", 30, 400},
        {"three lines", "Keep the router's settings when the new firmware is installed on it", 10, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = JovMultilineControl::create();
        view->setControl(std::make_shared<MultilineSquareControl>());
        const mac::AttributedString title = multilineTitle(c.text, c.pointSize);
        view->setAttributedTitle(title);
        view->sizeToFitWidth(c.width);
        const MultilineMeasure measure = multilineMeasure(title, c.width - 16);
        const float offset = measure.firstLine < 16 ? (16 - measure.firstLine) * 0.5f - 0.5f : 0.0f;
        EXPECT_EQ(view->titleOriginFromTop(), (mac::Point{16, offset}));
        EXPECT_EQ(view->frame().size,
                  (mac::Size{16 + measure.used.width, std::max(measure.used.height + offset, 16.0f)}));
        // The control at the top left; the title's top edge offset below the view's top.
        EXPECT_EQ(view->control()->frame().maxY(), view->frame().size.height);
        EXPECT_EQ(view->control()->frame().minX(), 0);
        EXPECT_EQ(view->textView()->frame().maxY(), view->frame().size.height - offset);
    }
}

TEST(JovMultilineControl, FocusAndMouseGoToTheTargetOrStayPlain) {
    const auto view = JovMultilineControl::create(mac::Rect{{0, 0}, {100, 20}});
    EXPECT_FALSE(view->acceptsFirstResponder()); // a plain view without a target
    const mac::Event down = mac::Event::mouseEventWithType(mac::Event::Type::LeftMouseDown, {5, 5}, 0);
    view->mouseDown(down);

    auto target = std::make_shared<MultilineRecordingTarget>();
    view->setEventTarget(target);
    EXPECT_TRUE(view->acceptsFirstResponder());
    target->focusable = false;
    EXPECT_FALSE(view->acceptsFirstResponder());
    view->mouseDown(down);
    view->mouseUp(mac::Event::mouseEventWithType(mac::Event::Type::LeftMouseUp, {5, 5}, 0));
    EXPECT_EQ(target->downs, 1);
    EXPECT_EQ(target->ups, 1);
    // Presses over the title land on the view.
    EXPECT_EQ(view->hitTest({1, 1}), view);
}

TEST(JovMultilineControl, OneTrackingRectAtATime) {
    const auto view = JovMultilineControl::create(mac::Rect{{0, 0}, {100, 20}});
    view->clearTrackingRect(); // with none: nothing
    EXPECT_EQ(view->trackingNumber(), 0);
    view->resetCursorRects();
    const int first = view->trackingNumber();
    EXPECT_GT(first, 0);
    view->resetCursorRects();
    EXPECT_NE(view->trackingNumber(), first);
    EXPECT_EQ(view->trackingRects().size(), 1u);
    view->clearTrackingRect();
    EXPECT_TRUE(view->trackingRects().empty());
}

} // namespace
