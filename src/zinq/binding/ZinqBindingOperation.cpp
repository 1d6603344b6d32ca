/*
 * Evaluates, prints and takes apart the operator nodes of a binding expression tree. Evaluation
 * gathers the operations down the left side, computes the value at the bottom and passes it upward
 * through each one's apply, which fetches the right operand itself and leaves the calculation to
 * ZinqBindingLiteral. A prefix operator keeps its single operand on the left and has a null right
 * side.
 */
#include "zinq/binding/ZinqBindingOperation.h"

#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/util/ZinqAssertion.h"

#include <cstdio>

// There is no default label: the enum's underlying type is int, so any code survives the cast, and
// one that matches no case drops to the final return.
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

// This has to run here, not in the base destructor: by then left_ and right_ would be destroyed
// and the releaseOperands override out of reach.
ZinqBindingOperation::~ZinqBindingOperation() {
    releaseOperandTree();
}

// For a prefix operator the second entry pushed is null, so whoever drains `into` must accept
// nulls.
void ZinqBindingOperation::releaseOperands(std::vector<Pointer>& into) {
    into.push_back(std::move(left_));
    into.push_back(std::move(right_));
}

ZinqBindingLiteral ZinqBindingOperation::evaluate() const {
    // "a + b + c ..." nests its operations down the left side, one per term: walk that side in a loop, then
    // apply the operators from the innermost out, so a chain of any length costs no stack. Each operation
    // still evaluates its left operand before its right one.
    std::vector<const ZinqBindingOperation*> chain{this};
    const ZinqBindingExpression* innermost = left_.get();
    // Prefix operations join the chain too, as their operand is in left_.
    while (const auto* operation = dynamic_cast<const ZinqBindingOperation*>(innermost)) {
        chain.push_back(operation);
        innermost = operation->left_.get();
    }
    ZinqBindingLiteral value = evaluateOperand(innermost);
    // For "10 - 4 - 3" the chain holds the outer subtraction, then the inner one; going backwards
    // gives 10 - 4 = 6, then 6 - 3 = 3.
    for (auto operation = chain.rbegin(); operation != chain.rend(); ++operation)
        value = (*operation)->apply(value);
    return value;
}

ZinqBindingLiteral ZinqBindingOperation::apply(const ZinqBindingLiteral& left) const {
    // Must come before the right operand is evaluated, since a prefix operator has none.
    if (isPrefixOperator(operator_)) {
        if (operator_ == ZinqBindingOperator::LogicalNot)
            return left.logicalNegative();
        return left.arithmaticNegative();
    }
    const ZinqBindingLiteral right = evaluateOperand(right_.get());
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
    // Reached only by a value outside the enumerators, since both prefix operators returned above.
    std::fprintf(stderr, "Unknown operator: %d\n", static_cast<int>(operator_));
    ZINQ_ASSERTION_FAILURE("ZinqBindingOperation", "evaluate", "Unknown operator: %d", static_cast<int>(operator_));
    return ZinqBindingLiteral::undefinedLiteral();
}

// The null right side, not the operator, selects the prefix form: Negate of 5 gives "(- 5)", while
// 1 + 2 * 3 gives "(1 + (2 * 3))".
std::string ZinqBindingOperation::description() const {
    const std::string left = left_ ? left_->description() : "(null)";
    const std::string op = operatorString(static_cast<int>(operator_));
    if (!right_)
        return "(" + op + " " + left + ")";
    return "(" + left + " " + op + " " + right_->description() + ")";
}
