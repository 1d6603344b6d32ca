/*
 * Decodes PNG data into premultiplied 32-bit words and builds new images from existing ones by
 * working on those words. Both decoders check the declared size first, then hand cairo's surface
 * to one helper that validates, copies and frees it. The image operations start from a private
 * copy of the shown part, so the source picture is not altered, and wrap the result with the
 * original's location and interpolation. Colour arithmetic is done on unpremultiplied components,
 * which are packed again afterwards.
 */
#include "mac/appkit/BitmapImageRep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mac/appkit/Color.h"
#include "mac/appkit/PngHeader.h"

#include <cairo.h>

namespace mac {

// The pixel count uses the clamped members, not the parameters, so width_ and height_ must stay
// declared before pixels_. Widening to size_t before multiplying keeps a large picture from
// overflowing int.
BitmapImageRep::BitmapImageRep(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

BitmapImageRep::BitmapImageRep(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(std::max(0, width)), height_(std::max(0, height)), pixels_(std::move(pixels)) {
    // Surplus pixels are cut off as well, so the vector holds exactly width times height words,
    // which the row arithmetic elsewhere depends on.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u);
}

namespace {

// The pixels of a surface cairo decoded, when it is of the size the header declared; the surface is let go.
std::shared_ptr<BitmapImageRep> repOfDecoded(cairo_surface_t* surface, int width, int height) {
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    std::shared_ptr<BitmapImageRep> rep;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) &&
        cairo_image_surface_get_width(surface) == width && cairo_image_surface_get_height(surface) == height) {
        // Cairo requires a flush before the pixel memory is read directly.
        cairo_surface_flush(surface);
        rep = std::make_shared<BitmapImageRep>(width, height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // A picture without alpha leaves the top byte undefined: it is opaque.
        const std::uint32_t opaque = format == CAIRO_FORMAT_RGB24 ? 0xff000000u : 0u;
        for (int row = 0; row < height; ++row) {
            // Cairo's rows may be padded, so the source advances by stride in bytes while the
            // destination advances by width in words.
            const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(row) * stride);
            std::uint32_t* to = rep->mutablePixels() + static_cast<std::size_t>(row) * width;
            for (int column = 0; column < width; ++column)
                to[column] = from[column] | opaque;
        }
    }
    cairo_surface_destroy(surface);
    return rep;
}

} // namespace

std::shared_ptr<BitmapImageRep> BitmapImageRep::fromPngFile(const std::filesystem::path& path) {
    // The header is checked first, so cairo never allocates for a picture declared absurdly large.
    const std::optional<std::pair<int, int>> size = pngPixelSize(path);
    if (!size)
        return nullptr;
    return repOfDecoded(cairo_image_surface_create_from_png(path.c_str()), size->first, size->second);
}

std::shared_ptr<BitmapImageRep> BitmapImageRep::fromPngBytes(std::string_view bytes) {
    const std::optional<std::pair<int, int>> size = pngPixelSize(bytes);
    if (!size)
        return nullptr;
    // The unread rest of the input. Cairo calls the reader only while the surface is being
    // created, so a local variable and a view of the caller's bytes live long enough.
    struct Reading {
        std::string_view left;
    } reading{bytes};
    const cairo_read_func_t read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* from = static_cast<Reading*>(closure);
        // Cairo needs exactly the length it asks for. Truncated data therefore ends in an error
        // surface, which repOfDecoded turns into null.
        if (from->left.size() < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, from->left.data(), length);
        from->left.remove_prefix(length);
        return CAIRO_STATUS_SUCCESS;
    };
    return repOfDecoded(cairo_image_surface_create_from_png_stream(read, &reading), size->first, size->second);
}

// Out-of-range components are clamped, and adding 127 before dividing by 255 rounds to nearest.
// Red 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
std::uint32_t BitmapImageRep::premultipliedPixel(int red, int green, int blue, int alpha) {
    const auto clamp = [](int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); };
    const std::uint32_t a = clamp(alpha);
    const auto scaled = [a, &clamp](int component) { return (clamp(component) * a + 127) / 255; };
    return a << 24 | scaled(red) << 16 | scaled(green) << 8 | scaled(blue);
}

