#include "zinq/binding/ZinqBindingIdentifier.h"

#include "zinq/binding/ZinqBindingLiteral.h"

ZinqBindingIdentifier::ZinqBindingIdentifier(const ZinqBinding *binding, std::string identifier)
    : ZinqBindingExpression(binding), m_identifier(std::move(identifier)) {}

ZinqBindingLiteral ZinqBindingIdentifier::evaluate() const {
    const std::optional<std::string> value = resolveIdentifier(m_identifier);
    return value ? ZinqBindingLiteral::string(*value) : ZinqBindingLiteral::undefinedLiteral();
}

std::string ZinqBindingIdentifier::description() const {
    return "~" + m_identifier;
}
