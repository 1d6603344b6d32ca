// The headless backend's pictures: decoded by cairo into memory (an image surface needs no display), or, for a
// file whose header is whole but whose data cairo cannot decode, the size the header declares and no pixels
// (tests write such headers to give images a size cheaply).

#include "mac/appkit/Backend.h"
#include "mac/appkit/BitmapImageRep.h"
#include "mac/appkit/PngHeader.h"

namespace mac {

namespace {

class DeclaredSizeImageRep : public ImageRep {
public:
    DeclaredSizeImageRep(int width, int height) : width_(width), height_(height) {}
    int pixelsWide() const override { return width_; }
    int pixelsHigh() const override { return height_; }

private:
    int width_;
    int height_;
};

} // namespace

std::shared_ptr<const ImageRep> HeadlessBackend::imageRepWithContentsOfFile(const std::filesystem::path& path) const {
    // The header is checked first, so cairo never allocates for a picture declared absurdly large.
    const std::optional<std::pair<int, int>> size = pngPixelSize(path);
    if (!size)
        return nullptr;
    if (std::shared_ptr<BitmapImageRep> decoded = BitmapImageRep::fromPngFile(path))
        return decoded;
    return std::make_shared<DeclaredSizeImageRep>(size->first, size->second);
}

} // namespace mac
