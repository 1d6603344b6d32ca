#pragma once
// Operator codes of binding expressions; the numbers are part of the node format and must not change.

#include <string>

enum class ZinqBindingOperator : int {
    LogicalNot = 0, // prefix "!"
    Negate = 1,     // prefix "-"
    Mod = 2,
    Divide = 3,
    Multiply = 4,
    Subtract = 5,
    Add = 6,
    NotEqual = 7,
    Equal = 8,
    Greater = 9,
    GreaterOrEqual = 10,
    Less = 11,
    LessOrEqual = 12,
    And = 13,
    Or = 14,
};

// The written form of an operator code ("-" for both minus codes), "<???>" for a code that names none.
std::string operatorString(int code);

inline bool isPrefixOperator(ZinqBindingOperator op) {
    return op == ZinqBindingOperator::LogicalNot || op == ZinqBindingOperator::Negate;
}
