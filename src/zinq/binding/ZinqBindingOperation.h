#pragma once
// A prefix or infix operator applied to its operands. Both operands are always evaluated, left first:
// "and" and "or" do not short-circuit, so every name on either side is asked of the delegate.

#include "zinq/binding/ZinqBindingExpression.h"

class ZinqBindingOperation final : public ZinqBindingExpression {
public:
    // `right` is null for the prefix operators.
    ZinqBindingOperation(const ZinqBinding* binding, ZinqBindingOperator op, Pointer left, Pointer right);
    ~ZinqBindingOperation() override;

    ZinqBindingOperator op() const { return operator_; }
    const ZinqBindingExpression* left() const { return left_.get(); }
    const ZinqBindingExpression* right() const { return right_.get(); }

    ZinqBindingLiteral evaluate() const override;
    std::string description() const override;
    void releaseOperands(std::vector<Pointer>& into) override;

private:
    // This operator applied to the value of the left operand (and the right operand's value).
    ZinqBindingLiteral apply(const ZinqBindingLiteral& left) const;

    ZinqBindingOperator operator_;
    Pointer left_;
    Pointer right_;
};
