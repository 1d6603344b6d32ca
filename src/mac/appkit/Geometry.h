#pragma once
// Points, sizes and rects as the views use them (NSPoint, NSSize, NSRect stand-ins): floats, as on the 32-bit
// platform, in unflipped coordinates (x grows to the right, y upwards; a rect's origin is its lower-left corner).
// AffineTransform is the platform's 2-D transform (NSAffineTransform).

#include <algorithm>

namespace mac {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    static constexpr Rect make(float x, float y, float width, float height) { return {{x, y}, {width, height}}; }

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr bool isEmpty() const { return size.width <= 0.0f || size.height <= 0.0f; }
    // The rect moved by (dx, dy).
    constexpr Rect offsetBy(float dx, float dy) const { return {{origin.x + dx, origin.y + dy}, size}; }
    // The rect shrunk by dx on the left and right and by dy at the top and bottom (NSInsetRect).
    constexpr Rect insetBy(float dx, float dy) const {
        return {{origin.x + dx, origin.y + dy}, {size.width - 2 * dx, size.height - 2 * dy}};
    }
    // The common part of two rects; the zero rect when they do not overlap (NSIntersectionRect).
    constexpr Rect intersection(const Rect& other) const {
        const float x0 = std::max(minX(), other.minX());
        const float y0 = std::max(minY(), other.minY());
        const float x1 = std::min(maxX(), other.maxX());
        const float y1 = std::min(maxY(), other.maxY());
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {{x0, y0}, {x1 - x0, y1 - y0}};
    }
    // Whether the other rect lies wholly inside this one, edges included; an empty one lies in none (NSContainsRect).
    constexpr bool contains(const Rect& other) const {
        return !other.isEmpty() && other.minX() >= minX() && other.minY() >= minY() && other.maxX() <= maxX() &&
               other.maxY() <= maxY();
    }
    // The smallest rect holding both; an empty rect adds nothing (NSUnionRect).
    constexpr Rect unionWith(const Rect& other) const {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return other;
        const float x0 = std::min(minX(), other.minX());
        const float y0 = std::min(minY(), other.minY());
        return {{x0, y0}, {std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0}};
    }
    constexpr bool operator==(const Rect&) const = default;
};

inline constexpr Rect kZeroRect{};

// [m11 m12; m21 m22] then (tx, ty): a point (x, y) becomes (m11 x + m21 y + tx, m12 x + m22 y + ty).
struct AffineTransform {
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, tx = 0.0, ty = 0.0;

    // translateXBy:yBy: and scaleXBy:yBy: as NSAffineTransform applies them: the new step acts first on the
    // points the transform maps.
    constexpr AffineTransform& translate(double dx, double dy) {
        tx += m11 * dx + m21 * dy;
        ty += m12 * dx + m22 * dy;
        return *this;
    }
    constexpr AffineTransform& scale(double sx, double sy) {
        m11 *= sx;
        m12 *= sx;
        m21 *= sy;
        m22 *= sy;
        return *this;
    }
    constexpr Point transformPoint(Point point) const {
        return {static_cast<float>(m11 * point.x + m21 * point.y + tx),
                static_cast<float>(m12 * point.x + m22 * point.y + ty)};
    }
    constexpr bool operator==(const AffineTransform&) const = default;
};

} // namespace mac
