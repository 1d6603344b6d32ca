#pragma once
// The companion of every toolkit view: paints the view's background and border (square or with rounded
// corners), the keyboard focus ring while the view (or the view it stands for) has the focus, and the red
// outline of every panel while panel drawing is on; installs the mouse-over cursor; tells whether the view is
// opaque. The view owns its helper and draws it before its own content; the focus ring comes once the whole
// window is drawn (the helper is its view's FocusRingPainter), round the view's frame, so that neither the view's
// own subviews (a scroll view's text, a link's words) nor its neighbours cover it.
//
// The helper knows its view by a plain pointer: the view creates the helper and outlives it in use, and tells
// it when it goes (viewWillBeDestroyed). It watches the view's frame-change notifications, since the border path
// it caches depends on the view's size.

#include <memory>
#include <optional>

#include "mac/NotificationCenter.h"
#include "mac/appkit/BezierPath.h"
#include "mac/appkit/Color.h"
#include "mac/appkit/Cursor.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/View.h"

// While true, every helper also frames its view's bounds in red, so that the layout of every element shows.
bool ZinqDrawPanels();
void setZinqDrawPanels(bool draw);

class ZinqViewHelper : public mac::FocusRingPainter {
public:
    // The border path stays this far inside the bounds; corners are rounded with at most this radius.
    static constexpr float kBorderInset = 1.5f;
    static constexpr float kMaxCornerRadius = 5.0f;

    // Sets the view to post its frame changes and starts watching them.
    static std::shared_ptr<ZinqViewHelper> helperForView(mac::View& view);
    explicit ZinqViewHelper(mac::View& view);
    ~ZinqViewHelper() override;
    ZinqViewHelper(const ZinqViewHelper&) = delete;
    ZinqViewHelper& operator=(const ZinqViewHelper&) = delete;

    // The view whose being first responder makes this view show the focus ring; the view itself at first. Another
    // view learns that this one shows its focus, so the window draws this one again when that focus comes or goes.
    void setInterceptFocusOfView(mac::View* view);
    mac::View* focusInterceptView() const { return focusInterceptView_; }

    // The cursor shown while the mouse is over the view; without one, the current cursor is answered.
    void setMouseOverCursor(std::optional<mac::Cursor> cursor) { mouseOverCursor_ = cursor; }
    mac::Cursor mouseOverCursor() const { return mouseOverCursor_.value_or(mac::Cursor::currentCursor()); }
    bool hasMouseOverCursor() const { return mouseOverCursor_.has_value(); }

    // None removes the fill or the border.
    void setBackgroundColor(std::optional<mac::Color> color) { backgroundColor_ = color; }
    const std::optional<mac::Color>& backgroundColor() const { return backgroundColor_; }
    void setBorderColor(std::optional<mac::Color> color) { borderColor_ = color; }
    const std::optional<mac::Color>& borderColor() const { return borderColor_; }
    // A changed value drops the cached path; an equal one does nothing.
    void setRoundedCorners(bool rounded);
    bool roundedCorners() const { return roundedCorners_; }

    void resetBorderPath() { borderPath_.reset(); }
    bool hasCachedBorderPath() const { return borderPath_.has_value(); }
    // The bounds inset by kBorderInset, square or rounded; built on first use and kept until the view's frame
    // or the corner rounding changes. None while the view's bounds are empty.
    const mac::BezierPath* borderPath();

    // Background, border and the panel outline into the current graphics context.
    void drawRect(mac::Rect dirtyRect);
    // The ring round the view's bounds when the responder is the view whose focus this view shows.
    void drawFocusRing(const mac::View& responder, mac::GraphicsContext& context) override;
    // Rounded corners are never opaque; otherwise only a background colour with full alpha is.
    bool isOpaque() const;
    // The mouse-over cursor over the view's visible rect, when there is one.
    void resetCursorRects();

    // The view is going away; the helper stops using it.
    void viewWillBeDestroyed();

private:
    mac::View* view_;
    mac::View* focusInterceptView_;
    std::optional<mac::Cursor> mouseOverCursor_;
    std::optional<mac::Color> backgroundColor_;
    std::optional<mac::Color> borderColor_;
    bool roundedCorners_ = false;
    std::optional<mac::BezierPath> borderPath_;
    mac::ObserverToken frameObserver_ = 0;
};
