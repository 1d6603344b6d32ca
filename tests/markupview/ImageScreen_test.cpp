// A page with every picture kind (tests/data/zinq/ImagePage) in a real window under Xvfb, with the pictures the
// build drew: the screenshot is kept, and its pixels show the nine-grid's picture kept at its edges, the progress
// bar's fill and track where the progress puts them, a tinted picture in the tint's hue, and the bullets.

#include "markupview/MarkupWindow.h"

#include "markupview/MarkupScreenFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "mac/Clock.h"
#include "mac/appkit/BitmapImageRep.h"
#include "markupview/MarkupScratchRoot.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqProgressBar.h"
#include "zinq/views/TeskView.h"
#include "zinq/views/ZinqImageView.h"

namespace {

namespace fs = std::filesystem;
using markupscreen::iterateUntil;

class ImageScreenTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override {
        // The page and the drawn pictures side by side.
        source_ = fs::temp_directory_path() / ("image-screen-" + std::to_string(::getpid()));
        fs::create_directories(source_);
        fs::copy_file(fs::path(RS_SOURCE_DIR) / "tests/data/zinq/ImagePage/ImagePage.zinq", source_ / "ImagePage.zinq");
        for (const fs::directory_entry& entry : fs::directory_iterator(RS_PICTURES_DIR))
            fs::copy_file(entry.path(), source_ / entry.path().filename());
        SetUpPageFile(source_ / "ImagePage.zinq");
    }
    void TearDown() override {
        MarkupScreenTest::TearDown();
        fs::remove_all(source_);
    }

    // The strips' and the bar's timers wait for virtual time, so the test takes their steps itself.
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    fs::path source_;
};

struct ImageScreenShot {
    GdkPixbuf* pixbuf = nullptr;
    int height = 0;
    ~ImageScreenShot() {
        if (pixbuf)
            g_object_unref(pixbuf);
    }
    // A pixel at a point of the window's unflipped coordinates.
    mac::Image::Pixel at(int x, int y) const {
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + (height - 1 - y) * gdk_pixbuf_get_rowstride(pixbuf) +
                          x * gdk_pixbuf_get_n_channels(pixbuf);
        return {p[0], p[1], p[2], 255};
    }
};

bool imageScreenClose(const mac::Image::Pixel& a, const mac::Image::Pixel& b) {
    return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
}

std::string imageScreenText(const mac::Image::Pixel& p) {
    return std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue);
}

