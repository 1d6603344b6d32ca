// PNG pictures decoded by cairo and drawn by the cairo graphics context, checked on an image surface: placement with
// the first row at the top, sub-images, opacity and interpolation; and drawn into a surface of the X server, which
// composites its own copy of each picture, pixel for pixel as the image surface shows them.

#include "mac/appkit/BitmapImageRep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/Backend.h"
#include "macgtk/CairoGraphicsContext.h"
#include "macgtk/GtkBackend.h"

#include <gtk/gtk.h>

namespace macgtk {
namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

class CairoImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("cairo-image-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // 2 x 2: red, green on the first row; blue, white on the second.
        quadrants_ = writePng("quadrants.png", 2, 2, {kRed, kGreen, kBlue, kWhite});
        // 2 x 1: black, white.
        ramp_ = writePng("ramp.png", 2, 1, {kBlack, kWhite});
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
        cr_ = cairo_create(surface_);
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
    }

    void TearDown() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        std::filesystem::remove_all(folder_);
        mac::Backend::setCurrent(nullptr);
    }

    std::filesystem::path writePng(const char* name, int width, int height, const std::vector<Rgb>& pixels) {
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_flush(picture);
        auto* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        int i = 0;
        for (const Rgb& c : pixels) {
            auto* p = reinterpret_cast<std::uint32_t*>(data + (i / width) * stride) + i % width;
            *p = 0xff000000u | (c.r << 16) | (c.g << 8) | c.b;
            ++i;
        }
        cairo_surface_mark_dirty(picture);
        const std::filesystem::path path = folder_ / name;
        EXPECT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(picture);
        return path;
    }

    mac::Image load(const std::filesystem::path& path) {
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        std::optional<mac::Image> image = mac::Image::imageWithContentsOfFile(path);
        EXPECT_TRUE(image) << path;
        return image.value_or(mac::Image());
    }

    // Draws into the 40 x 40 surface (unflipped: rect origins are lower-left).
    void draw(const mac::Image& image, mac::Rect rect, float fraction = 1.0f) {
        CairoGraphicsContext context(cr_, 40);
        context.drawImage(image, rect, fraction);
    }

    // A pixel by screen rows (row 0 at the top).
    Rgb at(int x, int y) {
        cairo_surface_flush(surface_);
        const auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
    }

    std::filesystem::path folder_, quadrants_, ramp_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

