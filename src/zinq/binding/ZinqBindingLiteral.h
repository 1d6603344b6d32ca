#pragma once
// A value of the binding language: undefined, a 32-bit number, a boolean or a string. Literals written in an
// expression are nodes of the tree; every evaluation answers one.

#include <compare>
#include <cstdint>
#include <string>

#include "zinq/binding/ZinqBindingExpression.h"

enum class ZinqBindingType : int {
    Undefined = 0,
    Number = 1,
    Boolean = 2,
    String = 3,
};

class ZinqBindingLiteral final : public ZinqBindingExpression {
public:
    ZinqBindingLiteral(); // undefined
    ZinqBindingLiteral(const ZinqBindingLiteral&) = default;
    ZinqBindingLiteral& operator=(const ZinqBindingLiteral&) = default;
    ZinqBindingLiteral(ZinqBindingLiteral&&) = default;
    ZinqBindingLiteral& operator=(ZinqBindingLiteral&&) = default;

    static ZinqBindingLiteral number(std::int32_t value);
    static ZinqBindingLiteral boolean(bool value);
    // The directional marks U+202C and U+202D are removed from every string value.
    static ZinqBindingLiteral string(std::string_view utf8);
    static const ZinqBindingLiteral& trueLiteral();
    static const ZinqBindingLiteral& falseLiteral();
    static const ZinqBindingLiteral& undefinedLiteral();
    // A number that is not a number; it converts to 0, false and "nan".
    static const ZinqBindingLiteral& nanLiteral();

    ZinqBindingType type() const { return type_; }
    bool isNaN() const { return isNaN_; }

    std::string stringValue() const;
    std::int32_t intValue() const;
    bool boolValue() const;

    ZinqBindingLiteral coerceToInteger() const;
    ZinqBindingLiteral coerceToBoolean() const;
    ZinqBindingLiteral coerceToString() const;
    // Converts to the type of `other`; to undefined nothing changes.
    ZinqBindingLiteral coerceToMatchValue(const ZinqBindingLiteral& other) const;
    std::strong_ordering compare(const ZinqBindingLiteral& other) const;

    ZinqBindingLiteral logicalNegative() const;
    ZinqBindingLiteral arithmaticNegative() const;
    // Arithmetic is 32-bit two's complement; a divisor of 0 answers undefined.
    ZinqBindingLiteral modBy(const ZinqBindingLiteral& divisor) const;
    ZinqBindingLiteral divideBy(const ZinqBindingLiteral& divisor) const;
    ZinqBindingLiteral multiplyBy(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral subtract(const ZinqBindingLiteral& subtrahend) const;
    ZinqBindingLiteral addTo(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral isNotEqual(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral isEqual(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral isGreaterThan(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral isGreaterOrEqual(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral isLessThan(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral isLessOrEqual(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral thisAnd(const ZinqBindingLiteral& other) const;
    ZinqBindingLiteral thisOr(const ZinqBindingLiteral& other) const;

    ZinqBindingLiteral evaluate() const override { return *this; }
    // The value's own platform description: numbers in decimal, booleans "1"/"0", strings as they are and
    // undefined as "(null)".
    std::string description() const override;

private:
    ZinqBindingType type_ = ZinqBindingType::Undefined;
    std::int32_t number_ = 0; // numbers, and booleans as 1 or 0
    bool isNaN_ = false;
    std::string string_;
};
