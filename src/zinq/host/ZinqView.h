#pragma once
// What the toolkit asks of every view class an element creates (mixed into a mac::View subclass): drawing,
// cursor rects, and the helper that draws background and border.

#include <memory>

#include "mac/appkit/Geometry.h"

class ZinqViewHelper;

class ZinqView {
public:
    virtual ~ZinqView() = default;

    virtual void drawRect(mac::Rect rect) = 0;
    virtual void resetCursorRects() = 0;
    // The border view's helper takes the element's border and background colours and corner rounding; a border
    // view without one is reported ("%@ is returning a nil viewHelper").
    virtual std::shared_ptr<ZinqViewHelper> viewHelper() = 0;
};
