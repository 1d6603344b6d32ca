/*
 * Reads numbers out of the front of a text and holds one property value of any kind in a single
 * variant. When a value holds a string, intValue(), floatValue() and boolValue() pass it to the
 * readers in ZinqNumberText. A number carries an integer and a real form, both filled in when it
 * is made, so the accessors only pick one. kind() works from the variant's position and steers
 * description() and part of operator==. Scripts, character sets and bindings sit behind shared
 * pointers, so copies of a value share them.
 */
#include "zinq/properties/ZinqPropertyValue.h"

#include "zinq/binding/ZinqBinding.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace ZinqNumberText {

namespace {

std::size_t skipWhiteSpace(std::string_view text) {
    std::size_t position = 0;
    // The cast matters: isspace() is undefined for a negative char, which a byte above 127 becomes
    // where char is signed.
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
        ++position;
    return position;
}

bool isValueDigit(char character) {
    return character >= '0' && character <= '9';
}

} // namespace

int leadingInteger(std::string_view text) {
    std::size_t position = skipWhiteSpace(text);
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position] == '-';
        ++position;
    }
    std::int64_t magnitude = 0;
    for (; position < text.size() && isValueDigit(text[position]); ++position) {
        // Digits past the 32-bit limit are still consumed but no longer added, so the magnitude
        // stays below about 2.2e10 and cannot overflow 64 bits. The extra 1 admits 2147483648, the
        // magnitude of INT_MIN.
        if (magnitude <= static_cast<std::int64_t>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (text[position] - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Clamping waits until the sign is applied, because the two limits differ: "2147483648" gives
    // 2147483647, while "-2147483648" is kept exactly.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Finds the extent of the number by hand, then has from_chars convert just that part. The sign is
// handled here because from_chars accepts no leading "+".
double leadingFloat(std::string_view text) {
    std::size_t position = skipWhiteSpace(text);
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position] == '-';
        ++position;
    }
    // Only a plain decimal number counts: no "inf", "nan" or hexadecimal forms.
    const std::size_t start = position;
    std::size_t digits = 0;
    for (; position < text.size() && isValueDigit(text[position]); ++position)
        ++digits;
    if (position < text.size() && text[position] == '.') {
        ++position;
        for (; position < text.size() && isValueDigit(text[position]); ++position)
            ++digits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers, while "." or
    // "-" alone gives 0.
    if (digits == 0)
        return 0.0;
    bool negativeExponent = false;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        std::size_t exponent = position + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) {
            negativeExponent = text[exponent] == '-';
            ++exponent;
        }
        // The exponent joins the number only if at least one digit follows it. "2e" and "2e+x"
        // therefore read as 2, with position left at the "e".
        if (exponent < text.size() && isValueDigit(text[exponent])) {
            while (exponent < text.size() && isValueDigit(text[exponent]))
                ++exponent;
            position = exponent;
        }
    }
    double value = 0.0;
    const std::string_view number = text.substr(start, position - start);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // from_chars leaves value untouched when the result does not fit a double, so it is set here:
    // "1e999" becomes infinity and "1e-999" becomes 0.
    if (error == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

// Skips leading zeros and lets the next character decide. "007" and "+Yes" are true; "000", "No"
// and "0.5" are false, the last because the reading stops at the point.
bool leadingBoolean(std::string_view text) {
    std::size_t position = skipWhiteSpace(text);
    if (position < text.size() && (text[position] == '-' || text[position] == '+'))
        ++position;
    while (position < text.size() && text[position] == '0')
        ++position;
    if (position >= text.size())
        return false;
    const char character = text[position];
    return character == 'Y' || character == 'y' || character == 'T' || character == 't' ||
           (character >= '1' && character <= '9');
}

} // namespace ZinqNumberText

// A null script still makes a value of the AnimationScript kind, which description() shows as
// "(null)". The same holds for the character set and binding pointers below.
ZinqPropertyValue::ZinqPropertyValue(std::shared_ptr<const ZinqAnimationScript> script) : value_(std::move(script)) {}

ZinqPropertyValue::ZinqPropertyValue(std::shared_ptr<const ZinqCharacterSet> characters)
    : value_(std::move(characters)) {}

ZinqPropertyValue::ZinqPropertyValue(ZinqCharacterSet characters)
    : value_(std::shared_ptr<const ZinqCharacterSet>(std::make_shared<ZinqCharacterSet>(std::move(characters)))) {}

ZinqPropertyValue::ZinqPropertyValue(std::shared_ptr<ZinqBinding> binding) : value_(std::move(binding)) {}

// The real form is rounded for magnitudes above 2^53, so exact work on large integers has to use
// the integer form.
ZinqPropertyValue ZinqPropertyValue::integer(std::int64_t value) {
    return ZinqPropertyValue(Number{Kind::Integer, value, static_cast<double>(value)});
}

ZinqPropertyValue ZinqPropertyValue::boolean(bool value) {
    return ZinqPropertyValue(Number{Kind::Boolean, value ? 1 : 0, value ? 1.0 : 0.0});
}

ZinqPropertyValue ZinqPropertyValue::floating(double value) {
    std::int64_t integer = 0;
    // Converting a double outside the 64-bit range, or a NaN, to an integer is undefined, so those
    // keep 0 as their integer form. The bound lies just under 2^63, about 9.223e18. Other values
    // are cut toward zero: -2.9 gives -2.
    if (std::isfinite(value) && value < 9.2e18 && value > -9.2e18)
        integer = static_cast<std::int64_t>(value);
    return ZinqPropertyValue(Number{Kind::Float, integer, value});
}

// The case numbers are the positions of the alternatives in Storage, so reordering or inserting
// one there means changing this switch too. Numbers share one alternative and bring their own
// kind.
ZinqPropertyValue::Kind ZinqPropertyValue::kind() const {
    switch (value_.index()) {
    case 0:
        return Kind::String;
    case 1:
        return std::get<Number>(value_).kind;
    case 2:
        return Kind::Color;
    case 3:
        return Kind::Cursor;
    case 4:
        return Kind::AnimationScript;
    case 5:
        return Kind::CharacterSet;
    default:
        return Kind::Binding;
    }
}

bool ZinqPropertyValue::isNumber() const {
    return std::holds_alternative<Number>(value_);
}

const std::string& ZinqPropertyValue::string() const {
    // The function returns a reference, so the fall-back text must outlive the call; a local
    // string would dangle.
    static const std::string empty;
    const std::string* text = std::get_if<std::string>(&value_);
    return text ? *text : empty;
}

// A stored number gives its full 64-bit integer form, but a string is limited to the 32-bit range
// by leadingInteger(). "12px" gives 12.
std::int64_t ZinqPropertyValue::intValue() const {
    if (const Number* number = std::get_if<Number>(&value_))
        return number->integer;
    if (const std::string* text = std::get_if<std::string>(&value_))
        return ZinqNumberText::leadingInteger(*text);
    return 0;
}

double ZinqPropertyValue::floatValue() const {
    if (const Number* number = std::get_if<Number>(&value_))
        return number->real;
    if (const std::string* text = std::get_if<std::string>(&value_))
        return ZinqNumberText::leadingFloat(*text);
    return 0.0;
}

bool ZinqPropertyValue::boolValue() const {
    if (const Number* number = std::get_if<Number>(&value_))
        return number->kind == Kind::Float ? number->real != 0.0 : number->integer != 0;
    if (const std::string* text = std::get_if<std::string>(&value_))
        return ZinqNumberText::leadingBoolean(*text);
    return false;
}

mac::Color ZinqPropertyValue::color() const {
    const mac::Color* color = std::get_if<mac::Color>(&value_);
    return color ? *color : mac::Color::blackColor();
}

mac::Cursor ZinqPropertyValue::cursor() const {
    const mac::Cursor* cursor = std::get_if<mac::Cursor>(&value_);
    return cursor ? *cursor : mac::Cursor::arrowCursor();
}

std::shared_ptr<const ZinqAnimationScript> ZinqPropertyValue::animationScript() const {
    const auto* script = std::get_if<std::shared_ptr<const ZinqAnimationScript>>(&value_);
    return script ? *script : nullptr;
}

std::shared_ptr<const ZinqCharacterSet> ZinqPropertyValue::characterSet() const {
    const auto* characters = std::get_if<std::shared_ptr<const ZinqCharacterSet>>(&value_);
    return characters ? *characters : nullptr;
}

std::shared_ptr<ZinqBinding> ZinqPropertyValue::binding() const {
    const auto* binding = std::get_if<std::shared_ptr<ZinqBinding>>(&value_);
    return binding ? *binding : nullptr;
}

std::string ZinqPropertyValue::description() const {
    switch (kind()) {
    case Kind::String:
        return string();
    case Kind::Integer:
    case Kind::Boolean:
        return std::to_string(intValue());
    case Kind::Float: {
        char buffer[64];
        // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 shows as 0.3. The
        // longest output, with sign and exponent, fits the buffer easily.
        std::snprintf(buffer, sizeof buffer, "%.15g", floatValue());
        return buffer;
    }
    case Kind::Color:
        return color().description();
    case Kind::Cursor:
        return "<NSCursor " + std::string(cursor().name()) + ">";
    case Kind::AnimationScript:
        return animationScript() ? animationScript()->description() : std::string("(null)");
    case Kind::CharacterSet:
        return characterSet() ? characterSet()->description() : std::string("(null)");
    case Kind::Binding:
        return binding() ? binding()->description() : std::string("(null)");
    }
    return {};
}

bool ZinqPropertyValue::operator==(const ZinqPropertyValue& other) const {
    const Number* number = std::get_if<Number>(&value_);
    const Number* otherNumber = std::get_if<Number>(&other.value_);
    // Numbers are settled before the index check, since all number kinds share one alternative and
    // Storage's own comparison would also compare the kind. A number never equals a string, not
    // even 1 and "1".
    if (number || otherNumber) {
        if (!number || !otherNumber)
            return false;
        // Without a float involved the exact integers are compared, which keeps large neighbours
        // apart. Otherwise the real forms decide, so boolean true equals both integer 1 and float
        // 1.0.
        if (number->kind != Kind::Float && otherNumber->kind != Kind::Float)
            return number->integer == otherNumber->integer;
        return number->real == otherNumber->real;
    }
    if (value_.index() != other.value_.index())
        return false;
    switch (kind()) {
    case Kind::AnimationScript: {
        const auto mine = animationScript();
        const auto theirs = other.animationScript();
        // The same pointer, or null on both sides, is equal at once. Only two non-null objects are
        // compared by content, so null is never dereferenced.
        return mine == theirs || (mine && theirs && *mine == *theirs);
    }
    case Kind::CharacterSet: {
        const auto mine = characterSet();
        const auto theirs = other.characterSet();
        return mine == theirs || (mine && theirs && *mine == *theirs);
    }
    // Strings, colours and cursors compare with their own operators; a binding's shared pointer
    // compares by address.
    default:
        return value_ == other.value_;
    }
}

// Has the signature GoogleTest looks for when it prints a value.
void PrintTo(const ZinqPropertyValue& value, std::ostream* os) {
    *os << value.description();
}