// Undoes the scaling with rounding, but the trip is lossy: a stored 100 at alpha 128 gives (25500
// + 64) / 128 = 199, not the original 200. Components are expected not to exceed alpha, or the
// result passes 255. Alpha 0 returns early because there is nothing to divide by.
Image::Pixel BitmapImageRep::unpremultipliedPixel(std::uint32_t word) {
    const int a = static_cast<int>(word >> 24);
    if (a == 0)
        return {};
    const auto component = [a](std::uint32_t value) { return static_cast<int>((value * 255 + a / 2) / a); };
    return {component(word >> 16 & 0xff), component(word >> 8 & 0xff), component(word & 0xff), a};
}

// Image operations over pixels.

namespace {

// The pixels of the part of the image it shows, as a new picture; null without pixels.
std::shared_ptr<BitmapImageRep> copyOfShownPixels(const Image& image) {
    const std::shared_ptr<const ImageRep>& rep = image.rep();
    if (!rep || !rep->pixels())
        return nullptr;
    const Rect source = image.sourceRect();
    const int left = static_cast<int>(source.minX()), top = static_cast<int>(source.minY());
    const int width = static_cast<int>(source.size.width), height = static_cast<int>(source.size.height);
    // A source rect that reaches outside the picture is refused rather than cropped, since the row
    // copies below would read past the pixel buffer.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > rep->pixelsWide() ||
        top + height > rep->pixelsHigh())
        return nullptr;
    auto copy = std::make_shared<BitmapImageRep>(width, height);
    for (int row = 0; row < height; ++row) {
        // Rows are counted from the top of the picture, so the source rect's minY is used directly
        // as the first row.
        const std::uint32_t* from = rep->pixels() + static_cast<std::size_t>(top + row) * rep->pixelsWide() + left;
        std::copy(from, from + width, copy->mutablePixels() + static_cast<std::size_t>(row) * width);
    }
    return copy;
}

Image imageOf(const Image& original, std::shared_ptr<BitmapImageRep> rep) {
    Image made(original.location(), std::move(rep));
    made.setInterpolation(original.interpolation());
    return made;
}

// The non-separable blend modes' helpers (luminosity and clipping into the colour cube), on 0-1 components.
struct Rgb {
    double r, g, b;
};

