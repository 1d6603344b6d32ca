#pragma once
// The GTK display backend: the installed faces as fontconfig lists them through Pango, text measured by Pango.
// The system font is DejaVu Sans when installed (the only fonts the GUI tests rely on), else Pango's "Sans".

#include <cairo.h>

#include <mutex>

#include "mac/appkit/Backend.h"

namespace macgtk {

class GtkBackend : public mac::Backend {
public:
    GtkBackend();
    ~GtkBackend() override;

    const std::vector<mac::FontFace>& fontFaces() const override { return faces_; }
    const std::string& systemFontFamily() const override { return systemFamily_; }
    mac::Size sizeOfText(const mac::AttributedString& text, float maxWidth) const override;
    mac::TextLines layoutText(const mac::AttributedString& text, float maxWidth) const override;
    // Decoded by cairo into memory (mac::BitmapImageRep).
    std::shared_ptr<const mac::ImageRep> imageRepWithContentsOfFile(const std::filesystem::path& path) const override;

private:
    std::vector<mac::FontFace> faces_;
    std::string systemFamily_;
    // Measuring runs on a one-pixel surface of its own, guarded for callers on other threads.
    mutable std::mutex measuringMutex_;
    cairo_surface_t* measuringSurface_;
    cairo_t* measuring_;
};

} // namespace macgtk
