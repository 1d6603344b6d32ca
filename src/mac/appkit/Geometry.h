#pragma once
// Points, sizes and rects as the views use them (NSPoint, NSSize, NSRect stand-ins): floats, as on the 32-bit
// platform, in unflipped coordinates (x grows to the right, y upwards; a rect's origin is its lower-left corner).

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
    constexpr bool operator==(const Rect&) const = default;
};

inline constexpr Rect kZeroRect{};

} // namespace mac
