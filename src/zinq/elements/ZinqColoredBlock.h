#pragma once
// A plain block of colour without children. It also stands in for an element whose markup name no kind was
// registered for, so a screen with such an element still loads.

#include "zinq/element/ZinqBaseElement.h"

class ZinqColoredBlock : public ZinqBaseElement {
public:
    std::string elementName() const override { return "ColoredBlock"; }
    unsigned maxChildren() const override { return 0; }
};
