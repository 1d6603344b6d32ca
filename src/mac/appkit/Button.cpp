/*
 * Turns mouse presses, the space key and key equivalents into one click path that updates the
 * state and then sends the action. Mouse handling depends on the tracking flag set by mouseDown;
 * drags and releases without it are ignored. State rules and the drawing of switches are delegated
 * to a temporary ButtonCell, while the other kinds are painted here.
 */
#include "mac/appkit/Button.h"

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/BezierPath.h"
#include "mac/appkit/GraphicsContext.h"

namespace mac {

namespace {

// The modifier flags a key equivalent can ask for.
constexpr unsigned kEquivalentModifiers = kShiftKeyMask | kCommandKeyMask;

} // namespace

void Button::setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsDisplay(true);
}

void Button::setBordered(bool bordered) {
    bordered_ = bordered;
    setNeedsDisplay(true);
}

void Button::setState(int state) {
    // Any value other than kOffState counts as on, so state_ holds one of two values.
    state_ = state == kOffState ? kOffState : kOnState;
    setNeedsDisplay(true);
}

// Borrowing a cell keeps the rules for each button kind in one place. The state is stored before
// the action goes out, so a target that reads state() sees the new value.
void Button::click() {
    ButtonCell cell;
    cell.setButtonType(type_);
    cell.setState(state_);
    cell.performClickState();
    setState(cell.state());
    sendAction();
}

void Button::performClick() {
    if (!isEnabled())
        return;
    click();
}

// Of the modifiers, only Shift and Command are compared, and they must match exactly: a "\r"
// button with an empty mask ignores Shift-Return but not a press with other modifiers held. A
// button that is disabled or hidden passes the event to View.
bool Button::performKeyEquivalent(const Event& event) {
    if (keyEquivalent_.empty() || event.charactersIgnoringModifiers != keyEquivalent_ ||
        (event.modifierFlags & kEquivalentModifiers) != keyModifiers_ || !isEnabled() || isHiddenOrHasHiddenAncestor())
        return View::performKeyEquivalent(event);
    performClick();
    return true;
}

bool Button::containsWindowPoint(Point point) const {
    const Point inside = convertPointFromWindow(point);
    const Rect b = bounds();
    // The upper edges are excluded, so two buttons that touch do not both claim the shared edge.
    return inside.x >= b.minX() && inside.x < b.maxX() && inside.y >= b.minY() && inside.y < b.maxY();
}

void Button::mouseDown(const Event& event) {
    if (!isEnabled())
        return;
    tracking_ = true;
    highlighted_ = containsWindowPoint(event.location);
    setNeedsDisplay(true);
}

void Button::mouseDragged(const Event& event) {
    if (!tracking_)
        return;
    highlighted_ = containsWindowPoint(event.location);
    setNeedsDisplay(true);
}

void Button::mouseUp(const Event& event) {
    if (!tracking_)
        return;
    // Tracking and highlight are cleared before the click, so the action finds the button already
    // released.
    tracking_ = false;
    highlighted_ = false;
    setNeedsDisplay(true);
    if (containsWindowPoint(event.location))
        click();
}

void Button::keyDown(const Event& event) {
    if (event.characters == " ")
        performClick();
}

Size Button::cellSize() const {
    // An empty title is measured as a space to obtain a line height, but its width counts as 0,
    // leaving a button 24 wide from padding alone.
    const Size text =
        AttributedString(title_.empty() ? std::string(" ") : title_, textAttributes(TextAlignment::Center)).size();
    return Size{(title_.empty() ? 0.0f : text.width) + 2 * kHorizontalPadding, text.height + 2 * kVerticalPadding};
}

void Button::drawRect(Rect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    if (type_ == ButtonType::Switch) {
        ButtonCell cell;
        cell.setButtonType(type_);
        cell.setState(state_);
        cell.setEnabled(isEnabled());
        cell.setHighlighted(highlighted_);
        cell.setAttributedTitle(AttributedString(title_, textAttributes(TextAlignment::Natural)));
        cell.drawWithFrame(bounds());
        return;
    }
    if (!bordered_) {
        if (!title_.empty())
            context->drawAttributedString(AttributedString(title_, textAttributes(TextAlignment::Center)), bounds());
        return;
    }
    // The half-point inset keeps a one-point stroke, centred on the path, within the bounds.
    const BezierPath outline = BezierPath::bezierPathWithRect(bounds().insetBy(0.5f, 0.5f));
    // Only these two kinds look pressed while on. A Toggle button also keeps a state, but its box
    // does not show it.
    const bool pressed =
        highlighted_ || (state_ == kOnState && (type_ == ButtonType::PushOnPushOff || type_ == ButtonType::OnOff));
    context->setFillColor(pressed ? Color::selectedControlColor() : Color::whiteColor());
    context->fillPath(outline);
    context->setStrokeColor(Color::shadowColor());
    context->strokePath(outline);
    // Half the horizontal padding is used here, so a title in a button of exactly cellSize() has
    // 12 points to spare.
    context->drawAttributedString(AttributedString(title_, textAttributes(TextAlignment::Center)),
                                  bounds().insetBy(kHorizontalPadding / 2, kVerticalPadding));
}

} // namespace mac
