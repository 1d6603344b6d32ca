// The background image: it fills its parent's room by default, measures as its picture (nothing without one),
// shows the picture its code gives it, drops it on releaseCachedObjects with a host update, and its view never
// takes the keyboard focus, not even on a click.

#include "zinq/elements/ZinqBackgroundImage.h"

#include "mac/appkit/RecordingGraphicsContext.h"
#include "mac/appkit/Window.h"
#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/views/JovBackgroundImageView.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

// Lays out a 200 x 100 panel with one background image in it and checks what the image measures,
// where its picture is drawn, what releasing it does and how it takes a click. Each test gets the
// image from loadImage(), which keeps the panel in root_, and hands it a picture in code. The
// layout has to run on root_ before a rect, a drawing or a click is checked, as the image takes
// its room from the panel.
class ZinqBackgroundImageTest : public MarkupTest {
protected:
    std::shared_ptr<ZinqBackgroundImage> loadImage() {
        root_ = load(file("Image.zinq", R"(<OverlapPanel MinWidth="200" MinHeight="100">)"
                                        R"(<BackgroundImage Id="image"/></OverlapPanel>)"));
        host->setRoot(root_);
        // Gives null when the markup did not load, the Id is not found or the element is of
        // another type; each test asserts the result before using it.
        return std::dynamic_pointer_cast<ZinqBackgroundImage>(root_ ? root_->findElementWithId("image") : nullptr);
    }
    std::shared_ptr<ZinqElement> root_;
};

TEST_F(ZinqBackgroundImageTest, WithoutAPictureItMeasuresNothingButFillsItsParent) {
    const std::shared_ptr<ZinqBackgroundImage> image = loadImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->fillHorizontal());
    EXPECT_TRUE(image->fillVertical());
    // The 500 x 500 is only an upper limit, so without a picture the answer is 0 x 0 although the
    // element fills its parent.
    EXPECT_EQ(image->desiredContentSizeWithMax({500, 500}), (mac::Size{0, 0}));
    root_->updateLayoutAll();
    // The rect comes from the panel's minimum size, not from the measured 0 x 0.
    EXPECT_EQ(image->elementRect(), mac::Rect::make(0, 0, 200, 100));

    image->setImage(mac::Image("picture.png", {64, 32}));
    EXPECT_EQ(image->desiredContentSizeWithMax({500, 500}), (mac::Size{64, 32}));
    auto view = std::dynamic_pointer_cast<JovBackgroundImageView>(image->contentView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->location(), "picture.png");
}

TEST_F(ZinqBackgroundImageTest, ThePictureIsDrawnOverTheHelperScaledDownToFitAndCentred) {
    // A picture is scaled down but not up, and the room left over is halved. 64 x 32 fits: x =
    // (200 - 64) / 2 = 68, y = (100 - 32) / 2 = 34. 400 x 50 is halved to 200 x 25, so y = 37.5;
    // 100 x 200 is halved to 50 x 100, so x = 75.
    const struct {
        const char* what;
        mac::Size picture;
        mac::Rect drawn; // in the 200 x 100 view
    } cases[] = {
        {"smaller: its own size, centred", {64, 32}, mac::Rect::make(68, 34, 64, 32)},
        {"too wide: scaled down to the width", {400, 50}, mac::Rect::make(0, 37.5, 200, 25)},
        {"too high: scaled down to the height", {100, 200}, mac::Rect::make(75, 0, 50, 100)},
    };
    const std::shared_ptr<ZinqBackgroundImage> image = loadImage();
    ASSERT_TRUE(image);
    image->setValueForProperty("#00ff00", "BackgroundColor");
    root_->updateLayoutAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image->setImage(mac::Image("picture.png", c.picture));
        // A new recording for each case, so that the single image counted below belongs to this
        // picture alone.
        mac::RecordingGraphicsContext context;
        mac::ScopedGraphicsContext current(context);
        image->contentView()->drawRect(image->contentView()->bounds());
        const auto images = context.operationsOfKind(mac::RecordingGraphicsContext::Operation::Kind::Image);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect, c.drawn);
        EXPECT_EQ(images[0].text, "picture.png");
    }
}

TEST_F(ZinqBackgroundImageTest, ReleasingCachedObjectsDropsThePictureAndAsksForAnUpdate) {
    const std::shared_ptr<ZinqBackgroundImage> image = loadImage();
    ASSERT_TRUE(image);
    image->setImage(mac::Image("picture.png", {64, 32}));
    root_->updateLayoutAll();
    // Forgets what the picture and the layout asked of the host, so the one update counted below
    // comes from the release.
    host->clear();
    root_->releaseCachedObjectsInTree();
    EXPECT_FALSE(image->image());
    auto view = std::dynamic_pointer_cast<JovBackgroundImageView>(image->contentView());
    EXPECT_FALSE(view->image());
    EXPECT_EQ(host->count("scheduleUpdate"), 1u);
    EXPECT_EQ(image->desiredContentSizeWithMax({500, 500}), (mac::Size{0, 0}));
}

TEST_F(ZinqBackgroundImageTest, AClickDoesNotGiveItTheFocus) {
    const std::shared_ptr<ZinqBackgroundImage> image = loadImage();
    ASSERT_TRUE(image);
    image->setImage(mac::Image("picture.png", {64, 32}));
    root_->updateLayoutAll();
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    window->contentView()->addSubview(root_->view());
    window->recalculateKeyViewLoop();
    // The point (100, 50) is the middle of the view and lies on the picture, which covers x 68 to
    // 132 and y 34 to 66.
    window->sendEvent(
        mac::Event::mouseEventWithType(mac::Event::Type::LeftMouseDown, {100, 50}, window->windowNumber()));
    window->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::LeftMouseUp, {100, 50}, window->windowNumber()));
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(image->contentView()->acceptsFirstResponder());
    EXPECT_FALSE(std::dynamic_pointer_cast<JovBackgroundImageView>(image->contentView())->isEnabled());
}

} // namespace
