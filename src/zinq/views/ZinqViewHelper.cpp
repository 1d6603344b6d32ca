/*
 * Paints a view's background, border and focus ring and sets its cursor, working through a plain
 * pointer to that view. The constructor registers the helper as the view's ring painter and as an
 * observer of its frame, which drops the cached border path. Drawing builds that path again when
 * needed. The view must call viewWillBeDestroyed before it goes; after that the drawing and cursor
 * methods return without doing anything.
 */
#include "zinq/views/ZinqViewHelper.h"

#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"

#include <algorithm>
#include <atomic>

namespace {

// Read at each draw; changing it does not ask any view to redraw.
std::atomic<bool> drawPanels{false};

} // namespace

bool ZinqDrawPanels() {
    return drawPanels;
}

void setZinqDrawPanels(bool draw) {
    drawPanels = draw;
}

std::shared_ptr<ZinqViewHelper> ZinqViewHelper::helperForView(mac::View& view) {
    return std::make_shared<ZinqViewHelper>(view);
}

ZinqViewHelper::ZinqViewHelper(mac::View& view) : view_(&view), focusInterceptView_(&view) {
    view.setPostsFrameChangedNotifications(true);
    view.setFocusRingPainter(this);
    frameObserver_ = mac::NotificationCenter::defaultCenter().addObserverOfSender(
        mac::kViewFrameDidChangeNotification, static_cast<const mac::View*>(&view),
        [this](const mac::Notification& notification) {
            const auto* const* changed = std::any_cast<const mac::View*>(&notification.object);
            if (changed && *changed == view_)
                resetBorderPath();
        });
}

ZinqViewHelper::~ZinqViewHelper() {
    mac::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
    // Another painter may have been set since, so the view's painter is cleared only if it is
    // still this helper.
    if (view_ && view_->focusRingPainter() == this)
        view_->setFocusRingPainter(nullptr);
}

void ZinqViewHelper::viewWillBeDestroyed() {
    mac::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
    // Zeroed so that the destructor does not hand in the removed token a second time.
    frameObserver_ = 0;
    if (focusInterceptView_ == view_)
        focusInterceptView_ = nullptr;
    if (view_ && view_->focusRingPainter() == this)
        view_->setFocusRingPainter(nullptr);
    view_ = nullptr;
    borderPath_.reset();
}

void ZinqViewHelper::setInterceptFocusOfView(mac::View* view) {
    // Null means no view's focus shows a ring here. For another view, the host is found through
    // the shared pointer that owns this helper's view, so that view must already be held by one.
    focusInterceptView_ = view;
    if (view && view_ && view != view_)
        view->setFocusRingHost(view_->weak_from_this().lock());
}

void ZinqViewHelper::setRoundedCorners(bool rounded) {
    if (rounded == roundedCorners_)
        return;
    roundedCorners_ = rounded;
    resetBorderPath();
}

const mac::BezierPath* ZinqViewHelper::borderPath() {
    // The pointer returned leads into the cache and is good only until the next resetBorderPath;
    // callers use it at once and do not keep it.
    if (borderPath_)
        return &*borderPath_;
    if (!view_ || view_->bounds().isEmpty())
        return nullptr;
    const mac::Rect r = view_->bounds().insetBy(kBorderInset, kBorderInset);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    if (!roundedCorners_) {
        borderPath_ = mac::BezierPath::bezierPathWithRect(r);
        return &*borderPath_;
    }
    // Half the shorter side caps the radius so that two corners never overlap: bounds of 100 by 40
    // inset to 97 by 37 and get 5, while 10 by 8 inset to 7 by 5 and get 2.5.
    const float radius = std::min(std::min(w, h) * 0.5f, kMaxCornerRadius);
    // Counter-clockwise from the middle of the top edge, each corner rounded towards the next one.
    mac::BezierPath path;
    // Starting mid-edge gives the first arc a straight run into its corner; closePath joins the
    // last arc back along the top.
    path.moveToPoint({x + 0.5f * w, y + h});
    path.appendArcFromPoint({x, y + h}, {x, y}, radius);
    path.appendArcFromPoint({x, y}, {x + w, y}, radius);
    path.appendArcFromPoint({x + w, y}, {x + w, y + h}, radius);
    path.appendArcFromPoint({x + w, y + h}, {x, y + h}, radius);
    path.closePath();
    borderPath_ = std::move(path);
    return &*borderPath_;
}

void ZinqViewHelper::drawRect(mac::Rect) {
    mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
    if (!context || !view_)
        return;
    // The fill comes before the stroke, so the border stays visible over the background. Both use
    // the whole path, whatever part is dirty.
    if (backgroundColor_) {
        if (const mac::BezierPath* path = borderPath()) {
            context->setFillColor(*backgroundColor_);
            context->fillPath(*path);
        }
    }
    if (borderColor_) {
        if (const mac::BezierPath* path = borderPath()) {
            context->setStrokeColor(*borderColor_);
            context->strokePath(*path);
        }
    }
    if (ZinqDrawPanels()) {
        context->setColor(mac::Color::colorWithCalibratedRed(1, 0, 0));
        context->frameRect(view_->bounds());
    }
}

void ZinqViewHelper::drawFocusRing(const mac::View& responder, mac::GraphicsContext& context) {
    // Matched by address: when another view's focus is intercepted, this view's own focus draws no
    // ring.
    if (!view_ || !focusInterceptView_ || &responder != focusInterceptView_)
        return;
    // The ring goes round this view's own rect (its bounds: the drawing is in the view's coordinates).
    context.saveGraphicsState();
    context.drawFocusRing(mac::BezierPath::bezierPathWithRect(view_->bounds()));
    context.restoreGraphicsState();
}

bool ZinqViewHelper::isOpaque() const {
    if (roundedCorners_)
        return false;
    // No background colour also answers false, since whatever lies behind then shows through.
    return backgroundColor_ && backgroundColor_->alphaComponent() == 1.0;
}

void ZinqViewHelper::resetCursorRects() {
    if (!mouseOverCursor_ || !view_)
        return;
    view_->addCursorRect(view_->visibleRect(), *mouseOverCursor_);
}
