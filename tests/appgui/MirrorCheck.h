#pragma once
// What the screen tests compare between a window in English and the same window in Hebrew: where its buttons are
// (the Hebrew window is the English one mirrored about its centre, so a button's distance from one edge becomes its
// distance from the other) and how its texts are aligned, read from the view tree and the text's own layout, never
// from the pixels of two different texts.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "mac/appkit/AttributedTextView.h"
#include "mac/appkit/TextLayout.h"
#include "mac/appkit/Window.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/views/ZinqScrollingTextView.h"

namespace mirrortest {

// A button's frame on its window's canvas with the width of the window (or sheet) it is in: enough to say how far
// it is from either edge.
struct Placed {
    GdkRectangle frame{};
    int windowWidth = 0;
    int fromLeft() const { return frame.x; }
    int fromRight() const { return windowWidth - frame.x - frame.width; }
};

inline Placed placed(const std::optional<GdkRectangle>& frame, const std::shared_ptr<ZinqElement>& root) {
    const std::shared_ptr<mac::Window> window = root ? root->window() : nullptr;
    EXPECT_TRUE(frame && window) << "not on the screen";
    return Placed{frame.value_or(GdkRectangle{}), window ? static_cast<int>(window->frame().size.width) : 0};
}

// The Hebrew button stands where the English one stands in the mirror: as far from the left edge as the English
// one is from the right (the windows' widths may differ with their texts), within a pixel.
inline void expectMirrored(const Placed& english, const Placed& hebrew, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_GT(english.frame.width, 0);
    EXPECT_NEAR(hebrew.fromLeft(), english.fromRight(), 1);
}

// How the lines of a text sit in its width: flush with the left edge, with the right one, or both (every line
// fills the width).
struct Edges {
    bool flushLeft = true;
    bool flushRight = true;
    int lines = 0;
};

inline Edges edgesOf(const mac::AttributedString& text, float width) {
    mac::TextLayout layout;
    layout.setAttributedString(text);
    layout.setContainerSize(mac::Size{width, 1e7f});
    Edges edges;
    for (const mac::TextLine& line : layout.lineFragments()) {
        if (line.used.size.width < 1)
            continue; // an empty paragraph
        ++edges.lines;
        edges.flushLeft = edges.flushLeft && line.used.minX() < 1;
        edges.flushRight = edges.flushRight && line.used.maxX() > width - 1;
    }
    return edges;
}

// The lines of an RTF viewer's text at the width its text view lays them out in.
inline Edges rtfEdges(const std::shared_ptr<ZinqElement>& element) {
    const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element);
    const auto viewer = std::dynamic_pointer_cast<ZinqScrollingTextView>(base ? base->contentView() : nullptr);
    EXPECT_TRUE(viewer) << "no RTF viewer";
    if (!viewer)
        return {};
    const auto& textView = viewer->textView();
    return edgesOf(textView->attributedString(), textView->frame().size.width - 2 * mac::AttributedTextView::kInset);
}

// A text element's lines start at the right edge and read from right to left.
inline bool readsRightToLeft(const std::shared_ptr<ZinqElement>& element) {
    const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element);
    EXPECT_TRUE(base) << "no text element";
    if (!base)
        return false;
    const mac::ParagraphStyle style = base->textAttributes().paragraphStyle.value_or(mac::ParagraphStyle{});
    return style.alignment == mac::TextAlignment::Right &&
           style.baseWritingDirection == mac::WritingDirection::RightToLeft;
}

} // namespace mirrortest
