// Animated image strips: frame sizes, the frame script's steps and their times, the frames made once per window,
// and tinting; and the tiles an image view draws into.

#include "zinq/views/ZinqAnimatedImage.h"

#include <gtest/gtest.h>

#include "mac/appkit/Window.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqImageTestSupport.h"
#include "zinq/properties/ZinqAnimationScript.h"
#include "zinq/views/NSTileEnumerator.h"

namespace {

using imagetest::Pixel;

mac::Image stripOf(int width, int height) {
    // Each frame-wide column band in its own shade, so frames can be told apart.
    return imagetest::paintedImage(
        width, height,
        [](int x, int) {
            // Red holds the column number, so a frame's pixel tells which strip column it came
            // from. Shades repeat after 256 columns, which is wider than the strips made here.
            return Pixel{x % 256, 0, 0, 255};
        },
        "strip");
}

TEST(ZinqAnimatedImageSteps, FrameSizesScriptsAndTimesFollowTheStrip) {
    // stepFrames and stepMs run in parallel, one entry per step. In "script with a time", "2,0:40"
    // shows frame 2 for the default 70 ms and frame 0 for its own 40 ms, then starts over. In
    // "backwards", "4-1" counts down through 4, 3, 2, 1, and the last of them lasts the 30 ms set
    // for the pause before repeating.
    const struct {
        const char* name;
        int width, frames;
        const char* script; // none: the default script
        int msPerFrame, msBeforeRepeat;
        mac::Size frameSize;
        std::vector<int> stepFrames, stepMs;
    } cases[] = {
        {"three frames", 90, 3, nullptr, 100, 500, {30, 20}, {0, 1, 2, 0, 1}, {100, 100, 500, 100, 100}},
        {"frame count 0",
         90,
         0,
         nullptr,
         100,
         500,
         {90, 20},
         {0, 0},
         {ZinqAnimatedImage::kForever, ZinqAnimatedImage::kForever}},
        {"frame count -2", 90, -2, nullptr, 100, 500, {90, 20}, {0}, {ZinqAnimatedImage::kForever}},
        {"script with a time", 90, 3, "2,0:40", 70, 70, {30, 20}, {2, 0, 2}, {70, 40, 70}},
        {"backwards", 120, 5, "4-1", 10, 30, {24, 20}, {4, 3, 2, 1, 4}, {10, 10, 10, 30, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZinqAnimatedImage image(stripOf(c.width, 20), c.frames);
        // Without a script the frames run in strip order, 0, 1, 2 for three frames.
        if (c.script)
            image.setScript(ZinqAnimationScript::animationScriptWithScript(c.script));
        image.setDefaultMsPerFrame(c.msPerFrame, c.msBeforeRepeat);
        // The strip's width is divided by the frame count, 120 / 5 = 24, while a count of 0 or
        // below leaves the whole strip as one frame.
        EXPECT_EQ(image.frameSize(), c.frameSize);
        // Fewer than two frames make a still image: a single step that lasts forever.
        EXPECT_EQ(image.steps(), c.frames < 2 ? 1 : ZinqAnimatedImage::kForever);
        for (std::size_t step = 0; step < c.stepFrames.size(); ++step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(image.frameAtStep(static_cast<int>(step)), c.stepFrames[step]);
            EXPECT_EQ(image.msAtStep(static_cast<int>(step)), c.stepMs[step]);
        }
    }
}

TEST(ZinqAnimatedImageSteps, CanonicalStepsFoldIntoTheScript) {
    ZinqAnimatedImage image(stripOf(90, 20), 3);
    // Negative steps are clamped to 0 instead of wrapping from the end. Others are taken modulo
    // the script's length, 7 % 3 = 1.
    EXPECT_EQ(image.canonicalStep(-5), 0);
    EXPECT_EQ(image.canonicalStep(7), 1);
    image.setScript(ZinqAnimationScript::animationScriptWithScript(""));
    // An empty script has no length to divide by, so each step folds to 0 and the frame is -1,
    // meaning none.
    EXPECT_EQ(image.canonicalStep(7), 0);
    EXPECT_EQ(image.frameAtStep(7), -1);
    // A frame outside the strip draws nothing.
    image.setScript(ZinqAnimationScript::animationScriptWithScript("5"));
    // The window is set so that the null below comes from frame 5 lying outside the three frames,
    // not from a missing window.
    auto window = mac::Window::create(mac::Rect::make(0, 0, 10, 10), 0);
    image.setWindow(window);
    EXPECT_EQ(image.getFrameLayerAtStep(0), nullptr);
}

TEST(ZinqAnimatedImageSteps, AStripThatDoesNotDivideIsReportedAndKeepsFractionalFrames) {
    // The constructor does the reporting, so the recorder must exist before the image.
    ZinqAssertionRecorder assertions;
    ZinqAnimatedImage image(stripOf(100, 20), 3);
    ASSERT_EQ(assertions.failures.size(), 1u);
    EXPECT_NE(assertions.failures[0].find("Image width is not an integral multiple of frame count"), std::string::npos);
    EXPECT_FLOAT_EQ(image.frameSize().width, 100.0f / 3.0f);
}

TEST(ZinqAnimatedImageFrames, FramesAreMadeOncePerWindowAndOnlyWithOne) {
    ZinqAnimatedImage image(stripOf(90, 20), 3);
    EXPECT_EQ(image.getFrameLayerAtStep(1), nullptr) << "no window, no frame";
    EXPECT_EQ(image.framesMade(), 0);

    auto window = mac::Window::create(mac::Rect::make(0, 0, 10, 10), 0);
    image.setWindow(window);
    const mac::Image* first = image.getFrameLayerAtStep(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), (mac::Size{30, 20}));
    // The frame's own pixels: its first column is the strip's column 30.
    EXPECT_EQ(first->pixelAt(0, 0), (Pixel{30, 0, 0, 255}));
    // Step 4 folds to 4 % 3 = 1, so the stored frame is handed out again and the count stays at 1.
    EXPECT_EQ(image.getFrameLayerAtStep(4), first) << "step 4 shows frame 1 again";
    EXPECT_EQ(image.framesMade(), 1);

    // Another window: frames are made again for it.
    auto other = mac::Window::create(mac::Rect::make(0, 0, 10, 10), 0);
    image.setWindow(other);
    ASSERT_NE(image.getFrameLayerAtStep(1), nullptr);
    EXPECT_EQ(image.framesMade(), 2);
}

TEST(ZinqAnimatedImageFrames, ATintedFrameKeepsItsShadingAndItsAlpha) {
    // A grey icon whose left half is half transparent and right column fully transparent.
    const mac::Image icon = imagetest::paintedImage(4, 2, [](int x, int) {
        // The greys are 60, 120 and 180 with alphas 128, 128 and 255, followed by a clear column.
        return x == 3 ? Pixel{0, 0, 0, 0} : Pixel{60 * (x + 1), 60 * (x + 1), 60 * (x + 1), x < 2 ? 128 : 255};
    });
    ZinqAnimatedImage image(icon, 1);
    image.setTintColor(mac::Color::colorWithCalibratedRed(1, 0, 0));
    auto window = mac::Window::create(mac::Rect::make(0, 0, 10, 10), 0);
    image.setWindow(window);
    const mac::Image* frame = image.getFrameLayerAtStep(0);
    ASSERT_NE(frame, nullptr);
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        const Pixel own = *icon.pixelAt(x, 1);
        const Pixel tinted = *frame->pixelAt(x, 1);
        EXPECT_EQ(tinted.alpha, own.alpha);
        // A fully transparent pixel shows no colour, so only its alpha is compared.
        if (own.alpha == 0)
            continue;
        EXPECT_GT(tinted.red, tinted.green);
        EXPECT_EQ(tinted.green, tinted.blue);
        // The weights add up to 1, so for a grey pixel the weighted sum is the grey itself: column
        // 1 must stay near 120 after tinting. The margin of 3 leaves room for rounding.
        EXPECT_NEAR(0.3 * tinted.red + 0.59 * tinted.green + 0.11 * tinted.blue, own.red, 3.0);
    }
}

TEST(ZinqTileEnumerator, TilesCoverTheViewByMode) {
    using Mode = NSTileEnumerator::StretchMode;
    // Tiling goes on until the view is covered, so 25 takes three tiles of 10 and the last one
    // overhangs. Centring halves the spare room: (30 - 10) / 2 = 10 and (20 - 6) / 2 = 7. When the
    // tile is larger than the view, x stays 0 and y becomes 10 - 40 = -30, which lines up the top
    // edges. A tile of no width is given once, since stepping by 0 would never reach the far side.
    const struct {
        const char* name;
        mac::Size frame, view;
        int horizontal, vertical;
        std::vector<mac::Rect> tiles;
    } cases[] = {
        {"tile across 25",
         {10, 10},
         {25, 10},
         Mode::Tile,
         Mode::Center,
         {mac::Rect::make(0, 0, 10, 10), mac::Rect::make(10, 0, 10, 10), mac::Rect::make(20, 0, 10, 10)}},
        {"tile both",
         {10, 10},
         {15, 12},
         Mode::Tile,
         Mode::Tile,
         {mac::Rect::make(0, 0, 10, 10), mac::Rect::make(10, 0, 10, 10), mac::Rect::make(0, 10, 10, 10),
          mac::Rect::make(10, 10, 10, 10)}},
        {"centred", {10, 6}, {30, 20}, Mode::Center, Mode::Center, {mac::Rect::make(10, 7, 10, 6)}},
        {"centred in a smaller view keeps the top-left corner",
         {40, 40},
         {20, 10},
         Mode::Center,
         Mode::Center,
         {mac::Rect::make(0, -30, 40, 40)}},
        {"stretched", {10, 6}, {30, 20}, Mode::Stretch, Mode::NineGrid, {mac::Rect::make(0, 0, 30, 20)}},
        {"a tile of no width ends", {0, 6}, {30, 20}, Mode::Tile, Mode::Center, {mac::Rect::make(0, 7, 0, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSTileEnumerator tiles(c.frame, c.view, c.horizontal, c.vertical);
        std::vector<mac::Rect> seen;
        while (const std::optional<mac::Rect> tile = tiles.nextObject()) {
            seen.push_back(*tile);
            // The cap ends the test if the enumerator never runs out, instead of letting the list
            // grow without limit.
            ASSERT_LE(seen.size(), 100u);
        }
        EXPECT_EQ(seen, c.tiles);
    }
}

} // namespace
