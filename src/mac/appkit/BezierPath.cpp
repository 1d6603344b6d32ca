/*
 * Records path commands as a flat element list while tracking two points: where the next segment
 * begins and where the current subpath started. The append methods leave the current point at the
 * end of what they added, because appendArcFromPoint derives its tangents from it. moveToPoint
 * also sets the point that closePath returns to. A rounded corner is stored as a plain line
 * followed by a centre arc, so no separate element kind exists for it.
 */
#include "mac/appkit/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mac {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

} // namespace

BezierPath BezierPath::bezierPathWithRect(Rect rect) {
    BezierPath path;
    path.moveToPoint(rect.origin);
    path.lineToPoint({rect.maxX(), rect.minY()});
    path.lineToPoint({rect.maxX(), rect.maxY()});
    path.lineToPoint({rect.minX(), rect.maxY()});
    path.closePath();
    return path;
}

void BezierPath::moveToPoint(Point point) {
    elements_.push_back({Element::Kind::MoveTo, point});
    current_ = point;
    subpathStart_ = point;
}

void BezierPath::lineToPoint(Point point) {
    elements_.push_back({Element::Kind::LineTo, point});
    current_ = point;
}

// From (0,0) with corner (10,0), toward (10,10) and radius 2, the edges meet at 90 degrees, so the
// tangent points lie 2 from the corner at (8,0) and (10,2). The centre is (8,2), and the arc runs
// counter-clockwise from -90 to 0 degrees.
void BezierPath::appendArcFromPoint(Point corner, Point toward, float radius) {
    // Unit vectors from the corner back to the current point and on to the next point.
    const double ax = current_.x - corner.x, ay = current_.y - corner.y;
    const double bx = toward.x - corner.x, by = toward.y - corner.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (radius <= 0 || la == 0 || lb == 0) {
        lineToPoint(corner);
        return;
    }
    const double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double cosTheta = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
    const double theta = std::acos(cosTheta); // the angle between the two edges
    // At angle 0 the tangent length would divide by zero; at pi the two unit vectors cancel and
    // leave no bisector to normalise.
    if (theta < 1e-9 || std::abs(theta - std::numbers::pi) < 1e-9) {
        lineToPoint(corner);
        return;
    }
    const double tangent = radius / std::tan(theta / 2);
    const Point start{static_cast<float>(corner.x + ux * tangent), static_cast<float>(corner.y + uy * tangent)};
    const Point end{static_cast<float>(corner.x + vx * tangent), static_cast<float>(corner.y + vy * tangent)};
    // The centre lies on the bisector, radius / sin(theta / 2) from the corner.
    const double bisX = ux + vx, bisY = uy + vy;
    const double bisLength = std::hypot(bisX, bisY);
    const double distance = radius / std::sin(theta / 2);
    const Point centre{static_cast<float>(corner.x + bisX / bisLength * distance),
                       static_cast<float>(corner.y + bisY / bisLength * distance)};
    lineToPoint(start);
    // Turning left (counter-clockwise) when the cross product of the incoming and outgoing directions is positive.
    const double cross = (-ux) * vy - (-uy) * vx;
    appendArcWithCenter(centre, radius, std::atan2(start.y - centre.y, start.x - centre.x) * kDegreesPerRadian,
                        std::atan2(end.y - centre.y, end.x - centre.x) * kDegreesPerRadian, cross < 0);
    current_ = end; // exact, where the angles would round
}

void BezierPath::appendArcWithCenter(Point centre, float radius, double startAngle, double endAngle, bool clockwise) {
    Element arc{Element::Kind::Arc, centre, radius};
    arc.startAngle = startAngle;
    arc.endAngle = endAngle;
    arc.clockwise = clockwise;
    elements_.push_back(arc);
    const double end = endAngle / kDegreesPerRadian;
    // The stored angles are in degrees, but cos and sin take radians, hence the converted end
    // angle.
    current_ = {static_cast<float>(centre.x + radius * std::cos(end)),
                static_cast<float>(centre.y + radius * std::sin(end))};
}

void BezierPath::closePath() {
    elements_.push_back({Element::Kind::Close, subpathStart_});
    current_ = subpathStart_;
}

Rect BezierPath::bounds() const {
    if (elements_.empty())
        return kZeroRect;
    float x0 = elements_.front().point.x, x1 = x0, y0 = elements_.front().point.y, y1 = y0;
    const auto include = [&](Point p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const Element& element : elements_) {
        if (element.kind != Element::Kind::Arc) {
            include(element.point);
            continue;
        }
        const double end = element.endAngle / kDegreesPerRadian;
        include({static_cast<float>(element.point.x + element.radius * std::cos(end)),
                 static_cast<float>(element.point.y + element.radius * std::sin(end))});
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

} // namespace mac
