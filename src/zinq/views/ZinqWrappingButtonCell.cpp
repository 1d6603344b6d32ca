/*
 * Draws a button cell's title and image into the current graphics context; with no current context
 * it skips the drawing but still answers the rect.
 */
#include "zinq/views/ZinqWrappingButtonCell.h"

#include "mac/appkit/GraphicsContext.h"

mac::Rect ZinqWrappingButtonCell::drawTitle(const mac::AttributedString& title, mac::Rect frame, mac::View&) {
    if (mac::GraphicsContext* context = mac::GraphicsContext::currentContext())
        context->drawAttributedString(title, frame);
    return frame;
}

mac::Rect ZinqWrappingButtonCell::imageRectAtTop(mac::Rect frame, const mac::View& controlView) {
    if (controlView.isFlipped()) {
        frame.origin.y = 0;
    } else {
        // Unflipped, y grows upwards, so the frame's top edge has to meet the bounds' top: bounds
        // from 0 with height 100 and a frame 30 high give y 70.
        const mac::Rect bounds = controlView.bounds();
        frame.origin.y = bounds.origin.y + bounds.size.height - frame.size.height;
    }
    return frame;
}

mac::Rect ZinqWrappingButtonCell::drawImage(const mac::Image& image, mac::Rect frame, mac::View& controlView) {
    const mac::Rect rect = imageRectAtTop(frame, controlView);
    if (mac::GraphicsContext* context = mac::GraphicsContext::currentContext())
        context->drawImage(image, rect, 1.0f);
    controlView.setNeedsDisplay(true);
    return rect;
}
