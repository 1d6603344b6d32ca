#pragma once
// Edge insets and the small geometry helpers of layout. Insets are four floats in the order top, right, bottom,
// left; rects are unflipped, so the bottom inset lies at a rect's origin side.

#include <utility>

#include "mac/appkit/Geometry.h"

struct ZinqInsets {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    constexpr bool operator==(const ZinqInsets&) const = default;
};

constexpr ZinqInsets ZinqMakeInsets(float top, float right, float bottom, float left) {
    return {top, right, bottom, left};
}

constexpr mac::Rect ZinqInsetRect(mac::Rect rect, ZinqInsets insets) {
    return mac::Rect::make(rect.origin.x + insets.left, rect.origin.y + insets.bottom,
                           rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom);
}

constexpr mac::Rect ZinqOutsetRect(mac::Rect rect, ZinqInsets insets) {
    return mac::Rect::make(rect.origin.x - insets.left, rect.origin.y - insets.bottom,
                           rect.size.width + insets.left + insets.right, rect.size.height + insets.top + insets.bottom);
}

constexpr mac::Size ZinqMinSize(mac::Size a, mac::Size b) {
    return {a.width < b.width ? a.width : b.width, a.height < b.height ? a.height : b.height};
}

constexpr mac::Size ZinqMaxSize(mac::Size a, mac::Size b) {
    return {a.width > b.width ? a.width : b.width, a.height > b.height ? a.height : b.height};
}

constexpr mac::Size ZinqSubtractSize(mac::Size a, mac::Size b) {
    return {a.width - b.width, a.height - b.height};
}

constexpr void ZinqSwapInts(int& a, int& b) {
    std::swap(a, b);
}
