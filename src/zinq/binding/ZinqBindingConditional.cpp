/*
 * Chooses between two operand subtrees by the boolean reading of a third, evaluating through the
 * depth-limited evaluateOperand and freeing all three through the base class's work list.
 */
#include "zinq/binding/ZinqBindingConditional.h"

#include "zinq/binding/ZinqBindingLiteral.h"

ZinqBindingConditional::ZinqBindingConditional(const ZinqBinding* binding, Pointer condition, Pointer trueResult,
                                               Pointer falseResult)
    : ZinqBindingExpression(binding), condition_(std::move(condition)), trueResult_(std::move(trueResult)),
      falseResult_(std::move(falseResult)) {}

ZinqBindingConditional::~ZinqBindingConditional() {
    releaseOperandTree();
}

void ZinqBindingConditional::releaseOperands(std::vector<Pointer>& into) {
    into.push_back(std::move(condition_));
    into.push_back(std::move(trueResult_));
    into.push_back(std::move(falseResult_));
}

ZinqBindingLiteral ZinqBindingConditional::evaluate() const {
    // A missing operand, even in the branch that would not be chosen, makes the whole result
    // undefined.
    if (!condition_ || !trueResult_ || !falseResult_)
        return ZinqBindingLiteral::undefinedLiteral();
    // An undefined condition reads as false, and so does any text but "true", so a condition of
    // "yes" picks falseResult_.
    const Pointer& chosen = evaluateOperand(condition_.get()).boolValue() ? trueResult_ : falseResult_;
    return evaluateOperand(chosen.get());
}

std::string ZinqBindingConditional::description() const {
    const auto text = [](const Pointer& node) { return node ? node->description() : std::string("(null)"); };
    return text(condition_) + " ? " + text(trueResult_) + " : " + text(falseResult_);
}
