#pragma once
// Embeds another markup file by resource name: while the including file is parsed, the file the host names
// for the element's ResourceId is loaded by a parser of its own (without the including parser's localizer)
// and its root becomes the element's only child. The content is loaded once; a later ResourceId change does
// not reload it. It lays its content out as a Container does.
//
// A ResourceId is a plain name: one with "/" or ".." is refused, so markup cannot reach files outside the
// host's resources. A file that is already being loaded further up the chain is refused by the parser.

#include "zinq/elements/ZinqStackingPanels.h"

class ZinqInclude : public ZinqContainer {
public:
    std::string elementName() const override { return "Include"; }
    unsigned maxChildren() const override { return 1; }
    void finishCreateElement() override;
};
