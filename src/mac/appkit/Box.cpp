/*
 * Draws a line border and, when there is a title, text inside the top strip. Setting the title
 * marks the view for redrawing, and drawing does nothing without a current graphics context.
 */
#include "mac/appkit/Box.h"

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Font.h"
#include "mac/appkit/GraphicsContext.h"

namespace mac {

void Box::setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsDisplay(true);
}

void Box::drawRect(Rect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    context->setFillColor(Color::textColor());
    context->frameRect(bounds());
    if (title_.empty())
        return;
    TextAttributes attributes;
    attributes.font = Font::systemFontOfSize(10);
    attributes.foregroundColor = Color::textColor();
    const Rect b = bounds();
    // The bounds are unflipped, so the strip hangs from maxY: in bounds 100 by 50 the title rect
    // starts at (3, 36) and is 94 wide.
    context->drawAttributedString(AttributedString(title_, attributes),
                                  Rect{{b.minX() + 3, b.maxY() - kTitleHeight}, {b.size.width - 6, kTitleHeight}});
}

} // namespace mac
