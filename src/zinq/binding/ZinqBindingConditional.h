#pragma once
// condition ? trueResult : falseResult. Only the chosen branch is evaluated, so names in the other branch are
// never asked of the delegate.

#include "zinq/binding/ZinqBindingExpression.h"

class ZinqBindingConditional final : public ZinqBindingExpression {
public:
    ZinqBindingConditional(const ZinqBinding* binding, Pointer condition, Pointer trueResult, Pointer falseResult);
    ~ZinqBindingConditional() override;

    const ZinqBindingExpression* condition() const { return condition_.get(); }
    const ZinqBindingExpression* trueResult() const { return trueResult_.get(); }
    const ZinqBindingExpression* falseResult() const { return falseResult_.get(); }

    ZinqBindingLiteral evaluate() const override;
    std::string description() const override;
    void releaseOperands(std::vector<Pointer>& into) override;

private:
    Pointer condition_;
    Pointer trueResult_;
    Pointer falseResult_;
};
