/*
 * Looks its name up through the binding at each evaluation, so a changed value is seen the next
 * time.
 */
#include "zinq/binding/ZinqBindingIdentifier.h"

#include "zinq/binding/ZinqBindingLiteral.h"

ZinqBindingIdentifier::ZinqBindingIdentifier(const ZinqBinding* binding, std::string identifier)
    : ZinqBindingExpression(binding), identifier_(std::move(identifier)) {}

ZinqBindingLiteral ZinqBindingIdentifier::evaluate() const {
    const std::optional<std::string> value = resolveIdentifier(identifier_);
    // Published values are always text; "5" becomes a number only when an operation converts it.
    return value ? ZinqBindingLiteral::string(*value) : ZinqBindingLiteral::undefinedLiteral();
}

std::string ZinqBindingIdentifier::description() const {
    return "~" + identifier_;
}
