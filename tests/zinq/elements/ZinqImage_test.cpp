// The image element: measuring by frames, ids with overrides, loading through the host, mirroring, opacity, and
// the frame timer in virtual time; the image view's drawing checked in pixels (tiles at their offsets, nine-slice
// corners kept at every size).

#include "zinq/elements/ZinqImage.h"

#include <gtest/gtest.h>

#include "mac/appkit/RecordingGraphicsContext.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ZinqAnimatedImage.h"
#include "zinq/views/ZinqImageView.h"

namespace {

using imagetest::Pixel;

// Three kinds of test follow the path from an id to pixels. Some show a page and check measuring,
// reloading and animation; some build a bare ZinqImage, where parseImageId splits the id and
// ensureImageLoaded fetches and mirrors the picture; the last ones leave the element out and draw
// a ZinqImageView into a raster canvas or a recording context. The animated image links the
// halves: the element creates it and the view draws the frame for its current step. A bare element
// needs its host before it can load, and time moves only when a test advances it.
constexpr Pixel kImageRed{255, 0, 0, 255}, kImageBlue{0, 0, 255, 255}, kImageBlack{0, 0, 0, 255};

class ZinqImageTest : public imagetest::ImagePageTest {};

TEST_F(ZinqImageTest, AStripMeasuresAsOneFrame) {
    picture("strip.png", 30, 10, [](int, int) { return kImageRed; });
    show(R"(<VerticalPanel><Image Id="i" ImageId="strip.png" AnimationFrames="3"/></VerticalPanel>)");
    const auto image = element<ZinqImage>("i");
    ASSERT_TRUE(image);
    // The strip is 30 wide and holds 3 frames, so one frame measures 30 / 3 = 10.
    EXPECT_EQ(image->elementSize(), (mac::Size{10, 10}));
    // Unknown, non-PNG and missing pictures measure as nothing.
    for (const char* id : {"unknown.png", "file:/private/tmp/zinq/page.zinq", "file:/private/tmp/zinq/none.png"}) {
        SCOPED_TRACE(id);
        // The same element is used for each id, so the strip loaded earlier has to go; a stale
        // image would still measure 10 by 10.
        image->setValueForProperty(std::string(id), ZinqPropertyName::ImageId);
        EXPECT_FALSE(image->ensureImageLoaded());
        EXPECT_EQ(image->desiredContentSizeWithMax({100, 100}), (mac::Size{0, 0}));
    }
}

TEST_F(ZinqImageTest, AFileIdAsksTheHostForThePathWithTheFileFlag) {
    const auto image = std::make_shared<ZinqImage>();
    image->setHost(host);
    image->setValueForProperty(std::string("file:/tmp/x.png"), ZinqPropertyName::ImageId);
    image->ensureImageLoaded();
    // The fake host records the flag as part of the call's name, and names are matched whole. The
    // empty list for the plain name below therefore shows that no lookup without the flag was
    // made.
    const auto calls = host->callsOf("imageByName:file");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "/tmp/x.png");
    EXPECT_TRUE(host->callsOf("imageByName").empty());
}