TEST_F(CairoImageTest, LoadingKeepsThePixelSizeAndRefusesOtherFiles) {
    const mac::Image image = load(quadrants_);
    EXPECT_EQ(image.size(), (mac::Size{2, 2}));
    ASSERT_NE(image.rep()->pixels(), nullptr);
    EXPECT_EQ(image.pixelAt(1, 1), (mac::Image::Pixel{255, 255, 255, 255}));
    std::ofstream(folder_ / "text.png") << "not a picture";
    // A PNG header over a body cairo cannot decode.
    std::string truncated;
    {
        std::ifstream in(quadrants_, std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(folder_ / "truncated.png", std::ios::binary) << truncated.substr(0, 40);
    for (const char* name : {"text.png", "truncated.png", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mac::BitmapImageRep::fromPngFile(folder_ / name), nullptr);
        EXPECT_FALSE(mac::Image::imageWithContentsOfFile(folder_ / name));
    }
}

TEST_F(CairoImageTest, APictureIsDecodedOnceWhileItsFileHoldsTheSameBytes) {
    const auto backend = std::make_shared<GtkBackend>();
    const auto first = backend->imageRepWithContentsOfFile(quadrants_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(backend->imageRepWithContentsOfFile(quadrants_), first);
    // The same bytes from their own bytes in memory.
    std::string bytes;
    {
        std::ifstream in(quadrants_, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto fromBytes = mac::BitmapImageRep::fromPngBytes(bytes);
    ASSERT_NE(fromBytes, nullptr);
    ASSERT_EQ(fromBytes->pixelsWide() * fromBytes->pixelsHigh(), 4);
    EXPECT_TRUE(std::equal(fromBytes->pixels(), fromBytes->pixels() + 4, first->pixels()));

    // Rewritten in place (the same size, possibly within one tick of the file clock): the new pixels; the picture
    // handed out before keeps its own.
    writePng("quadrants.png", 2, 2, {kBlue, kGreen, kRed, kWhite});
    const auto second = backend->imageRepWithContentsOfFile(quadrants_);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->pixels()[0], 0xff0000ffu);
    EXPECT_EQ(first->pixels()[0], 0xffff0000u);
    EXPECT_EQ(backend->imageRepWithContentsOfFile(quadrants_), second);

    // A file that stops being a picture answers nothing, and nothing is kept for it.
    for (const std::string& broken : {std::string("not a picture"), bytes.substr(0, 40), std::string()}) {
        std::ofstream(quadrants_, std::ios::binary | std::ios::trunc) << broken;
        EXPECT_EQ(backend->imageRepWithContentsOfFile(quadrants_), nullptr) << broken.size();
        EXPECT_EQ(mac::BitmapImageRep::fromPngBytes(broken), nullptr) << broken.size();
    }
    std::filesystem::remove(quadrants_);
    EXPECT_EQ(backend->imageRepWithContentsOfFile(quadrants_), nullptr);
    std::ofstream(quadrants_, std::ios::binary) << bytes;
    const auto restored = backend->imageRepWithContentsOfFile(quadrants_);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(std::equal(restored->pixels(), restored->pixels() + 4, first->pixels()));
}

TEST_F(CairoImageTest, DrawingPlacesTheFirstRowAtTheTopOfTheRect) {
    mac::Image image = load(quadrants_);
    image.setInterpolation(mac::ImageInterpolation::Off);
    // The rect's lower-left corner is (0, 20): the upper half of the surface.
    draw(image, mac::Rect::make(0, 20, 20, 20));
    const struct {
        int x, y;
        Rgb expected;
    } points[] = {{5, 5, kRed}, {15, 5, kGreen}, {5, 15, kBlue}, {15, 15, kWhite}, {25, 5, kBlack}, {5, 25, kBlack}};
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        EXPECT_EQ(at(point.x, point.y), point.expected);
    }
}

TEST_F(CairoImageTest, SubImagesOpacityAndInterpolation) {
    const mac::Image quadrants = load(quadrants_);
    const mac::Image ramp = load(ramp_);
    auto smooth = [&](mac::ImageInterpolation interpolation) {
        mac::Image image = ramp;
        image.setInterpolation(interpolation);
        return image;
    };
    const struct {
        const char* name;
        mac::Image image;
        float fraction;
        std::vector<std::pair<int, Rgb>> expected; // x on the middle row -> colour
        std::optional<bool> blended;               // the middle row holds greys between black and white
    } cases[] = {
        // The top-right pixel alone, stretched over the whole surface: no neighbour bleeds in at the edges.
        {"sub-image",
         *quadrants.subImage(mac::Rect::make(1, 0, 1, 1)),
         1.0f,
         {{0, kGreen}, {39, kGreen}},
         std::nullopt},
        // The second row's left pixel.
        {"sub-image of the second row",
         *quadrants.subImage(mac::Rect::make(0, 1, 1, 1)),
         1.0f,
         {{20, kBlue}},
         std::nullopt},
        {"half opacity", *quadrants.subImage(mac::Rect::make(0, 0, 1, 1)), 0.5f, {{20, {128, 0, 0}}}, std::nullopt},
        {"no opacity", quadrants, 0.0f, {{5, kBlack}, {35, kBlack}}, std::nullopt},
        {"interpolation off", smooth(mac::ImageInterpolation::Off), 1.0f, {{19, kBlack}, {20, kWhite}}, false},
        {"low interpolation", smooth(mac::ImageInterpolation::Low), 1.0f, {{0, kBlack}, {39, kWhite}}, true},
        {"default interpolation", smooth(mac::ImageInterpolation::Default), 1.0f, {{0, kBlack}, {39, kWhite}}, true},
        {"high interpolation", smooth(mac::ImageInterpolation::High), 1.0f, {{0, kBlack}, {39, kWhite}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
        draw(c.image, mac::Rect::make(0, 0, 40, 40), c.fraction);
        for (const auto& [x, colour] : c.expected) {
            SCOPED_TRACE(x);
            const Rgb got = at(x, 20);
            EXPECT_NEAR(got.r, colour.r, 1);
            EXPECT_NEAR(got.g, colour.g, 1);
            EXPECT_NEAR(got.b, colour.b, 1);
        }
        if (!c.blended)
            continue;
        int greys = 0;
        for (int x = 0; x < 40; ++x)
            greys += at(x, 20).r > 20 && at(x, 20).r < 235;
        EXPECT_EQ(greys > 5, *c.blended) << greys;
    }
}

// A window's frames are drawn into surfaces of the X server, where each picture is kept once and composited there.
// Whatever the picture, part, size, opacity or sampling, the server's drawing is the one made from the pixels in
// memory; and pictures drawn in turn each show their own pixels, however often they are drawn.
TEST_F(CairoImageTest, TheServerDrawsEachPictureAsItsPixelsInMemoryDo) {
    if (!test::XvfbDisplay::ensure())
        GTEST_FAIL() << test::XvfbDisplay::why();
    const mac::Image quadrants = load(quadrants_);
    const mac::Image ramp = load(ramp_);
    const auto sampled = [](mac::Image image, mac::ImageInterpolation interpolation) {
        image.setInterpolation(interpolation);
        return image;
    };
    const struct {
        const char* name;
        mac::Image image;
        mac::Rect rect;
        float fraction;
    } cases[] = {
        {"whole, enlarged", sampled(quadrants, mac::ImageInterpolation::Off), mac::Rect::make(0, 20, 20, 20), 1.0f},
        {"part of it", *quadrants.subImage(mac::Rect::make(1, 0, 1, 1)), mac::Rect::make(0, 0, 40, 40), 1.0f},
        {"second row", *quadrants.subImage(mac::Rect::make(0, 1, 2, 1)), mac::Rect::make(3, 5, 30, 7), 1.0f},
        {"half opacity", quadrants, mac::Rect::make(0, 0, 40, 40), 0.5f},
        {"smooth", sampled(ramp, mac::ImageInterpolation::Default), mac::Rect::make(0, 0, 40, 40), 1.0f},
        {"high", sampled(ramp, mac::ImageInterpolation::High), mac::Rect::make(2, 2, 33, 17), 1.0f},
        {"the first again", sampled(quadrants, mac::ImageInterpolation::Off), mac::Rect::make(10, 0, 4, 4), 1.0f},
    };
    cairo_surface_t* server =
        gdk_window_create_similar_surface(gdk_get_default_root_window(), CAIRO_CONTENT_COLOR, 40, 40);
    ASSERT_EQ(cairo_surface_get_type(server), CAIRO_SURFACE_TYPE_XLIB);
    cairo_t* onServer = cairo_create(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (cairo_t* cr : {cr_, onServer}) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            CairoGraphicsContext context(cr, 40);
            context.drawImage(c.image, c.rect, c.fraction);
        }
        // The server's pixels read back into memory.
        cairo_surface_t* readBack = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
        cairo_t* reader = cairo_create(readBack);
        cairo_set_source_surface(reader, server, 0, 0);
        cairo_paint(reader);
        cairo_destroy(reader);
        cairo_surface_flush(readBack);
        cairo_surface_flush(surface_);
        int differing = 0;
        for (int y = 0; y < 40; ++y) {
            const auto* mine = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_) +
                                                                      y * cairo_image_surface_get_stride(surface_));
            const auto* theirs = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(readBack) +
                                                                        y * cairo_image_surface_get_stride(readBack));
            for (int x = 0; x < 40; ++x)
                differing += (mine[x] & 0xffffffu) != (theirs[x] & 0xffffffu);
        }
        EXPECT_EQ(differing, 0);
        cairo_surface_destroy(readBack);
    }
    cairo_destroy(onServer);
    cairo_surface_destroy(server);
}

// Pictures drawn in pieces (a nine-grid) are kept on the server as one picture once the same pieces come back at
// the same size, and a nine-grid growing wider is drawn from its narrowest drawing. Drawn first, second and third
// time, growing a column at a time, at whole-pixel places and not, opaque and half seen, in pictures whose pieces
// keep their pixels (odd and even widths) and in one whose corners are scaled: every drawing shows the pixels the
// pieces show when drawn one by one, over a background that is not one colour.
TEST_F(CairoImageTest, PiecesKeptOnTheServerDrawAsThePiecesOneByOne) {
    if (!test::XvfbDisplay::ensure())
        GTEST_FAIL() << test::XvfbDisplay::why();
    const auto colours = [](int count) {
        std::vector<Rgb> pixels;
        for (int i = 0; i < count; ++i)
            pixels.push_back({(i * 53) % 256, (i * 97 + 40) % 256, (i * 151 + 90) % 256});
        return pixels;
    };
    const mac::Image odd = load(writePng("odd.png", 5, 5, colours(25)));
    const mac::Image even = load(writePng("even.png", 4, 5, colours(20)));
    const mac::Image scaled = load(writePng("scaled.png", 4, 6, colours(24)));
    const struct {
        const char* name;
        const mac::Image& image;
        mac::Point origin;
        mac::Size area;
        float fraction;
    } cases[] = {
        {"wide and short", odd, {3, 4}, {17, 9}, 1.0f},
        {"half seen", odd, {3, 4}, {17, 9}, 0.5f},
        {"as high as the picture", odd, {1, 30}, {30, 5}, 1.0f},
        {"at half a pixel", odd, {2.5f, 3}, {12, 12}, 1.0f},
        {"even width", even, {6, 22}, {13, 7}, 1.0f},
        {"scaled corners", scaled, {20, 18}, {15, 15}, 0.75f},
    };
    cairo_surface_t* server =
        gdk_window_create_similar_surface(gdk_get_default_root_window(), CAIRO_CONTENT_COLOR, 40, 40);
    ASSERT_EQ(cairo_surface_get_type(server), CAIRO_SURFACE_TYPE_XLIB);
    cairo_t* onServer = cairo_create(server);
    const auto drawn = [&](const auto& c, bool oneByOne) {
        cairo_pattern_t* background = cairo_pattern_create_linear(0, 0, 40, 40);
        cairo_pattern_add_color_stop_rgb(background, 0, 0.1, 0.8, 0.3);
        cairo_pattern_add_color_stop_rgb(background, 1, 0.9, 0.2, 0.6);
        cairo_set_source(onServer, background);
        cairo_paint(onServer);
        cairo_pattern_destroy(background);
        {
            CairoGraphicsContext context(onServer, 40);
            context.translate(c.origin.x, c.origin.y);
            context.setShouldAntialias(false);
            const auto pieces = mac::GraphicsContext::ImagePiece::nineGrid(c.image.size(), c.area);
            if (oneByOne)
                context.mac::GraphicsContext::drawImagePieces(c.image, pieces, c.area, c.fraction);
            else
                context.drawImagePieces(c.image, pieces, c.area, c.fraction);
        }
        std::vector<std::uint32_t> pixels(40 * 40);
        cairo_surface_t* readBack = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                        CAIRO_FORMAT_RGB24, 40, 40, 40 * 4);
        cairo_t* reader = cairo_create(readBack);
        cairo_set_source_surface(reader, server, 0, 0);
        cairo_paint(reader);
        cairo_destroy(reader);
        cairo_surface_destroy(readBack);
        for (std::uint32_t& pixel : pixels)
            pixel &= 0xffffffu;
        return pixels;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> expected = drawn(c, true);
        for (int time = 1; time <= 3; ++time) {
            SCOPED_TRACE(time);
            const std::vector<std::uint32_t> shown = drawn(c, false);
            EXPECT_EQ(std::mismatch(shown.begin(), shown.end(), expected.begin()).first - shown.begin(), 40 * 40);
        }
    }
    for (const auto* image : {&odd, &even}) {
        for (const float fraction : {1.0f, 0.5f}) {
            for (float width = image->size().width; width <= 30; ++width) {
                SCOPED_TRACE(testing::Message() << "growing " << image->size().width << " wide, at " << width);
                const struct {
                    const mac::Image& image;
                    mac::Point origin;
                    mac::Size area;
                    float fraction;
                } growing{*image, {4, 12}, {width, 11}, fraction};
                const std::vector<std::uint32_t> shown = drawn(growing, false);
                const std::vector<std::uint32_t> expected = drawn(growing, true);
                EXPECT_EQ(std::mismatch(shown.begin(), shown.end(), expected.begin()).first - shown.begin(), 40 * 40);
            }
        }
    }
    cairo_destroy(onServer);
    cairo_surface_destroy(server);
}

TEST_F(CairoImageTest, PicturesWithoutPixelsDrawNothing) {
    // A picture the headless backend knows by its header only (its data cut off) and a named image never loaded.
    std::string truncated;
    {
        std::ifstream in(quadrants_, std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(folder_ / "header-only.png", std::ios::binary) << truncated.substr(0, 40);
    mac::Backend::setCurrent(nullptr);
    const mac::Image headless = *mac::Image::imageWithContentsOfFile(folder_ / "header-only.png");
    EXPECT_EQ(headless.rep()->pixels(), nullptr);
    for (const mac::Image& image : {headless, mac::Image("named", mac::Size{2, 2})}) {
        draw(image, mac::Rect::make(0, 0, 40, 40));
        EXPECT_EQ(at(20, 20), kBlack);
    }
}

} // namespace
} // namespace macgtk
