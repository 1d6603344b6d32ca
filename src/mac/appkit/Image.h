#pragma once
// Images (NSImage and CGImage stand-ins): a location, a size in points and, once loaded, the decoded picture
// (an ImageRep made by the display backend). A sub-image shares its parent's picture and names the part of it
// it shows; the opacity is given when drawing (GraphicsContext::drawImage), the interpolation is the image's own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "mac/appkit/Geometry.h"

namespace mac {

class Color;

// A decoded picture: its size and, where the backend keeps them, its pixels.
class ImageRep {
public:
    virtual ~ImageRep() = default;
    virtual int pixelsWide() const = 0;
    virtual int pixelsHigh() const = 0;
    // Premultiplied ARGB, one native-endian 32-bit word per pixel (alpha in the top byte, as cairo's ARGB32),
    // rows of pixelsWide words from the first (top) row; null for a picture known only by its size.
    virtual const std::uint32_t* pixels() const { return nullptr; }
};

// How an image drawn larger or smaller than its pixels is sampled (CGInterpolationQuality).
enum class ImageInterpolation { Default, Off, Low, High };

class Image {
public:
    Image() = default;
    // A named image of a given size with no picture (drawn as nothing).
    Image(std::string location, Size size) : location_(std::move(location)), size_(size) {}
    // A loaded picture; its size is its pixel size.
    Image(std::string location, std::shared_ptr<const ImageRep> rep);

    // Reads a PNG file through the current backend; none for a missing, non-PNG or undecodable file.
    static std::optional<Image> imageWithContentsOfFile(const std::filesystem::path& path);

    const std::string& location() const { return location_; }
    Size size() const { return size_; }
    void setSize(Size size) { size_ = size; }

    // The decoded picture; null for an image that was never loaded.
    const std::shared_ptr<const ImageRep>& rep() const { return rep_; }
    // The part of the picture shown, in pixels with the origin at the picture's first (top) row; the whole
    // picture unless this is a sub-image.
    Rect sourceRect() const;

    // CGImageCreateWithImageInRect: the part of this image's pixels inside rect (origin at the first row),
    // widened to whole pixels and cut to the image; none when nothing is left or the image has no picture.
    std::optional<Image> subImage(Rect rect) const;

    // New pictures made from this image's pixels (the part it shows), each a bitmap of its own; none for an
    // image without pixels.
    // The pixels as they are (a frame cut from a strip, ready to draw on its own).
    std::optional<Image> bitmapCopy() const;
    // copyImage:withTransform: - the picture drawn through the transform (unflipped coordinates: origin at the
    // bottom-left corner, y up) into a transparent bitmap of the same size, sampled at pixel centres.
    std::optional<Image> transformedCopy(const AffineTransform& transform) const;
    // The picture in the tint's hue and saturation keeping each pixel's luminosity (the "color" blend mode);
    // every pixel keeps its alpha. A tint that is not opaque is mixed with the picture's own colours by its alpha.
    std::optional<Image> tintedCopy(const Color& tint) const;
    // One pixel as unpremultiplied components 0 to 255 (r, g, b, a); none outside the picture or without pixels.
    struct Pixel {
        int red = 0, green = 0, blue = 0, alpha = 0;
        bool operator==(const Pixel&) const = default;
    };
    std::optional<Pixel> pixelAt(int x, int y) const;

    ImageInterpolation interpolation() const { return interpolation_; }
    void setInterpolation(ImageInterpolation interpolation) { interpolation_ = interpolation; }

    bool operator==(const Image&) const = default;

private:
    std::string location_;
    Size size_;
    std::shared_ptr<const ImageRep> rep_;
    std::optional<Rect> source_;
    ImageInterpolation interpolation_ = ImageInterpolation::Default;
};

} // namespace mac
