/*
 * Holds what the expression nodes share: depth-limited evaluation, freeing of operand trees, name
 * lookup through the binding, and the makers that build nodes. Nodes evaluate their operands
 * through evaluateOperand, which counts the nesting in a thread-local depth, so evaluations on
 * different threads do not disturb each other. The makers hand back owning pointers, and operands
 * passed to them move into the new node.
 */
#include "zinq/binding/ZinqBindingExpression.h"

#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingConditional.h"
#include "zinq/binding/ZinqBindingFunction.h"
#include "zinq/binding/ZinqBindingIdentifier.h"
#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/binding/ZinqBindingOperation.h"

#include "zinq/util/ZinqAssertion.h"

#include <utility>

namespace {

thread_local int tEvaluationDepth = 0;
// One report for each cut-off subtree, however many of its operands lie past the limit.
thread_local bool tDepthReported = false;

} // namespace

// Operands cannot be released from here: the derived part is already gone, and a virtual call
// would reach the empty base releaseOperands.
ZinqBindingExpression::~ZinqBindingExpression() = default;

ZinqBindingLiteral ZinqBindingExpression::evaluateOperand(const ZinqBindingExpression* operand) {
    if (!operand)
        return ZinqBindingLiteral::undefinedLiteral();
    if (tEvaluationDepth >= kMaximumEvaluationDepth) {
        // exchange sets the flag and answers its old value, so further cut-offs stay silent until
        // the outermost call on this thread returns and clears it.
        if (!std::exchange(tDepthReported, true)) {
            ZINQ_ASSERTION_FAILURE("ZinqBindingExpression", "evaluate",
                                   "The expression nests more than %d operands deep; the rest is undefined.",
                                   kMaximumEvaluationDepth);
        }
        return ZinqBindingLiteral::undefinedLiteral();
    }
    // The count goes up only after the limit check, so the early returns above have nothing to
    // undo. At depth 999 an operand still runs, at depth 1000; an operand nested inside that one
    // is cut off.
    ++tEvaluationDepth;
    // A guard object lowers the depth after the operand's result is made, and also when evaluate()
    // throws.
    struct Leave {
        ~Leave() {
            if (--tEvaluationDepth == 0)
                tDepthReported = false;
        }
    } leave;
    return operand->evaluate();
}

// This has to run in the derived destructor, while the virtual call still reaches that class's own
// releaseOperands.
void ZinqBindingExpression::releaseOperandTree() {
    std::vector<Pointer> operands;
    releaseOperands(operands);
    while (!operands.empty()) {
        // Taking the node off the list before asking for its operands matters, because
        // releaseOperands appends to the same vector and may reallocate it.
        Pointer node = std::move(operands.back());
        operands.pop_back();
        if (node)
            node->releaseOperands(operands);
        // The node has no operands left, so its own destruction goes no deeper.
    }
}

std::string ZinqBindingExpression::description() const {
    return "<expression>";
}

std::optional<std::string> ZinqBindingExpression::resolveIdentifier(const std::string& name) const {
    if (!binding_)
        return std::nullopt;
    return binding_->resolveIdentifier(name);
}

ZinqBindingExpression::Pointer ZinqBindingExpression::boolExpressionWithValue(bool value) {
    // Each call makes a separate heap node, since the tree owns its nodes through unique_ptr and
    // cannot hold the shared static literals.
    return std::make_unique<ZinqBindingLiteral>(ZinqBindingLiteral::boolean(value));
}

ZinqBindingExpression::Pointer ZinqBindingExpression::integerExpressionWithValue(std::int32_t value) {
    return std::make_unique<ZinqBindingLiteral>(ZinqBindingLiteral::number(value));
}

ZinqBindingExpression::Pointer ZinqBindingExpression::stringExpressionWithValue(std::string_view utf8) {
    return std::make_unique<ZinqBindingLiteral>(ZinqBindingLiteral::string(utf8));
}

ZinqBindingExpression::Pointer ZinqBindingExpression::identifierExpressionWithIdentifer(const ZinqBinding* binding,
                                                                                        std::string identifier) {
    return std::make_unique<ZinqBindingIdentifier>(binding, std::move(identifier));
}

ZinqBindingExpression::Pointer ZinqBindingExpression::compoundExpressionWithOperation(const ZinqBinding* binding,
                                                                                      ZinqBindingOperator op,
                                                                                      Pointer left, Pointer right) {
    return std::make_unique<ZinqBindingOperation>(binding, op, std::move(left), std::move(right));
}

ZinqBindingExpression::Pointer ZinqBindingExpression::functionExpressionWithIdentifier(const ZinqBinding* binding,
                                                                                       std::string function,
                                                                                       std::vector<Pointer> arguments) {
    return std::make_unique<ZinqBindingFunction>(binding, std::move(function), std::move(arguments));
}

ZinqBindingExpression::Pointer
ZinqBindingExpression::ternaryConditionalExpressionWithCondition(const ZinqBinding* binding, Pointer condition,
                                                                 Pointer trueResult, Pointer falseResult) {
    // Null operands are accepted here; the node answers undefined for them when it is evaluated.
    return std::make_unique<ZinqBindingConditional>(binding, std::move(condition), std::move(trueResult),
                                                    std::move(falseResult));
}

ZinqBindingExpression::Pointer ZinqBindingExpression::undefinedExpression() {
    return std::make_unique<ZinqBindingLiteral>(ZinqBindingLiteral::undefinedLiteral());
}

ZinqBindingExpression::Pointer ZinqBindingExpression::nanExpression() {
    return std::make_unique<ZinqBindingLiteral>(ZinqBindingLiteral::nanLiteral());
}
