#pragma once
// Child elements an element kind builds for itself ("Image", "Text", panels): made by a parser for the element's
// host, by markup name, with their class defaults; without a host (or with the kind not registered) an element of
// the class itself with the same defaults.

#include <memory>
#include <string>

#include "zinq/element/ZinqBaseElement.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/properties/ZinqPropertyParser.h"

template <typename Kind>
std::shared_ptr<Kind> zinqBuildChild(const std::shared_ptr<ZinqHost>& host, const std::string& markupName) {
    std::shared_ptr<Kind> element =
        host ? std::dynamic_pointer_cast<Kind>(ZinqParser::parserWithHost(host)->createElement(markupName)) : nullptr;
    if (!element) {
        element = std::make_shared<Kind>();
        element->setPropertyDefaults(Kind::elementDefaults());
        element->setHost(host);
    }
    return element;
}

// Writes a property of a built child only when its own text differs: every write may ask the host for a layout,
// and the kinds write these at every view update.
inline void zinqSetIfDifferent(ZinqBaseElement& element, std::string_view name, const std::string& text) {
    const std::optional<ZinqPropertyValue> own = element.explicitValueForProperty(name);
    if (own && !own->isBinding() && *own == element.propertyParser()->parseValue(text, name))
        return;
    element.setValueForProperty(text, name);
}
