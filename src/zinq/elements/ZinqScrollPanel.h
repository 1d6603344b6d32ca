#pragma once
// A vertical panel that holds one child. It adds no scrolling of its own.

#include "zinq/elements/ZinqStackingPanels.h"

class ZinqScrollPanel : public ZinqVerticalPanel {
public:
    std::string elementName() const override { return "ScrollPanel"; }
    unsigned maxChildren() const override { return 1; }
};