TEST_F(ImageScreenTest, EveryPictureKindShowsOnScreen) {
    std::string error;
    // Elements hold their host weakly: the page's layouts need it kept.
    const auto host = std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder);
    auto page = MarkupWindow::open(root_->location(), host, error);
    ASSERT_TRUE(page) << error;
    const auto pageElement = std::dynamic_pointer_cast<ZinqBaseElement>(page->view()->rootElement());
    ASSERT_TRUE(pageElement);
    page->show();
    ASSERT_TRUE(iterateUntil([&] { return page->peer().frames() > 0; })) << "the page was never drawn";
    // Steps of the strips and the moving segment, taken at once rather than waited for; each asks the window to
    // draw again by itself, the segment once its new place is laid out on the loop.
    const auto strip = std::dynamic_pointer_cast<ZinqImageView>(
        std::dynamic_pointer_cast<ZinqBaseElement>(pageElement->findElementWithId("buttonStrip"))->contentView());
    const auto busy = std::dynamic_pointer_cast<ZinqProgressBar>(pageElement->findElementWithId("busy"));
    ASSERT_TRUE(strip && busy && busy->progressImage());
    EXPECT_TRUE(strip->isAnimating());
    EXPECT_TRUE(busy->isAnimating());
    const auto drawnAfter = [&](const std::function<void()>& step) {
        const int drawn = page->peer().frames();
        step();
        return iterateUntil([&] { return page->peer().frames() > drawn; });
    };
    ASSERT_TRUE(drawnAfter([&] { strip->advanceFrame(); })) << "a strip's step is drawn";
    ASSERT_TRUE(drawnAfter([&] { strip->advanceFrame(); }));
    ASSERT_TRUE(drawnAfter([&] {
        while (busy->animationFrame() < 30)
            busy->advanceFrame();
    })) << "the segment's step is drawn";
    ASSERT_TRUE(iterateUntil([&] { return busy->progressImage()->borderRect().size.width == 80; }));
    ASSERT_TRUE(iterateUntil([&] { return !busy->contentView()->needsDisplay(); }));

    GtkWidget* canvas = page->peer().canvas();
    ImageScreenShot shot;
    shot.height = gtk_widget_get_allocated_height(canvas);
    shot.pixbuf = gdk_pixbuf_get_from_window(gtk_widget_get_window(canvas), 0, 0,
                                             gtk_widget_get_allocated_width(canvas), shot.height);
    ASSERT_NE(shot.pixbuf, nullptr);
    const fs::path folder = fs::path(RS_BINARY_DIR) / "gui-screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(gdk_pixbuf_save(shot.pixbuf, (folder / "image-page.png").c_str(), "png", nullptr, nullptr));

    const auto viewOf = [&](const char* id) {
        const auto element = std::dynamic_pointer_cast<ZinqBaseElement>(pageElement->findElementWithId(id));
        EXPECT_TRUE(element) << id;
        return element ? element->contentView() : nullptr;
    };

    // The drop-down's nine-grid, 121 x 31 from a 25 x 21 picture: every opaque picture pixel where nine-slicing
    // puts it (corners kept, the middle row and column stretched).
    const auto grid = mac::BitmapImageRep::fromPngFile(source_ / "dropdown.png");
    ASSERT_TRUE(grid);
    const auto gridView = viewOf("dropDown");
    ASSERT_TRUE(gridView);
    const mac::Rect gridFrame = gridView->frameInWindow();
    EXPECT_EQ(gridFrame.size, (mac::Size{121, 31}));
    const auto sourceOf = [](int at, int length, int picture) {
        const int half = picture / 2;
        return at < half ? at : (at >= length - half ? at - (length - picture) : half);
    };
    int checked = 0, wrong = 0;
    for (int row = 0; row < 31; ++row)
        for (int column = 0; column < 121; ++column) {
            const mac::Image::Pixel expected = mac::BitmapImageRep::unpremultipliedPixel(
                grid->pixels()[sourceOf(row, 31, 21) * 25 + sourceOf(column, 121, 25)]);
            if (expected.alpha != 255)
                continue;
            ++checked;
            const mac::Image::Pixel seen =
                shot.at(static_cast<int>(gridFrame.minX()) + column, static_cast<int>(gridFrame.maxY()) - 1 - row);
            if (!imageScreenClose(seen, expected) && ++wrong <= 3)
                ADD_FAILURE() << "nine-grid at " << column << "," << row << ": seen " << imageScreenText(seen)
                              << ", expected " << imageScreenText(expected);
        }
    EXPECT_GT(checked, 121 * 31 / 2);
    EXPECT_EQ(wrong, 0);

    // The progress bar at 60 %: the fill's colour at a quarter of the bar, the track's at nine tenths.
    const auto bar = std::dynamic_pointer_cast<ZinqProgressBar>(pageElement->findElementWithId("progress"));
    ASSERT_TRUE(bar && bar->progressImage());
    const auto halves = mac::BitmapImageRep::fromPngFile(source_ / "progressbar.png");
    ASSERT_TRUE(halves);
    const mac::Rect barFrame = bar->contentView()->frameInWindow();
    const int middle = static_cast<int>(barFrame.minY() + barFrame.size.height / 2);
    const mac::Image::Pixel fill = mac::BitmapImageRep::unpremultipliedPixel(halves->pixels()[6 * 42 + 31]);
    const mac::Image::Pixel track = mac::BitmapImageRep::unpremultipliedPixel(halves->pixels()[6 * 42 + 10]);
    const mac::Image::Pixel seenFill = shot.at(static_cast<int>(barFrame.minX() + barFrame.size.width / 4), middle);
    const mac::Image::Pixel seenTrack = shot.at(static_cast<int>(barFrame.minX() + barFrame.size.width * 0.9), middle);
    EXPECT_TRUE(imageScreenClose(seenFill, fill)) << imageScreenText(seenFill) << " vs " << imageScreenText(fill);
    EXPECT_TRUE(imageScreenClose(seenTrack, track)) << imageScreenText(seenTrack) << " vs " << imageScreenText(track);
    EXPECT_EQ(bar->progressImage()->elementSize().width, 180);

    // The tinted Wi-Fi picture is red where the plain one is blue: the dot at the bottom middle.
    const auto dotOf = [&](const char* id) {
        const mac::Rect frame = viewOf(id)->frameInWindow();
        return shot.at(static_cast<int>(frame.minX()) + 32, static_cast<int>(frame.maxY()) - 1 - 52);
    };
    const mac::Image::Pixel plain = dotOf("wifi"), tinted = dotOf("wifiTinted");
    EXPECT_GT(plain.blue, plain.red) << imageScreenText(plain);
    EXPECT_GT(tinted.red, tinted.blue) << imageScreenText(tinted);
    // Mirrored upside down, the dot is at the top.
    const mac::Rect mirrored = viewOf("wifiMirrored")->frameInWindow();
    EXPECT_TRUE(imageScreenClose(
        shot.at(static_cast<int>(mirrored.minX()) + 32, static_cast<int>(mirrored.maxY()) - 1 - 11), plain));

    // The moving segment, 80 wide, 70 from the bar's left edge: the fill's colour inside it, the track's before it.
    const mac::Rect busyFrame = busy->contentView()->frameInWindow();
    const int busyMiddle = static_cast<int>(busyFrame.minY() + busyFrame.size.height / 2);
    const mac::Image::Pixel inSegment = shot.at(static_cast<int>(busyFrame.minX()) + 110, busyMiddle);
    const mac::Image::Pixel beforeSegment = shot.at(static_cast<int>(busyFrame.minX()) + 40, busyMiddle);
    EXPECT_TRUE(imageScreenClose(inSegment, fill)) << imageScreenText(inSegment);
    EXPECT_TRUE(imageScreenClose(beforeSegment, track)) << imageScreenText(beforeSegment);
    EXPECT_EQ(strip->currentAnimationStep(), 2);
}

} // namespace
