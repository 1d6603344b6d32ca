#pragma once
// What a child asks of its parent: inherited values, bindings up the tree, the top-level layout, and letting
// go of the child. A child holds its parent weakly through this interface; the parent owns the child.
//
// Binding identifiers resolve through the same interface (resolveBinding of ZinqBindingDelegate), so a bound
// property's binding can hold its element weakly as its delegate.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zinq/binding/ZinqBindingDelegate.h"
#include "zinq/properties/ZinqPropertyValue.h"

class ZinqBaseElement;
class ZinqElement;

class ZinqElementParent : public ZinqBindingDelegate {
public:
    // A child that needs its view or window before any layout asks the top of the tree to lay itself out.
    virtual void updateTopLevelLayout() = 0;
    // True when this element or an ancestor holds the value for the property (global defaults not counted).
    virtual bool parentChainIncludesValue(const ZinqPropertyValue& value, std::string_view forProperty) = 0;
    // resolveBinding (from ZinqBindingDelegate): this element's binding values, then up the tree, then the host.
    virtual std::optional<ZinqPropertyValue> propertyWithName(std::string_view name, bool useGlobalDefault) = 0;
    virtual std::optional<std::string> valueForBinding(const std::string& name) = 0;
    virtual void removeChild(const std::shared_ptr<ZinqElement>& child) = 0;
    // The parent as the toolkit's base element, or null (see ZinqElement::baseElement).
    virtual ZinqBaseElement* baseElement() { return nullptr; }
    virtual const ZinqBaseElement* baseElement() const { return nullptr; }
};
