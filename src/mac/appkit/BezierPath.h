#pragma once
// Paths of lines and circular arcs (NSBezierPath stand-in), kept as elements a drawing backend replays. Arcs are
// stored as centre, radius and angles, so a backend draws them with its own arc primitive.

#include <vector>

#include "mac/appkit/Geometry.h"

namespace mac {

class BezierPath {
public:
    struct Element {
        enum class Kind { MoveTo, LineTo, Arc, Close };
        Kind kind = Kind::MoveTo;
        Point point;           // MoveTo, LineTo: the end point; Arc: the centre
        float radius = 0;      // Arc
        double startAngle = 0; // Arc, in degrees, counter-clockwise from the x axis
        double endAngle = 0;
        bool clockwise = false;
        bool operator==(const Element&) const = default;
    };

    static BezierPath bezierPathWithRect(Rect rect);

    void moveToPoint(Point point);
    void lineToPoint(Point point);
    // appendBezierPathWithArcFromPoint:toPoint:radius: — a line from the current point towards `corner`, then an
    // arc of `radius` tangent to the lines current-point -> corner and corner -> `toward`. A degenerate corner
    // (the three points on one line, or a zero radius) adds a line to the corner.
    void appendArcFromPoint(Point corner, Point toward, float radius);
    // appendBezierPathWithArcWithCenter:radius:startAngle:endAngle:clockwise: (angles in degrees); the path
    // goes on from the arc's end.
    void appendArcWithCenter(Point centre, float radius, double startAngle, double endAngle, bool clockwise);
    void closePath();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    Point currentPoint() const { return current_; }
    // The smallest rect holding every point and arc end of the path (the arcs' own bulge is not counted).
    Rect bounds() const;
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float width) { lineWidth_ = width; }

    bool operator==(const BezierPath&) const = default;

private:
    std::vector<Element> elements_;
    Point current_;
    Point subpathStart_;
    float lineWidth_ = 1.0f;
};

} // namespace mac
