#pragma once
// The four stacking panels: VerticalPanel (top to bottom), HorizontalPanel (left to right, right to left in a
// right-to-left panel), OverlapPanel (every child aligned on its own within the same block) and Container (one
// child, placed by the container's alignment).

#include "zinq/elements/ZinqPanel.h"

class ZinqVerticalPanel : public ZinqPanel {
public:
    std::string elementName() const override { return "VerticalPanel"; }
    unsigned maxChildren() const override { return kUnlimitedChildren; }
    mac::Size addChildSizeToLayoutSize(mac::Size child, mac::Size layout) override;
    mac::Size subtractChildSizeFromLayoutSize(mac::Size child, mac::Size layout) override;
    bool distributeExtraHeight() const override { return true; }
    mac::Point originForNextChildOfSize(mac::Size size, mac::Rect& room) override;
};

class ZinqHorizontalPanel : public ZinqPanel {
public:
    std::string elementName() const override { return "HorizontalPanel"; }
    unsigned maxChildren() const override { return kUnlimitedChildren; }
    mac::Size addChildSizeToLayoutSize(mac::Size child, mac::Size layout) override;
    mac::Size subtractChildSizeFromLayoutSize(mac::Size child, mac::Size layout) override;
    bool distributeExtraWidth() const override { return true; }
    mac::Point originForNextChildOfSize(mac::Size size, mac::Rect& room) override;
};

class ZinqOverlapPanel : public ZinqPanel {
public:
    std::string elementName() const override { return "OverlapPanel"; }
    unsigned maxChildren() const override { return kUnlimitedChildren; }
    mac::Size addChildSizeToLayoutSize(mac::Size child, mac::Size layout) override;
    mac::Point originForNextChildOfSize(mac::Size size, mac::Rect& room) override;
};

class ZinqContainer : public ZinqPanel {
public:
    std::string elementName() const override { return "Container"; }
    unsigned maxChildren() const override { return 1; }
    mac::Size addChildSizeToLayoutSize(mac::Size child, mac::Size) override { return child; }
    mac::Point originForNextChildOfSize(mac::Size, mac::Rect& room) override { return room.origin; }
};