TEST_F(ZinqImageTest, OverridesApplyOnlyWhereTheElementHasNoValue) {
    // parseImageId returns what stands before the question mark and applies the comma-separated
    // key=value items after it. An item without a key is passed over and later items still count:
    // in arrow.png?=x,AnimationFrames=4 the frame count becomes 4. A missing or empty value leaves
    // the count at 1. When nothing stands before the question mark, the whole id is returned as
    // the name, yet its items still apply, so ?AnimationFrames=3 returns itself and sets 3 frames.
    const struct {
        const char* name;
        const char* imageId;
        const char* markupFrames; // the element's own AnimationFrames, if any
        std::optional<std::string> base;
        int frames;
        bool flipped;
    } cases[] = {
        {"two overrides", "arrow.png?FlipHorizontal=true,AnimationFrames=4", nullptr, "arrow.png", 4, true},
        {"set by the markup", "arrow.png?AnimationFrames=4", "2", "arrow.png", 2, false},
        {"an item without a key is skipped", "arrow.png?=x,AnimationFrames=4", nullptr, "arrow.png", 4, false},
        {"only an item without a key", "arrow.png?=", nullptr, "arrow.png", 1, false},
        {"an empty value", "arrow.png?AnimationFrames=,FlipHorizontal=true", nullptr, "arrow.png", 1, true},
        {"a key without a value", "arrow.png?AnimationFrames", nullptr, "arrow.png", 1, false},
        {"a leading question mark", "?AnimationFrames=3", nullptr, "?AnimationFrames=3", 3, false},
        {"no overrides", "arrow.png", nullptr, "arrow.png", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = std::make_shared<ZinqImage>();
        image->setHost(host);
        // The element's own value must be in place before parseImageId runs, because an override
        // fills only a property that has none: with 2 set here, the 4 in the id is dropped.
        if (c.markupFrames)
            image->setValueForProperty(std::string(c.markupFrames), ZinqPropertyName::AnimationFrames);
        image->setValueForProperty(std::string(c.imageId), ZinqPropertyName::ImageId);
        // Counted after the setters, which may ask for updates themselves, so that only what
        // parseImageId does is measured.
        const std::size_t updates = host->callsOf("scheduleUpdate").size();
        EXPECT_EQ(image->parseImageId(), c.base);
        EXPECT_EQ(host->callsOf("scheduleUpdate").size(), updates) << "overrides ask for no layout";
        EXPECT_EQ(image->intValueForProperty(ZinqPropertyName::AnimationFrames), c.frames);
        EXPECT_EQ(image->boolValueForProperty(ZinqPropertyName::FlipHorizontal), c.flipped);
    }
    const auto none = std::make_shared<ZinqImage>();
    // An element without an ImageId answers no value at all, which differs from an empty name.
    EXPECT_EQ(none->parseImageId(), std::nullopt);
}

TEST_F(ZinqImageTest, MirroringMakesTheLoadedImageANewBitmap) {
    // Left column red, right column blue; the top row black.
    picture("lr.png", 2, 2, [](int x, int y) { return y == 0 ? kImageBlack : (x == 0 ? kImageRed : kImageBlue); });
    // One pixel from each row of the left column tells the four orientations apart. A horizontal
    // flip brings blue to the bottom left while the top stays black, since that row is black in
    // both columns. A vertical flip moves the black row down, so red shows on top; both together
    // give blue above black.
    const struct {
        const char* imageId;
        Pixel topLeft, bottomLeft;
    } cases[] = {
        {"lr.png", kImageBlack, kImageRed},
        {"lr.png?FlipHorizontal=true", kImageBlack, kImageBlue},
        {"lr.png?FlipVertical=true", kImageRed, kImageBlack},
        {"lr.png?FlipHorizontal=true,FlipVertical=true", kImageBlue, kImageBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imageId);
        const auto image = std::make_shared<ZinqImage>();
        image->setHost(host);
        image->setValueForProperty(std::string(c.imageId), ZinqPropertyName::ImageId);
        ASSERT_TRUE(image->ensureImageLoaded());
        // The pixels are read before anything is drawn, so the mirroring has to happen while
        // loading and cannot be left to the view.
        const std::optional<mac::Image>& loaded = image->animatedImage()->image();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->pixelAt(0, 0), c.topLeft);
        EXPECT_EQ(loaded->pixelAt(0, 1), c.bottomLeft);
    }
}

