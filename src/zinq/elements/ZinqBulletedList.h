#pragma once
// The markup element "BulletedList": a vertical panel that draws a bullet beside each visible child. Bullets are
// text made from BulletFormat: "#" becomes the child's number (from 1), "##" a literal "#"; a format without "#"
// gives one bullet that every child repeats. The list keeps room for its widest bullet, and 5 more, on its left.

#include <vector>

#include "mac/appkit/AttributedString.h"
#include "zinq/elements/ZinqStackingPanels.h"

class ZinqBulletedList : public ZinqVerticalPanel {
public:
    static constexpr float kBulletGap = 5.0f;

    static std::shared_ptr<ZinqDefaults> elementDefaults();
    // The text of the bullet of child number n (from 1) by the format.
    static std::string bulletText(std::string_view format, int number);

    std::string elementName() const override { return "BulletedList"; }
    std::optional<ZinqViewClass> viewClass() const override;
    // The bullets with the list's text attributes, one per child (a single one for a format without "#"); kept
    // for the layout pass.
    std::vector<mac::AttributedString> bullets();
    float maxBulletWidth();
    ZinqInsets layoutPadding() override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
};
