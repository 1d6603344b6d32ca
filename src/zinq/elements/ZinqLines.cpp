/*
 * Keeps a line's two fill properties tied to its direction and its block view painted in the text
 * colour. The direction is enforced twice: as defaults, and in setValueForProperty, which replaces
 * whatever value it is given. The colour goes through applyColor, which runs when the view is set
 * up, updated, or told of a new TextColor.
 */
#include "zinq/elements/ZinqLines.h"

#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/views/ColoredBlockView.h"

namespace {

// The line's own values are set first and the coloured block's defaults are added as the base
// beneath them.
std::shared_ptr<ZinqDefaults> lineDefaults(bool vertical) {
    std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithValuesAndKeys({
        {"darkgrey", ZinqPropertyName::TextColor},
        {vertical ? "true" : "false", ZinqPropertyName::FillVertical},
        {vertical ? "false" : "true", ZinqPropertyName::FillHorizontal},
    });
    defaults->addBaseDefaults(ZinqColoredBlock::elementDefaults());
    return defaults;
}

} // namespace

std::shared_ptr<ZinqDefaults> ZinqVerticalLine::elementDefaults() {
    return lineDefaults(true);
}

std::shared_ptr<ZinqDefaults> ZinqHorizontalLine::elementDefaults() {
    return lineDefaults(false);
}

// For the two fill properties the value passed in is ignored, so a vertical line given
// FillHorizontal "true" still stores "false".
void ZinqLine::setValueForProperty(const std::optional<std::string>& value, std::string_view name) {
    if (name == ZinqPropertyName::FillVertical)
        ZinqColoredBlock::setValueForProperty(vertical_ ? "true" : "false", name, true);
    else if (name == ZinqPropertyName::FillHorizontal)
        ZinqColoredBlock::setValueForProperty(vertical_ ? "false" : "true", name, true);
    else
        ZinqColoredBlock::setValueForProperty(value, name, true);
}

void ZinqLine::finishCreateElement() {
    ZinqColoredBlock::finishCreateElement();
    // Markup attributes sit in the element's defaults set, beneath an explicit value: the forced values go
    // above them.
    setValueForProperty(std::nullopt, ZinqPropertyName::FillVertical);
    // The empty value is only a trigger: the override above supplies the real one.
    setValueForProperty(std::nullopt, ZinqPropertyName::FillHorizontal);
}

// Does nothing when the view is null or of another class, so a colour change before the view
// exists is harmless; initializeView applies the colour later.
void ZinqLine::applyColor(const std::shared_ptr<mac::View>& view) {
    auto* block = dynamic_cast<ColoredBlockView*>(view.get());
    const std::optional<ZinqPropertyValue> colour = propertyWithName(ZinqPropertyName::TextColor);
    if (block && colour && colour->isColor()) {
        block->setColor(colour->color());
        block->setNeedsDisplay(true);
    }
}

void ZinqLine::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqColoredBlock::initializeView(view);
    applyColor(view);
}

void ZinqLine::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqColoredBlock::updateView(view);
    applyColor(view);
}

bool ZinqLine::handlePropertyChanged(std::string_view name) {
    const bool handled = ZinqColoredBlock::handlePropertyChanged(name);
    // A text colour change is reported as handled whatever the base class answered.
    if (name != ZinqPropertyName::TextColor)
        return handled;
    applyColor(outerContentView());
    return true;
}
