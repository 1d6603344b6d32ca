// The wrapping button cell: the title drawn into the whole frame so it wraps instead of being cut, and the image
// moved to the top edge of the control view, flipped or not.

#include "zinq/views/ZinqWrappingButtonCell.h"

#include "mac/appkit/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

namespace {

using Kind = mac::RecordingGraphicsContext::Operation::Kind;

class CellTestFlippedView : public mac::View {
public:
    using mac::View::View;
    bool isFlipped() const override { return true; }
};

TEST(ZinqWrappingButtonCell, ATitleLongerThanTheFrameWrapsOntoFurtherLines) {
    mac::TextAttributes attributes;
    attributes.font = mac::Font::fontWithName("Helvetica", 8); // headless: 4 points a character, lines 10 high
    attributes.paragraphStyle = mac::ParagraphStyle{};
    const mac::AttributedString title("Connect the router now", attributes);
    auto control = std::make_shared<mac::View>(mac::Rect::make(0, 0, 60, 40));
    mac::RecordingGraphicsContext context;
    mac::ScopedGraphicsContext current(context);
    const mac::Rect frame = mac::Rect::make(2, 2, 56, 36);
    EXPECT_EQ(ZinqWrappingButtonCell().drawTitle(title, frame, *control), frame);
    const auto texts = context.operationsOfKind(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rect, frame);
    EXPECT_EQ(texts[0].text, "Connect the router now");
    // 88 points of text in 56: three lines ("Connect the", "router now" do not fit together).
    EXPECT_GT(title.sizeWithMaxWidth(frame.size.width).height, 10);
}

TEST(ZinqWrappingButtonCell, TheImageSitsAtTheTopOfTheControlFlippedOrNot) {
    const mac::Image image("check.png", {16, 16});
    const struct {
        const char* what;
        bool flipped;
        mac::Rect frame;
        mac::Rect drawn;
    } cases[] = {
        {"not flipped: a 16-high image in a 40-high control at y = 24", false, mac::Rect::make(4, 12, 16, 16),
         mac::Rect::make(4, 24, 16, 16)},
        {"flipped: at y = 0", true, mac::Rect::make(4, 12, 16, 16), mac::Rect::make(4, 0, 16, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<mac::View> control = c.flipped
                                                 ? std::make_shared<CellTestFlippedView>(mac::Rect::make(0, 0, 60, 40))
                                                 : std::make_shared<mac::View>(mac::Rect::make(0, 0, 60, 40));
        mac::RecordingGraphicsContext context;
        mac::ScopedGraphicsContext current(context);
        EXPECT_EQ(ZinqWrappingButtonCell().drawImage(image, c.frame, *control), c.drawn);
        const auto images = context.operationsOfKind(Kind::Image);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect, c.drawn);
        EXPECT_EQ(images[0].fraction, 1.0f);
        EXPECT_TRUE(control->needsDisplay());
    }
}

} // namespace
