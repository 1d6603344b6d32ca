#pragma once
// Pictures for the image tests: PNG files written pixel by pixel with cairo, in-memory strips, and a raster
// canvas (a cairo image surface: no display) that a view tree is displayed into and whose pixels are read back.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "mac/appkit/BitmapImageRep.h"
#include "mac/appkit/Image.h"
#include "mac/appkit/View.h"
#include "macgtk/CairoGraphicsContext.h"

#include <gtest/gtest.h>

namespace mac {

// GoogleTest prints pixels by their components (found by argument-dependent lookup).
inline std::ostream& operator<<(std::ostream& out, const Image::Pixel& p) {
    return out << "(" << p.red << "," << p.green << "," << p.blue << "," << p.alpha << ")";
}

} // namespace mac

namespace imagetest {

using Pixel = mac::Image::Pixel;

// The colour of each pixel from its column and row (row 0 at the top).
using Painter = std::function<Pixel(int x, int y)>;

inline std::vector<std::uint32_t> paintedPixels(int width, int height, const Painter& paint) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = paint(x, y);
            pixels[static_cast<std::size_t>(y) * width + x] =
                mac::BitmapImageRep::premultipliedPixel(p.red, p.green, p.blue, p.alpha);
        }
    return pixels;
}

inline mac::Image paintedImage(int width, int height, const Painter& paint, const std::string& name = "painted") {
    return mac::Image(name, std::make_shared<mac::BitmapImageRep>(width, height, paintedPixels(width, height, paint)));
}

inline void writePng(const std::filesystem::path& path, int width, int height, const Painter& paint) {
    std::vector<std::uint32_t> pixels = paintedPixels(width, height, paint);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    std::filesystem::create_directories(path.parent_path());
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_destroy(surface);
}

// A surface of the given size, opaque white, that views are displayed into.
class RasterCanvas {
public:
    RasterCanvas(int width, int height)
        : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr_(cairo_create(surface_)) {
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    }
    ~RasterCanvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    RasterCanvas(const RasterCanvas&) = delete;
    RasterCanvas& operator=(const RasterCanvas&) = delete;

    // The view drawn with its origin at the canvas's bottom-left corner (unflipped, as views draw).
    void display(mac::View& view) {
        macgtk::CairoGraphicsContext context(cr_, height_);
        mac::ScopedGraphicsContext current(context);
        view.displayInContext(context);
    }
    // Runs drawing calls on a context over the canvas.
    void draw(const std::function<void(mac::GraphicsContext&)>& calls) {
        macgtk::CairoGraphicsContext context(cr_, height_);
        mac::ScopedGraphicsContext current(context);
        calls(context);
    }
    // A pixel by screen rows (row 0 at the top).
    Pixel at(int x, int y) {
        cairo_surface_flush(surface_);
        const auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return mac::BitmapImageRep::unpremultipliedPixel(reinterpret_cast<const std::uint32_t*>(row)[x]);
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

} // namespace imagetest
