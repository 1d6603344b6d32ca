#pragma once
// A decoded picture held as a cairo image surface (ARGB32, premultiplied): what the GTK backend loads and the
// cairo graphics context draws. No display is needed.

#include <cairo.h>

#include <filesystem>
#include <memory>

#include "mac/appkit/Image.h"

namespace macgtk {

class CairoImageRep : public mac::ImageRep {
public:
    // Takes the surface over.
    explicit CairoImageRep(cairo_surface_t* surface) : surface_(surface) {}
    ~CairoImageRep() override { cairo_surface_destroy(surface_); }
    CairoImageRep(const CairoImageRep&) = delete;
    CairoImageRep& operator=(const CairoImageRep&) = delete;

    // A PNG file decoded by cairo; null for a missing, non-PNG or undecodable file.
    static std::shared_ptr<const CairoImageRep> fromPngFile(const std::filesystem::path& path);

    int pixelsWide() const override { return cairo_image_surface_get_width(surface_); }
    int pixelsHigh() const override { return cairo_image_surface_get_height(surface_); }
    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
};

} // namespace macgtk
