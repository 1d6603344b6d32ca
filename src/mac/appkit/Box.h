#pragma once
// A titled box (NSBox stand-in with a line border), drawn by the toolkit: a one-point line around its bounds and
// its title in the strip along the top edge. It only outlines what lies beneath it, so the clicks over it reach
// the views below.

#include <string>

#include "mac/appkit/View.h"

namespace mac {

class Box : public View {
public:
    // The strip along the top edge that holds the title.
    static constexpr float kTitleHeight = 14.0f;

    explicit Box(Rect frame = kZeroRect) : View(frame) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    std::shared_ptr<View> hitTest(Point) override { return nullptr; }
    void drawRect(Rect dirtyRect) override;

private:
    std::string title_;
};

} // namespace mac
