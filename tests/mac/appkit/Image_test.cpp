// Images headless: the size a PNG file declares (no pixels are decoded), refused files, and sub-images cut in
// whole pixels from the picture's first row.

#include "mac/appkit/Image.h"

#include <gtest/gtest.h>

#include <string>

#include "mac/appkit/Backend.h"
#include "support/TempRoot.h"

namespace {

// The signature and IHDR chunk of a PNG of the given size; the rest of the file is not read headless.
std::string pngHead(unsigned width, unsigned height) {
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (const unsigned value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xff);
    return bytes + std::string("\x08\x06\0\0\0", 5);
}

TEST(AppKitImage, LoadingReadsTheDeclaredSizeAndRefusesOtherFiles) {
    testsupport::TempRoot root;
    const struct {
        const char* name;
        std::string contents;
        std::optional<mac::Size> size;
    } cases[] = {
        {"three-by-two.png", pngHead(3, 2), mac::Size{3, 2}},
        {"text.png", "not a picture at all, but long enough", std::nullopt},
        {"short.png", std::string("\x89PNG\r\n\x1a\n", 8), std::nullopt},
        {"empty-width.png", pngHead(0, 5), std::nullopt},
        {"oversized.png", pngHead(0x7fffffff, 1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.writeFile(std::string("/tmp/") + c.name, c.contents);
        const std::optional<mac::Image> image = mac::Image::imageWithContentsOfFile(root.host("/tmp/") / c.name);
        ASSERT_EQ(image.has_value(), c.size.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->size(), *c.size);
        EXPECT_EQ(image->sourceRect(), mac::Rect::make(0, 0, c.size->width, c.size->height));
        EXPECT_EQ(image->location(), (root.host("/tmp/") / c.name).string());
    }
    EXPECT_FALSE(mac::Image::imageWithContentsOfFile(root.host("/tmp/missing.png")));
}

TEST(AppKitImage, SubImagesAreWholePixelsInsideTheirParent) {
    testsupport::TempRoot root;
    root.writeFile("/tmp/four-by-three.png", pngHead(4, 3));
    const mac::Image image = *mac::Image::imageWithContentsOfFile(root.host("/tmp/four-by-three.png"));
    const struct {
        const char* name;
        mac::Rect asked;
        std::optional<mac::Rect> source;
    } cases[] = {
        {"inside", mac::Rect::make(1, 1, 2, 1), mac::Rect::make(1, 1, 2, 1)},
        {"fractions widen", mac::Rect::make(0.5f, 0.5f, 1, 1), mac::Rect::make(0, 0, 2, 2)},
        {"cut at the edge", mac::Rect::make(3, 2, 5, 5), mac::Rect::make(3, 2, 1, 1)},
        {"negative origin", mac::Rect::make(-2, -2, 3, 3), mac::Rect::make(0, 0, 1, 1)},
        {"outside", mac::Rect::make(4, 0, 1, 1), std::nullopt},
        {"empty", mac::Rect::make(1, 1, 0, 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<mac::Image> part = image.subImage(c.asked);
        ASSERT_EQ(part.has_value(), c.source.has_value());
        if (!part)
            continue;
        EXPECT_EQ(part->sourceRect(), *c.source);
        EXPECT_EQ(part->size(), c.source->size);
        EXPECT_EQ(part->rep(), image.rep());
    }
    // A part of a part is measured from the part's own first pixel.
    const mac::Image right = *image.subImage(mac::Rect::make(2, 0, 2, 3));
    EXPECT_EQ(right.subImage(mac::Rect::make(1, 1, 4, 4))->sourceRect(), mac::Rect::make(3, 1, 1, 2));
    // An image that was never loaded has no pixels to cut.
    EXPECT_FALSE(mac::Image("named", mac::Size{10, 10}).subImage(mac::Rect::make(0, 0, 1, 1)));
}

} // namespace
