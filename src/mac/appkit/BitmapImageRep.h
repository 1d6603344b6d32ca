#pragma once
// A picture held in memory as pixels (NSBitmapImageRep, CGBitmapContext stand-in): what the headless backend
// decodes a PNG into and what the image operations (sub-image copies, mirroring, tinting) make. The pixel layout
// is cairo's ARGB32, so a display backend draws it without converting.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "mac/appkit/Image.h"

namespace mac {

class BitmapImageRep : public ImageRep {
public:
    // A transparent (zero-filled) picture; sizes below 0 count as 0.
    BitmapImageRep(int width, int height);
    // Pixels in the layout of ImageRep::pixels(); fewer than width x height are padded with transparent ones.
    BitmapImageRep(int width, int height, std::vector<std::uint32_t> pixels);

    // A PNG file decoded by cairo (an image surface: no display needed); null for a missing, non-PNG or
    // undecodable file, or one whose header declares an empty or oversized picture.
    static std::shared_ptr<BitmapImageRep> fromPngFile(const std::filesystem::path& path);
    // The same for a PNG file's bytes held in memory.
    static std::shared_ptr<BitmapImageRep> fromPngBytes(std::string_view bytes);

    int pixelsWide() const override { return width_; }
    int pixelsHigh() const override { return height_; }
    const std::uint32_t* pixels() const override { return pixels_.data(); }
    std::uint32_t* mutablePixels() { return pixels_.data(); }

    // Packing of unpremultiplied components 0 to 255 into one premultiplied word, and back.
    static std::uint32_t premultipliedPixel(int red, int green, int blue, int alpha);
    static Image::Pixel unpremultipliedPixel(std::uint32_t word);

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace mac
