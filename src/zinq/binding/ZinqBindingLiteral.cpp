/*
 * Implements the values that expressions evaluate to: undefined, 32-bit numbers, booleans and
 * text, with the conversions and operators between them. The arithmetic operators read both sides
 * with intValue(), compute in 64 bits and fold the result back. The relational operators all go
 * through compare(), which first brings both sides to one type. Operators leave their operands
 * unchanged and answer new literals.
 */
#include "zinq/binding/ZinqBindingLiteral.h"

#include "zinq/binding/ZinqBindingText.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

// Results are computed in 64 bits and folded back to 32, so overflow wraps instead of being undefined.
ZinqBindingLiteral wrapped(std::int64_t value) {
    // Going through uint32_t keeps the low 32 bits: 2147483647 + 1 gives 2147483648, which comes
    // back as -2147483648.
    return ZinqBindingLiteral::number(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading decimal integer of a text, clamped to the 32-bit range; 0 when there is none.
std::int32_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // One more than the largest positive value, so that -2147483648 can still be reached.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping after each digit keeps the magnitude small enough that the next multiplication
        // by 10 cannot overflow, however long the text is.
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Only a positive value can be too large here: "99999999999" ends as 2147483647, and with a
    // minus sign as -2147483648.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

} // namespace

// Literals resolve no names, so they carry no binding.
ZinqBindingLiteral::ZinqBindingLiteral() : ZinqBindingExpression(nullptr) {}

ZinqBindingLiteral ZinqBindingLiteral::number(std::int32_t value) {
    ZinqBindingLiteral literal;
    literal.type_ = ZinqBindingType::Number;
    literal.number_ = value;
    return literal;
}

ZinqBindingLiteral ZinqBindingLiteral::boolean(bool value) {
    return value ? trueLiteral() : falseLiteral();
}

ZinqBindingLiteral ZinqBindingLiteral::string(std::string_view utf8) {
    ZinqBindingLiteral literal;
    literal.type_ = ZinqBindingType::String;
    // Texts pass through removeDirectionalMarks before they are stored, so comparisons and
    // conversions work on its result and not on the raw input.
    literal.string_ = ZinqBindingText::removeDirectionalMarks(utf8);
    return literal;
}

const ZinqBindingLiteral& ZinqBindingLiteral::trueLiteral() {
    // A function-local static is built on first use, and only once even with several threads, so
    // it is ready whenever another static initializer needs it.
    static const ZinqBindingLiteral literal = [] {
        ZinqBindingLiteral made;
        made.type_ = ZinqBindingType::Boolean;
        made.number_ = 1;
        return made;
    }();
    return literal;
}

const ZinqBindingLiteral& ZinqBindingLiteral::falseLiteral() {
    static const ZinqBindingLiteral literal = [] {
        ZinqBindingLiteral made;
        made.type_ = ZinqBindingType::Boolean;
        return made;
    }();
    return literal;
}

const ZinqBindingLiteral& ZinqBindingLiteral::undefinedLiteral() {
    static const ZinqBindingLiteral literal;
    return literal;
}

const ZinqBindingLiteral& ZinqBindingLiteral::nanLiteral() {
    static const ZinqBindingLiteral literal = [] {
        ZinqBindingLiteral made;
        made.type_ = ZinqBindingType::Number;
        made.isNaN_ = true;
        return made;
    }();
    return literal;
}

std::string ZinqBindingLiteral::stringValue() const {
    switch (type_) {
    case ZinqBindingType::Undefined:
        return "undefined";
    case ZinqBindingType::Number:
        // The flag is checked first because a not-a-number literal has the type Number as well.
        return isNaN_ ? "nan" : std::to_string(number_);
    case ZinqBindingType::Boolean:
        return number_ ? "true" : "false";
    case ZinqBindingType::String:
        return string_;
    }
    return "undefined";
}

std::int32_t ZinqBindingLiteral::intValue() const {
    switch (type_) {
    case ZinqBindingType::Number:
    case ZinqBindingType::Boolean:
        return number_;
    case ZinqBindingType::String:
        return leadingInteger(string_);
    case ZinqBindingType::Undefined:
        break;
    }
    return 0;
}

bool ZinqBindingLiteral::boolValue() const {
    switch (type_) {
    case ZinqBindingType::Number:
    case ZinqBindingType::Boolean:
        return number_ != 0;
    case ZinqBindingType::String:
        // Only this exact spelling is true: "TRUE" and "1" are both false as text, although the
        // number 1 is true.
        return string_ == "true";
    case ZinqBindingType::Undefined:
        break;
    }
    return false;
}

ZinqBindingLiteral ZinqBindingLiteral::coerceToInteger() const {
    // A number is returned as it is, because rebuilding it from intValue() would lose the
    // not-a-number flag.
    return type_ == ZinqBindingType::Number ? *this : number(intValue());
}

ZinqBindingLiteral ZinqBindingLiteral::coerceToBoolean() const {
    return boolean(boolValue());
}

ZinqBindingLiteral ZinqBindingLiteral::coerceToString() const {
    return type_ == ZinqBindingType::String ? *this : string(stringValue());
}

// Converts this value to the type of other, not the reverse. An undefined other gives no type to
// convert to, so the value stays as it is.
ZinqBindingLiteral ZinqBindingLiteral::coerceToMatchValue(const ZinqBindingLiteral& other) const {
    switch (other.type_) {
    case ZinqBindingType::Number:
        return coerceToInteger();
    case ZinqBindingType::Boolean:
        return coerceToBoolean();
    case ZinqBindingType::String:
        return coerceToString();
    case ZinqBindingType::Undefined:
        break;
    }
    return *this;
}

std::strong_ordering ZinqBindingLiteral::compare(const ZinqBindingLiteral& other) const {
    // An unresolved name on the left matches any text, so "~Name == 'x'" holds until Name is published.
    if (type_ == ZinqBindingType::Undefined &&
        (other.type_ == ZinqBindingType::String || other.type_ == ZinqBindingType::Undefined))
        return std::strong_ordering::equal;
    ZinqBindingLiteral left = *this;
    ZinqBindingLiteral right = other;
    // A number or boolean on the right decides the type; otherwise the left side does. The operand
    // order can therefore matter: 2 against true compares 1 with 1 and is equal, but true against
    // 2 compares 1 with 2 and is less.
    if (other.type_ == ZinqBindingType::Number || other.type_ == ZinqBindingType::Boolean)
        left = coerceToMatchValue(other);
    else
        right = other.coerceToMatchValue(*this);
    // Two texts are ordered by their bytes, with case counting, so "10" sorts before "9". The
    // comparison with 0 turns the int answer into an ordering.
    if (left.type_ == ZinqBindingType::String && right.type_ == ZinqBindingType::String)
        return left.string_.compare(right.string_) <=> 0;
    // Booleans are compared as 0 and 1 here, and an undefined left side has become 0 or false by
    // now.
    return left.intValue() <=> right.intValue();
}

ZinqBindingLiteral ZinqBindingLiteral::logicalNegative() const {
    return boolean(!boolValue());
}

ZinqBindingLiteral ZinqBindingLiteral::arithmaticNegative() const {
    // Widened before negating, because the negative of -2147483648 does not fit in 32 bits; it
    // wraps back to -2147483648.
    return wrapped(-std::int64_t{intValue()});
}

ZinqBindingLiteral ZinqBindingLiteral::modBy(const ZinqBindingLiteral& divisor) const {
    const std::int64_t d = divisor.intValue();
    // Undefined values and text without leading digits read as 0, so they end here too and never
    // reach the remainder.
    if (d == 0)
        return undefinedLiteral();
    // The sign follows the dividend: -7 and 3 give -1.
    return wrapped(std::int64_t{intValue()} % d);
}

ZinqBindingLiteral ZinqBindingLiteral::divideBy(const ZinqBindingLiteral& divisor) const {
    const std::int64_t d = divisor.intValue();
    if (d == 0)
        return undefinedLiteral();
    // Division truncates toward zero, so -7 by 2 gives -3. In 64 bits -2147483648 by -1 is well
    // defined, and the result then wraps.
    return wrapped(std::int64_t{intValue()} / d);
}

ZinqBindingLiteral ZinqBindingLiteral::multiplyBy(const ZinqBindingLiteral& other) const {
    // The product of two 32-bit values always fits in 64 bits; 65536 times 65536 is 4294967296,
    // which wraps to 0.
    return wrapped(std::int64_t{intValue()} * other.intValue());
}

ZinqBindingLiteral ZinqBindingLiteral::subtract(const ZinqBindingLiteral& subtrahend) const {
    return wrapped(std::int64_t{intValue()} - subtrahend.intValue());
}

// Adds numbers only and never joins text: "2" and "3" give 5.
ZinqBindingLiteral ZinqBindingLiteral::addTo(const ZinqBindingLiteral& other) const {
    return wrapped(std::int64_t{intValue()} + other.intValue());
}

ZinqBindingLiteral ZinqBindingLiteral::isNotEqual(const ZinqBindingLiteral& other) const {
    return boolean(compare(other) != 0);
}

ZinqBindingLiteral ZinqBindingLiteral::isEqual(const ZinqBindingLiteral& other) const {
    return boolean(compare(other) == 0);
}

ZinqBindingLiteral ZinqBindingLiteral::isGreaterThan(const ZinqBindingLiteral& other) const {
    return boolean(compare(other) > 0);
}

// An undefined left side compares equal to any text, so this and isLessOrEqual both hold for it.
ZinqBindingLiteral ZinqBindingLiteral::isGreaterOrEqual(const ZinqBindingLiteral& other) const {
    return boolean(compare(other) >= 0);
}

ZinqBindingLiteral ZinqBindingLiteral::isLessThan(const ZinqBindingLiteral& other) const {
    return boolean(compare(other) < 0);
}

ZinqBindingLiteral ZinqBindingLiteral::isLessOrEqual(const ZinqBindingLiteral& other) const {
    return boolean(compare(other) <= 0);
}

// Both sides are already values at this point, so the short circuit skips only a conversion, not
// an evaluation.
ZinqBindingLiteral ZinqBindingLiteral::thisAnd(const ZinqBindingLiteral& other) const {
    return boolean(boolValue() && other.boolValue());
}

ZinqBindingLiteral ZinqBindingLiteral::thisOr(const ZinqBindingLiteral& other) const {
    return boolean(boolValue() || other.boolValue());
}

// Differs from stringValue() for booleans, written as 1 and 0, and for undefined, written as
// "(null)"; numbers and texts read the same in both.
std::string ZinqBindingLiteral::description() const {
    switch (type_) {
    case ZinqBindingType::Undefined:
        return "(null)";
    case ZinqBindingType::Boolean:
        return number_ ? "1" : "0";
    case ZinqBindingType::Number:
    case ZinqBindingType::String:
        break;
    }
    return stringValue();
}
