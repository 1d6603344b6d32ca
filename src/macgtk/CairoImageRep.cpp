#include "macgtk/CairoImageRep.h"

#include "mac/appkit/PngHeader.h"

namespace macgtk {

std::shared_ptr<const CairoImageRep> CairoImageRep::fromPngFile(const std::filesystem::path& path) {
    // The header is checked first, so cairo never allocates for a picture declared absurdly large.
    if (!mac::pngPixelSize(path))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<CairoImageRep>(surface);
}

} // namespace macgtk