double luminosity(Rgb c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// Brings components back into 0 to 1 by pulling them towards the grey of the same luminosity. The
// weights add up to 1, so this scaling leaves the luminosity unchanged, which clamping each
// component separately would not.
Rgb clipColor(Rgb c) {
    const double l = luminosity(c);
    const double n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    const auto toward = [l](double value, double scale) { return l + (value - l) * scale; };
    if (n < 0.0) {
        const double scale = l / (l - n);
        c = {toward(c.r, scale), toward(c.g, scale), toward(c.b, scale)};
    }
    if (x > 1.0) {
        const double scale = (1.0 - l) / (x - l);
        c = {toward(c.r, scale), toward(c.g, scale), toward(c.b, scale)};
    }
    return c;
}

// Shifting all components equally changes the luminosity by exactly that shift. Pure red moved to
// 0.5 becomes (1.2, 0.2, 0.2), which clipColor turns into about (1, 0.286, 0.286), still of
// luminosity 0.5.
Rgb withLuminosity(Rgb c, double l) {
    const double d = l - luminosity(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

} // namespace

std::optional<Image> Image::bitmapCopy() const {
    std::shared_ptr<BitmapImageRep> copy = copyOfShownPixels(*this);
    if (!copy)
        return std::nullopt;
    return imageOf(*this, std::move(copy));
}

// The result keeps the source's size: whatever the transform moves outside is lost, and uncovered
// pixels stay transparent. A determinant near zero has no usable inverse and gives no image.
std::optional<Image> Image::transformedCopy(const AffineTransform& transform) const {
    std::shared_ptr<BitmapImageRep> source = copyOfShownPixels(*this);
    const double determinant = transform.m11 * transform.m22 - transform.m12 * transform.m21;
    if (!source || std::abs(determinant) < 1e-12)
        return std::nullopt;
    const int width = source->pixelsWide(), height = source->pixelsHigh();
    auto drawn = std::make_shared<BitmapImageRep>(width, height);
    // Each target pixel's centre (unflipped: row 0 is the top, at y = height - 0.5) taken back through the
    // inverse transform to the source pixel under it.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double x = column + 0.5 - transform.tx, y = height - row - 0.5 - transform.ty;
            // Mirroring a picture 10 wide uses m11 = -1 and tx = 10: target column 0 has x = 0.5 -
            // 10 = -9.5, which divided by the determinant -1 gives 9.5, so source column 9.
            const double sx = (transform.m22 * x - transform.m21 * y) / determinant;
            const double sy = (-transform.m12 * x + transform.m11 * y) / determinant;
            // Tested before the casts, because truncation towards zero would turn -0.5 into pixel
            // 0.
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                continue;
            const int sourceColumn = static_cast<int>(sx), sourceRow = height - 1 - static_cast<int>(sy);
            drawn->mutablePixels()[static_cast<std::size_t>(row) * width + column] =
                source->pixels()[static_cast<std::size_t>(sourceRow) * width + sourceColumn];
        }
    }
    return imageOf(*this, std::move(drawn));
}

// Gives each pixel the tint's hue and saturation while keeping the pixel's own luminosity, so
// shading survives. The tint's alpha sets how far the colour moves: 0 keeps the original colour
// and 1 applies the blend fully. The pixel's own alpha is kept.
std::optional<Image> Image::tintedCopy(const Color& tint) const {
    std::shared_ptr<BitmapImageRep> tinted = copyOfShownPixels(*this);
    if (!tinted)
        return std::nullopt;
    const Rgb hue{tint.redComponent(), tint.greenComponent(), tint.blueComponent()};
    const double strength = std::clamp(static_cast<double>(tint.alphaComponent()), 0.0, 1.0);
    std::uint32_t* pixel = tinted->mutablePixels();
    for (std::size_t i = 0, n = static_cast<std::size_t>(tinted->pixelsWide()) * tinted->pixelsHigh(); i < n; ++i) {
        const Pixel own = BitmapImageRep::unpremultipliedPixel(pixel[i]);
        if (own.alpha == 0)
            continue;
        const Rgb colour{own.red / 255.0, own.green / 255.0, own.blue / 255.0};
        const Rgb blended = withLuminosity(hue, luminosity(colour));
        const auto mix = [strength](double from, double to) {
            return static_cast<int>(std::lround((from + (to - from) * strength) * 255.0));
        };
        pixel[i] = BitmapImageRep::premultipliedPixel(mix(colour.r, blended.r), mix(colour.g, blended.g),
                                                      mix(colour.b, blended.b), own.alpha);
    }
    return imageOf(*this, std::move(tinted));
}

// Coordinates count from the top-left of the shown part, not of the whole picture, and the
// components come back unpremultiplied.
std::optional<Image::Pixel> Image::pixelAt(int x, int y) const {
    if (!rep_ || !rep_->pixels())
        return std::nullopt;
    const Rect source = sourceRect();
    if (x < 0 || y < 0 || x >= static_cast<int>(source.size.width) || y >= static_cast<int>(source.size.height))
        return std::nullopt;
    const int column = static_cast<int>(source.minX()) + x, row = static_cast<int>(source.minY()) + y;
    if (column >= rep_->pixelsWide() || row >= rep_->pixelsHigh())
        return std::nullopt;
    return BitmapImageRep::unpremultipliedPixel(
        rep_->pixels()[static_cast<std::size_t>(row) * rep_->pixelsWide() + column]);
}

} // namespace mac
