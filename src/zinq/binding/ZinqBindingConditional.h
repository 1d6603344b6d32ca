#pragma once
// condition ? trueResult : falseResult. Only the chosen branch is evaluated, so names in the other branch are
// never asked of the delegate.

#include "zinq/binding/ZinqBindingExpression.h"

class ZinqBindingConditional final : public ZinqBindingExpression {
public:
    ZinqBindingConditional(const ZinqBinding *binding, Pointer condition, Pointer trueResult, Pointer falseResult);

    const ZinqBindingExpression *condition() const { return m_condition.get(); }
    const ZinqBindingExpression *trueResult() const { return m_trueResult.get(); }
    const ZinqBindingExpression *falseResult() const { return m_falseResult.get(); }

    ZinqBindingLiteral evaluate() const override;
    std::string description() const override;

private:
    Pointer m_condition;
    Pointer m_trueResult;
    Pointer m_falseResult;
};
