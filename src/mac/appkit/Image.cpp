/*
 * Loads pictures through the current backend and cuts parts out of them without copying pixels. A
 * part is a copy of the Image that shares the same rep and differs in its source rect and size.
 */
#include "mac/appkit/Image.h"

#include <cmath>

#include "mac/appkit/Backend.h"

namespace mac {

Image::Image(std::string location, std::shared_ptr<const ImageRep> rep)
    : location_(std::move(location)), rep_(std::move(rep)) {
    if (rep_)
        size_ = {static_cast<float>(rep_->pixelsWide()), static_cast<float>(rep_->pixelsHigh())};
}

std::optional<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
    std::shared_ptr<const ImageRep> rep = Backend::current().imageRepWithContentsOfFile(path);
    // A picture without area is refused here, so a loaded image has at least one pixel.
    if (!rep || rep->pixelsWide() <= 0 || rep->pixelsHigh() <= 0)
        return std::nullopt;
    return Image(path.string(), std::move(rep));
}

Rect Image::sourceRect() const {
    if (source_)
        return *source_;
    if (!rep_)
        return {};
    return Rect::make(0, 0, static_cast<float>(rep_->pixelsWide()), static_cast<float>(rep_->pixelsHigh()));
}

std::optional<Image> Image::subImage(Rect rect) const {
    if (!rep_ || rect.isEmpty())
        return std::nullopt;
    const Rect own = sourceRect();
    // Whole pixels covering the rect, then cut to this image (whose own rect is relative to its first pixel).
    const float left = std::floor(rect.minX()), top = std::floor(rect.minY());
    // Edges are rounded outwards: x from 2.5 to 6.5 becomes 2 to 7, five pixels wide.
    const float right = std::ceil(rect.maxX()), bottom = std::ceil(rect.maxY());
    const Rect wanted = Rect::make(left, top, right - left, bottom - top)
                            .intersection(Rect::make(0, 0, own.size.width, own.size.height));
    if (wanted.isEmpty())
        return std::nullopt;
    Image part = *this;
    // Adding this image's own origin keeps source_ relative to the full picture, so parts of parts
    // work: x 2 within a part starting at 10 is stored as 12.
    part.source_ = wanted.offsetBy(own.minX(), own.minY());
    part.size_ = wanted.size;
    return part;
}

} // namespace mac
