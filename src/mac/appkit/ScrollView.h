#pragma once
// Scroll and clip views (NSScrollView and NSClipView stand-ins), drawn by the toolkit. A clip view shows part
// of its one document view: scrolling moves the document view under it (its frame origin is the negative of
// the scroll point), and View::display clips the drawing to the clip view. A scroll view holds a clip view
// and, when asked, room for a vertical scroller on its right, drawn as a track with a knob.

#include <memory>

#include "mac/appkit/View.h"

namespace mac {

class ClipView : public View {
public:
    explicit ClipView(Rect frame = kZeroRect) : View(frame) {}

    std::shared_ptr<View> documentView() const { return document_.lock(); }
    // The document view becomes the only subview, scrolled to its origin.
    void setDocumentView(const std::shared_ptr<View>& view);

    // The document's point shown at the clip view's origin (lower left), kept within the document: no further
    // than its far edges allow, never below its origin.
    Point scrollPoint() const;
    void scrollToPoint(Point point);
    // The part of the document that shows, in the document's coordinates.
    Rect documentVisibleRect() const;

private:
    std::weak_ptr<View> document_;
};

class ScrollView : public View {
public:
    static constexpr float kScrollerWidth = 15.0f;

    explicit ScrollView(Rect frame = kZeroRect);

    std::shared_ptr<ClipView> contentView() const { return clip_; }
    std::shared_ptr<View> documentView() const { return clip_->documentView(); }
    // Shows the document's top (the platform's documents grow downwards from their top edge).
    void setDocumentView(const std::shared_ptr<View>& view);

    bool hasVerticalScroller() const { return verticalScroller_; }
    void setHasVerticalScroller(bool has);
    // The clip view's size: the frame less the scroller's width.
    Size contentSize() const;
    // Lays the clip view out again after the frame or the scroller changed.
    void tile();

    void scrollToTop();
    // Moves the document by `lines` lines of `lineHeight` points (positive: down the document).
    void scrollLines(float lines, float lineHeight = 10.0f);

    void drawRect(Rect dirtyRect) override;

private:
    std::shared_ptr<ClipView> clip_;
    bool verticalScroller_ = false;
};

} // namespace mac
