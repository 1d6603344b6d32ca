#pragma once
// A read-only view of attributed text (an NSTextView that is not editable but stays selectable), drawn by the
// toolkit: the text wraps at the view's width inside a small inset. A click gives it the keyboard focus; its keys
// then scroll the scroll view it is the document of, as the platform's text view does: the arrows a line, Page
// Up and Page Down (and the space bar, with Shift upwards) a page, Home and End to the top and the bottom.

#include <string>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Color.h"
#include "mac/appkit/View.h"

namespace mac {

class ScrollView;

class AttributedTextView : public View {
public:
    // Space between the frame and the text on every side (the text container's inset).
    static constexpr float kInset = 2.0f;

    explicit AttributedTextView(Rect frame = kZeroRect) : View(frame) {}

    const AttributedString& attributedString() const { return text_; }
    // [[textView textStorage] setAttributedString:]: the view shows the new text.
    void setAttributedString(AttributedString text);
    std::string string() const { return text_.string(); }

    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color color) { background_ = color; }

    // The height the wrapped text needs at the current width, with the insets; sizeToFit keeps the width and
    // takes that height.
    float heightForText() const;
    void sizeToFit() { setFrameSize(Size{frame().size.width, heightForText()}); }

    // The nearest scroll view this view is inside; null when there is none.
    std::shared_ptr<ScrollView> enclosingScrollView() const;

    bool acceptsFirstResponder() override { return true; }
    void mouseDown(const Event& event) override;
    // Scrolling keys go to the enclosing scroll view; other keys change nothing.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    AttributedString text_;
    Color background_ = Color::whiteColor();
    bool drawsBackground_ = true;
};

} // namespace mac
