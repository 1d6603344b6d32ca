#include "zinq/binding/ZinqBindingOperation.h"

#include "zinq/binding/ZinqBindingLiteral.h"

#include <cstdio>

std::string operatorString(int code) {
    switch (static_cast<ZinqBindingOperator>(code)) {
    case ZinqBindingOperator::LogicalNot:
        return "!";
    case ZinqBindingOperator::Negate:
    case ZinqBindingOperator::Subtract:
        return "-";
    case ZinqBindingOperator::Mod:
        return "%";
    case ZinqBindingOperator::Divide:
        return "/";
    case ZinqBindingOperator::Multiply:
        return "*";
    case ZinqBindingOperator::Add:
        return "+";
    case ZinqBindingOperator::NotEqual:
        return "!=";
    case ZinqBindingOperator::Equal:
        return "==";
    case ZinqBindingOperator::Greater:
        return ">";
    case ZinqBindingOperator::GreaterOrEqual:
        return ">=";
    case ZinqBindingOperator::Less:
        return "<";
    case ZinqBindingOperator::LessOrEqual:
        return "<=";
    case ZinqBindingOperator::And:
        return "and";
    case ZinqBindingOperator::Or:
        return "or";
    }
    return "<\?\?\?>"; // escaped so the compiler does not read a trigraph
}

ZinqBindingOperation::ZinqBindingOperation(const ZinqBinding *binding, ZinqBindingOperator op, Pointer left,
                                           Pointer right)
    : ZinqBindingExpression(binding), m_operator(op), m_left(std::move(left)), m_right(std::move(right)) {}

ZinqBindingLiteral ZinqBindingOperation::evaluate() const {
    const ZinqBindingLiteral left = m_left ? m_left->evaluate() : ZinqBindingLiteral::undefinedLiteral();
    if (isPrefixOperator(m_operator)) {
        if (m_operator == ZinqBindingOperator::LogicalNot)
            return left.logicalNegative();
        return left.arithmaticNegative();
    }
    const ZinqBindingLiteral right = m_right ? m_right->evaluate() : ZinqBindingLiteral::undefinedLiteral();
    switch (m_operator) {
    case ZinqBindingOperator::Mod:
        return left.modBy(right);
    case ZinqBindingOperator::Divide:
        return left.divideBy(right);
    case ZinqBindingOperator::Multiply:
        return left.multiplyBy(right);
    case ZinqBindingOperator::Subtract:
        return left.subtract(right);
    case ZinqBindingOperator::Add:
        return left.addTo(right);
    case ZinqBindingOperator::NotEqual:
        return left.isNotEqual(right);
    case ZinqBindingOperator::Equal:
        return left.isEqual(right);
    case ZinqBindingOperator::Greater:
        return left.isGreaterThan(right);
    case ZinqBindingOperator::GreaterOrEqual:
        return left.isGreaterOrEqual(right);
    case ZinqBindingOperator::Less:
        return left.isLessThan(right);
    case ZinqBindingOperator::LessOrEqual:
        return left.isLessOrEqual(right);
    case ZinqBindingOperator::And:
        return left.thisAnd(right);
    case ZinqBindingOperator::Or:
        return left.thisOr(right);
    case ZinqBindingOperator::LogicalNot:
    case ZinqBindingOperator::Negate:
        break;
    }
    std::fprintf(stderr, "Unknown operator: %d\n", static_cast<int>(m_operator));
    return ZinqBindingLiteral::undefinedLiteral();
}

std::string ZinqBindingOperation::description() const {
    const std::string left = m_left ? m_left->description() : "(null)";
    const std::string op = operatorString(static_cast<int>(m_operator));
    if (!m_right)
        return "(" + op + " " + left + ")";
    return "(" + left + " " + op + " " + m_right->description() + ")";
}
