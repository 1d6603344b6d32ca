#pragma once
// Images (NSImage stand-in): what the drawing backends need to find and place one. The file is read by the
// backend that draws it; headless, an image is its name and size.

#include <string>

#include "mac/appkit/Geometry.h"

namespace mac {

class Image {
public:
    Image() = default;
    Image(std::string location, Size size) : location_(std::move(location)), size_(size) {}

    const std::string& location() const { return location_; }
    Size size() const { return size_; }
    void setSize(Size size) { size_ = size; }
    bool operator==(const Image&) const = default;

private:
    std::string location_;
    Size size_;
};

} // namespace mac
