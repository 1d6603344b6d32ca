#include "zinq/binding/ZinqBindingConditional.h"

#include "zinq/binding/ZinqBindingLiteral.h"

ZinqBindingConditional::ZinqBindingConditional(const ZinqBinding* binding, Pointer condition, Pointer trueResult,
                                               Pointer falseResult)
    : ZinqBindingExpression(binding), condition_(std::move(condition)), trueResult_(std::move(trueResult)),
      falseResult_(std::move(falseResult)) {}

ZinqBindingLiteral ZinqBindingConditional::evaluate() const {
    if (!condition_ || !trueResult_ || !falseResult_)
        return ZinqBindingLiteral::undefinedLiteral();
    const Pointer& chosen = condition_->evaluate().boolValue() ? trueResult_ : falseResult_;
    return chosen->evaluate();
}

std::string ZinqBindingConditional::description() const {
    const auto text = [](const Pointer& node) { return node ? node->description() : std::string("(null)"); };
    return text(condition_) + " ? " + text(trueResult_) + " : " + text(falseResult_);
}
