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

ZinqBindingOperation::ZinqBindingOperation(const ZinqBinding* binding, ZinqBindingOperator op, Pointer left,
                                           Pointer right)
    : ZinqBindingExpression(binding), operator_(op), left_(std::move(left)), right_(std::move(right)) {}

ZinqBindingLiteral ZinqBindingOperation::evaluate() const {
    const ZinqBindingLiteral left = left_ ? left_->evaluate() : ZinqBindingLiteral::undefinedLiteral();
    if (isPrefixOperator(operator_)) {
        if (operator_ == ZinqBindingOperator::LogicalNot)
            return left.logicalNegative();
        return left.arithmaticNegative();
    }
    const ZinqBindingLiteral right = right_ ? right_->evaluate() : ZinqBindingLiteral::undefinedLiteral();
    switch (operator_) {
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
    std::fprintf(stderr, "Unknown operator: %d\n", static_cast<int>(operator_));
    return ZinqBindingLiteral::undefinedLiteral();
}

std::string ZinqBindingOperation::description() const {
    const std::string left = left_ ? left_->description() : "(null)";
    const std::string op = operatorString(static_cast<int>(operator_));
    if (!right_)
        return "(" + op + " " + left + ")";
    return "(" + left + " " + op + " " + right_->description() + ")";
}
