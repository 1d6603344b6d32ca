#pragma once
// A plain block of colour without children. It also stands in for an element whose markup name no kind was
// registered for, so a screen with such an element still loads and shows where the element would be. It wants
// 100 x 100 whatever it is offered (the offered room still caps it); its view takes the next colour of the
// coloured-block cycle.

#include "zinq/element/ZinqBaseElement.h"

class ZinqColoredBlock : public ZinqBaseElement {
public:
    static constexpr mac::Size kDesiredSize{100, 100};

    std::string elementName() const override { return "ColoredBlock"; }
    unsigned maxChildren() const override { return 0; }
    mac::Size desiredContentSizeWithMax(mac::Size) override { return kDesiredSize; }
    std::optional<ZinqViewClass> viewClass() const override;
};
