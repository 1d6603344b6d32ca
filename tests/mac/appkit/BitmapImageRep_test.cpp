// Pictures with pixels headless: PNG files decoded by cairo into memory, and the operations that make new
// bitmaps from them (copies of a sub-image, mirroring through a transform, tinting that keeps luminosity and
// alpha).

#include "mac/appkit/BitmapImageRep.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include "mac/appkit/Backend.h"
#include "mac/appkit/Color.h"
#include "support/TempRoot.h"

namespace {

using Pixel = mac::Image::Pixel;

constexpr Pixel kBitmapRed{255, 0, 0, 255}, kBitmapGreen{0, 255, 0, 255}, kBitmapBlue{0, 0, 255, 255};
constexpr Pixel kBitmapWhite{255, 255, 255, 255};

// 2 x 2: red, green on the first row; blue, white on the second.
mac::Image quadrantImage() {
    std::vector<std::uint32_t> pixels;
    for (const Pixel& p : {kBitmapRed, kBitmapGreen, kBitmapBlue, kBitmapWhite})
        pixels.push_back(mac::BitmapImageRep::premultipliedPixel(p.red, p.green, p.blue, p.alpha));
    return mac::Image("quadrants", std::make_shared<mac::BitmapImageRep>(2, 2, std::move(pixels)));
}

TEST(AppKitBitmapImageRep, HeadlessLoadingDecodesThePixels) {
    testsupport::TempRoot root;
    const std::filesystem::path path = root.host("/tmp/quadrants.png");
    std::filesystem::create_directories(path.parent_path());
    const mac::Image made = quadrantImage();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(made.rep()->pixels())), CAIRO_FORMAT_ARGB32, 2, 2,
        8);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    const std::optional<mac::Image> image = mac::Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    ASSERT_NE(image->rep()->pixels(), nullptr);
    EXPECT_EQ(image->pixelAt(0, 0), kBitmapRed);
    EXPECT_EQ(image->pixelAt(1, 0), kBitmapGreen);
    EXPECT_EQ(image->pixelAt(0, 1), kBitmapBlue);
    EXPECT_EQ(image->pixelAt(1, 1), kBitmapWhite);
    EXPECT_FALSE(image->pixelAt(2, 0));
}

TEST(AppKitBitmapImageRep, MirroringMakesANewBitmapOfTheSameSize) {
    const mac::Image image = quadrantImage();
    const struct {
        const char* name;
        mac::AffineTransform transform;
        Pixel topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"identity", {}, kBitmapRed, kBitmapGreen, kBitmapBlue, kBitmapWhite},
        {"horizontal", {-1, 0, 0, 1, 2, 0}, kBitmapGreen, kBitmapRed, kBitmapWhite, kBitmapBlue},
        {"vertical", {1, 0, 0, -1, 0, 2}, kBitmapBlue, kBitmapWhite, kBitmapRed, kBitmapGreen},
        {"both", {-1, 0, 0, -1, 2, 2}, kBitmapWhite, kBitmapBlue, kBitmapGreen, kBitmapRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<mac::Image> mirrored = image.transformedCopy(c.transform);
        ASSERT_TRUE(mirrored);
        EXPECT_NE(mirrored->rep(), image.rep());
        EXPECT_EQ(mirrored->size(), image.size());
        EXPECT_EQ(mirrored->pixelAt(0, 0), c.topLeft);
        EXPECT_EQ(mirrored->pixelAt(1, 0), c.topRight);
        EXPECT_EQ(mirrored->pixelAt(0, 1), c.bottomLeft);
        EXPECT_EQ(mirrored->pixelAt(1, 1), c.bottomRight);
    }
    // A sub-image is mirrored on its own: the second column alone.
    const std::optional<mac::Image> column = image.subImage(mac::Rect::make(1, 0, 1, 2));
    ASSERT_TRUE(column);
    const std::optional<mac::Image> flipped = column->transformedCopy({1, 0, 0, -1, 0, 2});
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->pixelAt(0, 0), kBitmapWhite);
    EXPECT_EQ(flipped->pixelAt(0, 1), kBitmapGreen);
    // No pixels, or a transform that flattens the picture: nothing.
    EXPECT_FALSE(mac::Image("sized", mac::Size{2, 2}).transformedCopy({}));
    EXPECT_FALSE(image.transformedCopy({0, 0, 0, 0, 0, 0}));
}

TEST(AppKitBitmapImageRep, TintingKeepsLuminosityAndAlpha) {
    // Grey at three levels, half transparent, then a transparent pixel and an opaque black one.
    const int alphas[] = {128, 128, 128, 0, 255};
    const int greys[] = {64, 128, 192, 0, 0};
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < 5; ++i)
        pixels.push_back(mac::BitmapImageRep::premultipliedPixel(greys[i], greys[i], greys[i], alphas[i]));
    const mac::Image icon("icon", std::make_shared<mac::BitmapImageRep>(5, 1, std::move(pixels)));
    const std::optional<mac::Image> tinted = icon.tintedCopy(mac::Color::colorWithCalibratedRed(1, 0, 0));
    ASSERT_TRUE(tinted);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Pixel p = *tinted->pixelAt(i, 0);
        EXPECT_EQ(p.alpha, alphas[i]);
        if (p.alpha == 0)
            continue;
        // Red in hue, the grey's shading kept: luminosity within rounding.
        EXPECT_GE(p.red, p.green);
        EXPECT_EQ(p.green, p.blue);
        const double luminosity = 0.3 * p.red + 0.59 * p.green + 0.11 * p.blue;
        EXPECT_NEAR(luminosity, greys[i], 3.0);
    }
    // A half-opaque tint goes half way.
    const std::optional<mac::Image> half = icon.tintedCopy(mac::Color::colorWithCalibratedRed(1, 0, 0, 0.5));
    ASSERT_TRUE(half);
    const Pixel mid = *half->pixelAt(1, 0);
    EXPECT_GT(mid.red, mid.blue);
    EXPECT_LT(mid.red, tinted->pixelAt(1, 0)->red);
    EXPECT_EQ(mid.alpha, 128);
}

} // namespace
