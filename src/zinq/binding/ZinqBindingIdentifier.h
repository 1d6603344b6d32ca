#pragma once
// A name whose value the binding's delegate publishes; unresolved names are undefined.

#include <string>

#include "zinq/binding/ZinqBindingExpression.h"

class ZinqBindingIdentifier final : public ZinqBindingExpression {
public:
    ZinqBindingIdentifier(const ZinqBinding* binding, std::string identifier);

    const std::string& identifier() const { return identifier_; }

    ZinqBindingLiteral evaluate() const override;
    std::string description() const override;

private:
    std::string identifier_;
};
