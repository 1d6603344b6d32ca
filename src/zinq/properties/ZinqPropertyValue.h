#pragma once
// One typed property value: what a property's text becomes once converted for the property's type, or a
// binding that stands for a "~" text not yet evaluated. Numbers keep their kind (integer for integers and
// enumeration indexes, boolean, float) but compare by value, as the platform's numbers do.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "mac/appkit/Color.h"
#include "mac/appkit/Cursor.h"
#include "zinq/properties/ZinqAnimationScript.h"
#include "zinq/properties/ZinqCharacterSet.h"

class ZinqBinding;

class ZinqPropertyValue {
public:
    enum class Kind { String, Integer, Boolean, Float, Color, Cursor, AnimationScript, CharacterSet, Binding };

    ZinqPropertyValue() = default; // the empty string
    ZinqPropertyValue(std::string text) : value_(std::move(text)) {}
    ZinqPropertyValue(const char* text) : value_(std::string(text ? text : "")) {}
    ZinqPropertyValue(mac::Color color) : value_(color) {}
    ZinqPropertyValue(mac::Cursor cursor) : value_(cursor) {}
    ZinqPropertyValue(std::shared_ptr<const ZinqAnimationScript> script);
    ZinqPropertyValue(std::shared_ptr<const ZinqCharacterSet> characters);
    ZinqPropertyValue(ZinqCharacterSet characters);
    ZinqPropertyValue(std::shared_ptr<ZinqBinding> binding);

    // Numbers are made with integer(), boolean() and floating(), which name their kind; a bare 0 would
    // otherwise become a null text.
    ZinqPropertyValue(std::nullptr_t) = delete;
    ZinqPropertyValue(int) = delete;
    ZinqPropertyValue(bool) = delete;
    ZinqPropertyValue(double) = delete;

    static ZinqPropertyValue integer(std::int64_t value);
    static ZinqPropertyValue boolean(bool value);
    static ZinqPropertyValue floating(double value);

    Kind kind() const;
    bool isString() const { return kind() == Kind::String; }
    bool isNumber() const;
    bool isColor() const { return kind() == Kind::Color; }
    bool isCursor() const { return kind() == Kind::Cursor; }
    bool isAnimationScript() const { return kind() == Kind::AnimationScript; }
    bool isCharacterSet() const { return kind() == Kind::CharacterSet; }
    bool isBinding() const { return kind() == Kind::Binding; }

    // The text of a string value; the empty string for any other kind.
    const std::string& string() const;
    // Numbers as themselves; a string read as the platform reads a number in text (leading integer, leading
    // float, "Y"/"T"/non-zero digit for true); anything else 0.
    std::int64_t intValue() const;
    double floatValue() const;
    bool boolValue() const;
    // The value of the kind; black, the arrow cursor, or null for a value of another kind.
    mac::Color color() const;
    mac::Cursor cursor() const;
    std::shared_ptr<const ZinqAnimationScript> animationScript() const;
    std::shared_ptr<const ZinqCharacterSet> characterSet() const;
    std::shared_ptr<ZinqBinding> binding() const;

    // What "%@" shows: a string as itself, numbers in decimal (booleans 1 and 0), a binding with its current
    // evaluation.
    std::string description() const;

    // Equal kinds compare by content (bindings by identity); numbers compare by value across their kinds.
    bool operator==(const ZinqPropertyValue& other) const;
    bool operator!=(const ZinqPropertyValue& other) const { return !(*this == other); }

private:
    struct Number {
        Kind kind;
        std::int64_t integer;
        double real;
        bool operator==(const Number&) const = default;
    };
    using Storage =
        std::variant<std::string, Number, mac::Color, mac::Cursor, std::shared_ptr<const ZinqAnimationScript>,
                     std::shared_ptr<const ZinqCharacterSet>, std::shared_ptr<ZinqBinding>>;
    explicit ZinqPropertyValue(Number number) : value_(number) {}

    Storage value_;
};

// Text-to-number readings shared by the property parser and string values (the platform's intValue,
// doubleValue and boolValue of a string): white space before the number is skipped, one sign is allowed and
// reading stops at the first character that does not belong; nothing readable gives 0.
namespace ZinqNumberText {
// Clamped to the 32-bit range.
int leadingInteger(std::string_view text);
double leadingFloat(std::string_view text);
bool leadingBoolean(std::string_view text);
} // namespace ZinqNumberText

void PrintTo(const ZinqPropertyValue& value, std::ostream* os);
