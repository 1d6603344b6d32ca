#pragma once
// Scroll and clip views (NSScrollView and NSClipView stand-ins), drawn by the toolkit. A clip view shows part
// of its one document view: scrolling moves the document view under it (its frame origin is the negative of
// the scroll point), and View::display clips the drawing to the clip view. A scroll view holds a clip view
// and, when asked, room for a vertical scroller on its right (on its left in a right-to-left scroll view, as
// the platform places it where text reads from the right), drawn as a track with a knob.
//
// The user scrolls with the wheel (lines times the line scroll, or a trackpad's points) anywhere over the scroll
// view, by dragging the knob (the document moves as far as the knob would, in proportion) or by clicking the
// track above or below the knob (a page: the visible height less a line). A wheel event that would not move the
// document (it is at its end, or fits) goes on to the views around it.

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
    // Tells the window's peer when the point moved (native widgets in the document move with it).
    void scrollToPoint(Point point);
    // The part of the document that shows, in the document's coordinates.
    Rect documentVisibleRect() const;

private:
    std::weak_ptr<View> document_;
};

// The border drawn inside a scroll view's frame, around its clip view and scroller (NSBorderType).
enum class BorderType { NoBorder, LineBorder, BezelBorder, GrooveBorder };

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
    // Right to left: the scroller stands at the left edge and the clip view to its right.
    bool isRightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool rightToLeft);
    // None at first; a line or a bezel takes one point on each side, a groove two.
    BorderType borderType() const { return borderType_; }
    void setBorderType(BorderType type);
    float borderWidth() const;
    // The clip view's size: the frame less the border and the scroller's width.
    Size contentSize() const;
    // Lays the clip view out again after the frame or the scroller changed.
    void tile();

    void scrollToTop();
    // Moves the document by `lines` lines of `lineHeight` points (positive: down the document).
    void scrollLines(float lines, float lineHeight = 10.0f);
    // The points one line of the wheel (and the overlap of a page) scrolls; 10 at first.
    float lineScroll() const { return lineScroll_; }
    void setLineScroll(float points) { lineScroll_ = points; }
    // A page: the visible height less a line (the whole height when it is no taller than a line).
    float pageScroll() const;

    // The vertical scroller's track and knob in the scroll view's coordinates; the knob is empty without a
    // scroller or a document taller than the clip view.
    Rect verticalScrollerRect() const;
    Rect knobRect() const;

    bool scrollWheel(const Event& event) override;
    // In the scroller: a mouse-down on the knob starts a drag, one in the track above or below it scrolls a page.
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;

    void drawRect(Rect dirtyRect) override;

private:
    // Moves the document to the vertical scroll point the knob drag asks for at a point of the scroll view.
    void dragKnobTo(Point point);

    std::shared_ptr<ClipView> clip_;
    bool verticalScroller_ = false;
    bool rightToLeft_ = false;
    BorderType borderType_ = BorderType::NoBorder;
    float lineScroll_ = 10.0f;
    bool draggingKnob_ = false;
    float dragStartY_ = 0.0f;      // where the knob was grabbed, in the scroll view's coordinates
    float dragStartScroll_ = 0.0f; // the vertical scroll point then
};

} // namespace mac
