#pragma once
// Knows the type of every property name and turns markup text into typed values. Conversions never fail for a
// text: what does not convert gives the type's fall-back value (0, black, the arrow cursor) and an assertion
// failure on the console. The tables are built once per process and only read afterwards.
//
// A parser may be bound to a resource store, whose `Color` ids then stand for colours too. The parsers that
// elements use keep their store alive (elements outlive the markup parser that made them); the store's own
// parser refers to it without keeping it, or the two would keep each other alive for ever.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mac/appkit/Color.h"
#include "zinq/properties/ZinqPropertyValue.h"

class ZinqResources;

enum class ZinqPropertyType {
    String = 0,
    Enumeration = 1,
    Integer = 2,
    Boolean = 3,
    Float = 4,
    Color = 5,
    Cursor = 6,
    AnimationScript = 7,
    CharacterSet = 8,
};

struct ZinqTypedProperty {
    std::string_view name;
    ZinqPropertyType type;
};

class ZinqPropertyParser {
public:
    // The shared parser without resources, made on first use and kept for the life of the process.
    static std::shared_ptr<ZinqPropertyParser> globalParser();
    static std::shared_ptr<ZinqPropertyParser> propertyParserWithResources(std::shared_ptr<ZinqResources> resources);
    // A parser that asks the store for colours while it exists but does not keep it.
    static std::shared_ptr<ZinqPropertyParser>
    propertyParserWithUnownedResources(std::weak_ptr<ZinqResources> resources);

    explicit ZinqPropertyParser(std::shared_ptr<ZinqResources> resources = nullptr);

    std::shared_ptr<ZinqResources> resources() const;

    // The type of a property; the string type for a name that is not a typed property.
    static ZinqPropertyType typeOfProperty(std::string_view name);
    static bool propertyInherits(std::string_view name);
    // Every typed property name with its type, in the table's order (for tools that list properties).
    static std::span<const ZinqTypedProperty> typedProperties();

    // The text converted by the property's type. A text of none has no value; callers keep that absence.
    ZinqPropertyValue parseValue(std::string_view text, std::string_view name) const;

    // The index of the word in the property's enumeration; none when the property has no enumeration or the
    // word (matched exactly, case included) is not one of its words.
    static std::optional<int> parseValueForEnumeratedProperty(std::string_view word, std::string_view name);
    // The word at the index; none, with an assertion failure, when the property has no enumeration or the index
    // is outside its words.
    static std::optional<std::string> stringValueForEnumeratedProperty(std::int64_t index, std::string_view name);
    // The words of the property's enumeration; empty when it has none.
    static std::span<const std::string_view> wordsOfEnumeratedProperty(std::string_view name);

    // A "#rrggbb" text, a colour name (any case), or a colour id of the bound store (as written).
    std::optional<mac::Color> parseColor(std::string_view text) const;
    // Exactly "#" and three pairs of hexadecimal digits; anything else is no colour.
    static std::optional<mac::Color> parseRGB(std::string_view text);
    // The cursor of a cursor name (matched exactly).
    static std::optional<mac::Cursor> parseCursor(std::string_view text);

private:
    std::shared_ptr<ZinqResources> resources_;
    std::weak_ptr<ZinqResources> unownedResources_;
};
