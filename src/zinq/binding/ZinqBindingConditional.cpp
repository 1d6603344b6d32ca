#include "zinq/binding/ZinqBindingConditional.h"

#include "zinq/binding/ZinqBindingLiteral.h"

ZinqBindingConditional::ZinqBindingConditional(const ZinqBinding *binding, Pointer condition, Pointer trueResult,
                                               Pointer falseResult)
    : ZinqBindingExpression(binding), m_condition(std::move(condition)), m_trueResult(std::move(trueResult)),
      m_falseResult(std::move(falseResult)) {}

ZinqBindingLiteral ZinqBindingConditional::evaluate() const {
    if (!m_condition || !m_trueResult || !m_falseResult)
        return ZinqBindingLiteral::undefinedLiteral();
    const Pointer &chosen = m_condition->evaluate().boolValue() ? m_trueResult : m_falseResult;
    return chosen->evaluate();
}

std::string ZinqBindingConditional::description() const {
    const auto text = [](const Pointer &node) { return node ? node->description() : std::string("(null)"); };
    return text(m_condition) + " ? " + text(m_trueResult) + " : " + text(m_falseResult);
}
