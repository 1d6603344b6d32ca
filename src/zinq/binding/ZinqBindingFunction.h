#pragma once
// A call of one of the built-in functions. The name picks the function exactly (case-sensitive); an unknown
// name, or an argument count the function does not take, answers undefined rather than failing.

#include <string>
#include <vector>

#include "zinq/binding/ZinqBindingExpression.h"
#include "zinq/binding/ZinqBindingLiteral.h"

class ZinqBindingFunction final : public ZinqBindingExpression {
public:
    using Arguments = std::vector<ZinqBindingLiteral>;

    ZinqBindingFunction(const ZinqBinding* binding, std::string function, std::vector<Pointer> arguments);
    ~ZinqBindingFunction() override;

    const std::string& function() const { return function_; }
    const std::vector<Pointer>& arguments() const { return arguments_; }

    ZinqBindingLiteral evaluate() const override;
    std::string description() const override;
    void releaseOperands(std::vector<Pointer>& into) override;

    // The built-ins, over evaluated arguments; IsDefined alone looks at its argument unevaluated.
    static ZinqBindingLiteral concat(const Arguments& arguments);
    static ZinqBindingLiteral formatNumber(const Arguments& arguments);
    static ZinqBindingLiteral max(const Arguments& arguments);
    static ZinqBindingLiteral min(const Arguments& arguments);
    static ZinqBindingLiteral getLength(const Arguments& arguments);
    static ZinqBindingLiteral beginsWith(const Arguments& arguments);
    static ZinqBindingLiteral endsWith(const Arguments& arguments);
    static ZinqBindingLiteral contains(const Arguments& arguments);
    static ZinqBindingLiteral toString(const Arguments& arguments);
    static ZinqBindingLiteral toNumber(const Arguments& arguments);
    static ZinqBindingLiteral toBoolean(const Arguments& arguments);
    static ZinqBindingLiteral formatIso8601Date(const Arguments& arguments);
    static ZinqBindingLiteral formatIso8601Time(const Arguments& arguments);
    static ZinqBindingLiteral formatStringWithEllipsis(const Arguments& arguments);
    static ZinqBindingLiteral isDefined(const std::vector<Pointer>& arguments);

    struct Builtin;

private:
    std::string function_;
    std::vector<Pointer> arguments_;
    const Builtin* builtin_; // looked up once; null for IsDefined and unknown names
};
