#pragma once
// The cell that draws a toolkit button's face parts: the title wrapped over as many lines as the frame's width
// needs (never cut at the first line), and the image at the top edge of the control whatever the control view's
// flipping, so the title is free to wrap below or beside it.

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/Image.h"
#include "mac/appkit/View.h"

class ZinqWrappingButtonCell {
public:
    // Draws the title into the whole frame, so it wraps at the frame's width; answers the frame.
    mac::Rect drawTitle(const mac::AttributedString& title, mac::Rect frame, mac::View& controlView);
    // Draws the whole image into the frame the button computed for it, moved to the top of the control view,
    // and marks the control view for display; answers the rect drawn into.
    mac::Rect drawImage(const mac::Image& image, mac::Rect frame, mac::View& controlView);
    // That rect: y is 0 in a flipped control view, else the top of its bounds less the frame's height.
    static mac::Rect imageRectAtTop(mac::Rect frame, const mac::View& controlView);
};
