#pragma once
// The view of text and rich text: lays its attributed text out in its bounds (mac::TextLayout), keeps it between
// a minimum and a maximum number of lines, aligns it, and turns the pointer over link ranges into character
// indexes for its event target (the rich text). The view counts from its top edge, as a flipped view does: the
// layout's coordinates are flipped, and the view turns them into its own unflipped ones.
//
// The measured size (textSizeForWidth) is always that of the whole text; the line limits only change what is
// drawn. Tracking rects cover the link ranges where the text is drawn (its alignment offset included), and they
// follow the text and the frame: they are built again whenever either changes.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mac/NotificationCenter.h"
#include "mac/appkit/TextLayout.h"
#include "mac/appkit/View.h"
#include "zinq/host/ZinqView.h"

// What a text view tells its event target about the pointer over its text.
class JovTextViewEventTarget {
public:
    virtual ~JovTextViewEventTarget() = default;
    virtual void mouseEnteredWithCharacterIndex(const mac::Event& event, std::size_t index) = 0;
    virtual void mouseExitedText(const mac::Event& event) = 0;
    virtual void mouseUpWithCharacterIndex(const mac::Event& event, std::size_t index) = 0;
};

class JovTextView : public mac::View, public ZinqView {
public:
    // A character range with the cursor shown over it.
    using TrackRange = std::pair<mac::TextRange, mac::Cursor>;

    explicit JovTextView(mac::Rect frame = mac::kZeroRect);
    ~JovTextView() override;

    // Held weakly: the target owns the view's tree, not the other way round.
    void setEventTarget(std::weak_ptr<JovTextViewEventTarget> target) { eventTarget_ = std::move(target); }
    // 0 top (left), 1 centre, 2 bottom (right).
    void setVerticalAlignment(int alignment) { verticalAlignment_ = alignment; }
    void setHorizontalAlignment(int alignment) { horizontalAlignment_ = alignment; }
    // Kept for the element; drawing follows the text's own paragraph style.
    void setLayoutDirection(int direction) { layoutDirection_ = direction; }
    int layoutDirection() const { return layoutDirection_; }
    // None or 0: no limit.
    void setMinLines(std::optional<long long> lines) { minLines_ = lines; }
    void setMaxLines(std::optional<long long> lines) { maxLines_ = lines; }
    void setAttributedString(mac::AttributedString text);
    const mac::AttributedString& attributedString() const { return layout_.attributedString(); }

    // The size of the whole text laid out at the width (the line limits do not apply).
    mac::Size textSizeForWidth(float width);
    // The line fragments of a layout.
    static unsigned calculateNumberOfLinesForWordWrap(const mac::TextLayout& layout);

    // Where the text goes in the bounds: the layout set up for drawing (container, line limit) and the top-left
    // corner of its container in the view, counted from the view's top edge.
    struct Placement {
        mac::Point topLeft;
        float height = 0;
        std::size_t lines = 0;
    };
    Placement placeText();
    const mac::TextLayout& layout() const { return layout_; }

    void drawRect(mac::Rect rect) override;
    void drawTextInRect(mac::Rect rect);

    // Installs tracking rects over the ranges (one per line a range touches) and records their cursors for the next
    // cursor reset; the ranges are kept and placed again when the text or the frame changes.
    void setTrackRanges(std::vector<TrackRange> ranges);
    void resetCursorRects() override;
    void mouseEntered(const mac::Event& event) override;
    void mouseExited(const mac::Event& event) override;
    void mouseDown(const mac::Event&) override {}
    void mouseUp(const mac::Event& event) override;
    // The character under a point of the window's content.
    std::size_t characterIndexAtWindowPoint(mac::Point point);

    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    void installTrackingRects();
    // A rect of the flipped layout, placed where the text is drawn, in the view's own coordinates.
    mac::Rect viewRectForLayoutRect(mac::Rect rect, const Placement& placement) const;

    std::shared_ptr<ZinqViewHelper> helper_;
    mac::TextLayout layout_;
    int verticalAlignment_ = 0;
    int horizontalAlignment_ = 0;
    int layoutDirection_ = 0;
    std::optional<long long> maxLines_;
    std::optional<long long> minLines_;
    std::vector<TrackRange> trackRanges_;
    std::vector<int> trackingTags_;
    std::vector<mac::CursorRect> cursorRects_;
    std::weak_ptr<JovTextViewEventTarget> eventTarget_;
    mac::ObserverToken frameObserver_ = 0;
};