TEST_F(ZinqImageTest, OpacityDropsWhenDisabled) {
    // Opacity is written from 0 to 255 and read back as a fraction. A null entry leaves the
    // property to the element's defaults. The disabled opacity replaces the normal one and is not
    // multiplied by it: 200 and 50 on a disabled image give 50 / 255, about 0.196.
    const struct {
        const char* name;
        const char* opacity;
        const char* disabledOpacity;
        bool disabled;
        float expected;
    } cases[] = {
        {"enabled", nullptr, nullptr, false, 1.0f},
        {"disabled", nullptr, nullptr, true, 128.0f / 255.0f},
        {"own opacity", "200", nullptr, false, 200.0f / 255.0f},
        {"own disabled opacity", "200", "50", true, 50.0f / 255.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = std::make_shared<ZinqImage>();
        // This element is built outside a page, so the defaults are handed to it here; the first
        // two rows set no opacity and depend on them.
        image->setPropertyDefaults(ZinqImage::elementDefaults());
        if (c.opacity)
            image->setValueForProperty(std::string(c.opacity), ZinqPropertyName::Opacity);
        if (c.disabledOpacity)
            image->setValueForProperty(std::string(c.disabledOpacity), ZinqPropertyName::DisabledOpacity);
        image->setValueForProperty(std::string(c.disabled ? "true" : "false"), ZinqPropertyName::Disabled);
        EXPECT_FLOAT_EQ(image->opacity(), c.expected);
    }
}

TEST_F(ZinqImageTest, ChangingAnImagePropertyLoadsTheImageAgain) {
    picture("strip.png", 30, 10, [](int, int) { return kImageRed; });
    show(R"(<VerticalPanel><Image Id="i" ImageId="strip.png" AnimationFrames="3"/></VerticalPanel>)");
    const auto image = element<ZinqImage>("i");
    ASSERT_TRUE(image && image->animatedImage());
    const auto first = image->animatedImage();
    image->setValueForProperty(std::string("1"), ZinqPropertyName::AnimationFrames);
    // The old image is dropped at once, but its successor arrives only when the main loop runs the
    // pending work. Code that reads animatedImage between the two has to expect null.
    EXPECT_EQ(image->animatedImage(), nullptr);
    mac::MainLoop::main().drain();
    ASSERT_TRUE(image->animatedImage());
    EXPECT_NE(image->animatedImage(), first);
    // With one frame the whole strip is the picture, so the width goes from 10 to 30.
    EXPECT_EQ(image->elementSize(), (mac::Size{30, 10}));
    // The view holds an image pointer of its own, which must follow the reload or it would go on
    // drawing the old frames.
    EXPECT_EQ(image->imageView()->animatedImage(), image->animatedImage());
    // Any other property keeps it.
    const auto second = image->animatedImage();
    image->setValueForProperty(std::string("3"), ZinqPropertyName::PaddingLeft);
    EXPECT_EQ(image->animatedImage(), second);
}

TEST_F(ZinqImageTest, FramesAdvanceOnTheScriptsTimesInVirtualTime) {
    picture("strip.png", 30, 10, [](int x, int) { return Pixel{x, 0, 0, 255}; });
    picture("still.png", 10, 10, [](int, int) { return kImageRed; });
    show(R"(<VerticalPanel>
              <Image Id="moving" ImageId="strip.png" AnimationFrames="3" AnimationScript="0-2:100,1:250"/>
              <Image Id="still" ImageId="still.png" MillisecondsPerFrame="10"/>
            </VerticalPanel>)");
    const auto moving = element<ZinqImage>("moving")->imageView();
    const auto still = element<ZinqImage>("still")->imageView();
    ASSERT_TRUE(moving && still);
    EXPECT_TRUE(moving->isAnimating());
    EXPECT_FALSE(still->isAnimating()) << "a one-frame image never starts its timer";

    // Steps 0, 1, 2 at 100 ms each, then frame 1 for 250 ms, then step 4 (frame 0 again).
    const struct {
        std::uint64_t advanceMs;
        int step, frame;
    } timeline[] = {{99, 0, 0}, {1, 1, 1}, {100, 2, 2}, {100, 3, 1}, {249, 3, 1}, {1, 4, 0}, {100, 5, 1}};
    // The advances are increments, landing at 99, 100, 200, 300, 549, 550 and 650 ms. The pairs 99
    // and 1, then 249 and 1, pin each change to its exact millisecond. The step counts on without
    // wrapping, and frameAtStep folds it back into the script: after steps 0 to 3, step 4 shows
    // frame 0 again and step 5 frame 1.
    for (const auto& moment : timeline) {
        advance(moment.advanceMs);
        SCOPED_TRACE(mac::Clock::monotonicMs());
        EXPECT_EQ(moving->currentAnimationStep(), moment.step);
        EXPECT_EQ(moving->animatedImage()->frameAtStep(moving->currentAnimationStep()), moment.frame);
        EXPECT_EQ(still->currentAnimationStep(), 0);
    }
    // A layout pass keeps the animation where it is; stopping goes back to step 0.
    view->rootElement()->updateLayoutAll();
    EXPECT_EQ(moving->currentAnimationStep(), 5);
    // Stopping is asked of the root and has to reach the image views nested below it.
    std::dynamic_pointer_cast<ZinqBaseElement>(view->rootElement())->stopAnimatingAll();
    EXPECT_FALSE(moving->isAnimating());
    EXPECT_EQ(moving->currentAnimationStep(), 0);
}

// A view showing a one-frame image in a window, at full opacity.
std::shared_ptr<ZinqImageView> imageViewFor(const mac::Image& image, mac::Size size, int horizontal, int vertical,
                                            const std::shared_ptr<mac::Window>& window) {
    auto view = std::make_shared<ZinqImageView>(mac::Rect{{}, size});
    auto animated = ZinqAnimatedImage::animatedImageWithImage(image, 1);
    view->setAnimatedImage(animated);
    // The view is in no window: its image is given one, as a window's view gives its own.
    animated->setWindow(window);
    // The tests compare exact colours, which holds only if nothing is blended with the background.
    view->setOpacity(1.0f);
    view->setStretchModeHorizontal(horizontal, vertical);
    return view;
}

TEST_F(ZinqImageTest, TilesAreDrawnAtTheirOffsets) {
    // A 10 x 10 red frame with a black top-left pixel.
    const mac::Image frame =
        imagetest::paintedImage(10, 10, [](int x, int y) { return x == 0 && y == 0 ? kImageBlack : kImageRed; });
    auto window = mac::Window::create(mac::Rect::make(0, 0, 25, 10), 0);
    // Tiles of 10 start at 0, 10 and 20, and the last is cut to 5 by the view's width of 25.
    // Vertically the frame is as tall as the view, so centring leaves no gap.
    auto view = imageViewFor(frame, {25, 10}, NSTileEnumerator::Tile, NSTileEnumerator::Center, window);
    imagetest::RasterCanvas canvas(25, 10);
    canvas.display(*view);
    for (int x = 0; x < 25; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(canvas.at(x, 0), x % 10 == 0 ? kImageBlack : kImageRed);
        // The bottom row holds no black; a tile drawn upside down would bring its marked corner
        // here.
        EXPECT_EQ(canvas.at(x, 9), kImageRed);
    }
}

TEST_F(ZinqImageTest, NineSliceKeepsTheCornersAtEverySize) {
    // Every pixel of the 21 x 21 face is its own colour: red by column, green by row.
    const auto facePixel = [](int x, int y) { return Pixel{x * 12, y * 12, 100, 255}; };
    const mac::Image face = imagetest::paintedImage(21, 21, facePixel);
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), 0);
    // 21 is the face itself with nothing stretched; 22 is the smallest stretch, where the one
    // middle row covers two.
    const mac::Size sizes[] = {{21, 21}, {100, 30}, {37, 22}, {22, 57}, {200, 100}};
    for (const mac::Size size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
        auto view = imageViewFor(face, size, NSTileEnumerator::NineGrid, NSTileEnumerator::NineGrid, window);
        imagetest::RasterCanvas canvas(w, h);
        canvas.display(*view);
        // The source pixel each screen pixel should show: corners as they are, the middle row and column stretched.
        const auto sourceOf = [](int at, int length) {
            // For a length of 37, positions 0 to 9 map to themselves, 27 to 36 lose 16 and become
            // 11 to 20, and all between show source pixel 10. At length 21 every position maps to
            // itself.
            return at < 10 ? at : (at >= length - 10 ? at - (length - 21) : 10);
        };
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Pixel expected = facePixel(sourceOf(x, w), sourceOf(y, h));
                // The counter goes up for each wrong pixel, but only the first three are
                // described; a broken 200 by 100 drawing would otherwise report up to 20000
                // failures. The check after the loops gives the total.
                if (canvas.at(x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << " seen " << canvas.at(x, y) << " expected " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Narrower than the face: the face is simply scaled into the view, anti-aliasing left on.
    auto narrow = imageViewFor(face, {15, 30}, NSTileEnumerator::NineGrid, NSTileEnumerator::NineGrid, window);
    // Scaled pixels depend on the interpolation, so this case checks the recorded drawing
    // operation instead of colours.
    mac::RecordingGraphicsContext recording;
    mac::ScopedGraphicsContext current(recording);
    narrow->displayInContext(recording);
    const auto drawn = recording.operationsOfKind(mac::RecordingGraphicsContext::Operation::Kind::Image);
    // One image operation over the whole view shows that the face was not cut into slices,
    // although only the width, 15 against 21, is too small.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect, mac::Rect::make(0, 0, 15, 30));
    EXPECT_TRUE(drawn[0].antialias);
}

} // namespace
