#pragma once
// A node of a parsed binding expression.
//
// Nodes resolve identifiers through the binding that parsed them. That binding owns the whole tree, so the
// plain back-pointer can never outlive it; nodes made outside a parse have no binding and resolve nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zinq/binding/ZinqBindingOperator.h"

class ZinqBinding;
class ZinqBindingLiteral;

class ZinqBindingExpression {
public:
    using Pointer = std::unique_ptr<ZinqBindingExpression>;

    virtual ~ZinqBindingExpression();

    virtual ZinqBindingLiteral evaluate() const = 0;
    virtual std::string description() const;

    // Operands nested deeper than this below one evaluation answer undefined: the C++ stack stays bounded
    // whatever the expression's shape. (Chains down the left side, as "a + b + c ..." parses, are walked in a
    // loop and do not count.)
    static constexpr int kMaximumEvaluationDepth = 1000;
    // An operand's value; undefined for no operand or one nested too deep.
    static ZinqBindingLiteral evaluateOperand(const ZinqBindingExpression* operand);

    // Moves the node's operands into `into`, leaving it without any.
    virtual void releaseOperands(std::vector<Pointer>&) {}

    // What the binding's delegate answers for `name`; none when there is no binding or delegate.
    std::optional<std::string> resolveIdentifier(const std::string& name) const;
    const ZinqBinding* binding() const { return binding_; }

    // The node makers the parser uses; each records `binding` as the node's binding.
    static Pointer boolExpressionWithValue(bool value);
    static Pointer integerExpressionWithValue(std::int32_t value);
    static Pointer stringExpressionWithValue(std::string_view utf8);
    static Pointer identifierExpressionWithIdentifer(const ZinqBinding* binding, std::string identifier);
    static Pointer compoundExpressionWithOperation(const ZinqBinding* binding, ZinqBindingOperator op, Pointer left,
                                                   Pointer right);
    static Pointer functionExpressionWithIdentifier(const ZinqBinding* binding, std::string function,
                                                    std::vector<Pointer> arguments);
    static Pointer ternaryConditionalExpressionWithCondition(const ZinqBinding* binding, Pointer condition,
                                                             Pointer trueResult, Pointer falseResult);
    static Pointer undefinedExpression();
    static Pointer nanExpression();

protected:
    // Frees the operands below this node with a work list instead of nested destructors, so a tree of any
    // depth is freed without deep recursion. Nodes with operands call it from their own destructors.
    void releaseOperandTree();

    explicit ZinqBindingExpression(const ZinqBinding* binding) : binding_(binding) {}
    ZinqBindingExpression(const ZinqBindingExpression&) = default;
    ZinqBindingExpression& operator=(const ZinqBindingExpression&) = default;

private:
    const ZinqBinding* binding_;
};
