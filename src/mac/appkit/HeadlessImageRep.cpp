// The headless backend's pictures: the size a PNG file declares, no pixels.

#include "mac/appkit/Backend.h"
#include "mac/appkit/PngHeader.h"

namespace mac {

namespace {

class HeadlessImageRep : public ImageRep {
public:
    HeadlessImageRep(int width, int height) : width_(width), height_(height) {}
    int pixelsWide() const override { return width_; }
    int pixelsHigh() const override { return height_; }

private:
    int width_;
    int height_;
};

} // namespace

std::shared_ptr<const ImageRep> HeadlessBackend::imageRepWithContentsOfFile(const std::filesystem::path& path) const {
    const std::optional<std::pair<int, int>> size = pngPixelSize(path);
    if (!size)
        return nullptr;
    return std::make_shared<HeadlessImageRep>(size->first, size->second);
}

} // namespace mac
