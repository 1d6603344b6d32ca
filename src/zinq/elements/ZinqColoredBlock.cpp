/*
 * Supplies the element's view factory, which makes a new coloured view for each frame given.
 */
#include "zinq/elements/ZinqColoredBlock.h"

#include "zinq/views/ColoredBlockView.h"

std::optional<ZinqViewClass> ZinqColoredBlock::viewClass() const {
    return ZinqViewClass{"ColoredBlockView", [](mac::Rect frame) { return std::make_shared<ColoredBlockView>(frame); }};
}
