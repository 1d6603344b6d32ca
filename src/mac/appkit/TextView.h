#pragma once
// Text views (NSTextView stand-in), drawn by the toolkit: several lines of text that wrap at the view's width,
// editable or read-only, with a selection while the view is its window's first responder. Like a text field,
// the program's changes (setString) reach no delegate and the user's (typing) do. Return types a line feed.

#include <memory>
#include <string>

#include "mac/appkit/Color.h"
#include "mac/appkit/Font.h"
#include "mac/appkit/TextEditing.h"
#include "mac/appkit/View.h"

namespace mac {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textDidChange(TextView&) {}
};

class TextView : public View {
public:
    // Space between the frame and the text on every side (the text container's inset).
    static constexpr float kInset = 2.0f;

    explicit TextView(Rect frame = kZeroRect);

    const std::string& string() const { return text_; }
    void setString(std::string text);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color color) { background_ = color; }

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { delegate_ = delegate; }

    // The selection while the view is its window's first responder.
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range) { selection_ = clampedRange(range, characterCount(text_)); }

    void insertText(std::string_view typed);
    void deleteBackward();
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() override { return editable_; }

    // The height the wrapped text needs at the current width, with the insets: a text view in a scroll view
    // grows to it (sizeToFit keeps the width).
    float heightForText() const;
    void sizeToFit() { setFrameSize(Size{frame().size.width, heightForText()}); }

    void drawRect(Rect dirtyRect) override;

private:
    void userChanged(EditedText edited);

    std::string text_;
    TextRange selection_;
    Font font_;
    Color background_ = Color::whiteColor();
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editable_ = true;
    bool drawsBackground_ = true;
};

} // namespace mac
