/*
 * Converts the text of a markup attribute into a typed value, choosing the conversion by the
 * property's name. The names, enumeration words, cursors and colours come from constant lists that
 * are turned into lookup tables once, on first use, and shared by all parsers. A parser instance
 * adds just one thing, a reference to resources, which is asked for colours the built-in table
 * does not know. Enumeration, colour and cursor text that cannot be converted is reported and
 * replaced by a default, so a conversion still yields a value of the expected type.
 */
#include "zinq/properties/ZinqPropertyParser.h"

#include "text/Hex.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqResources.h"
#include "zinq/util/ZinqAssertion.h"

#include <array>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr std::string_view kClassName = "ZinqPropertyParser";

constexpr ZinqTypedProperty kPropertyTypes[] = {
#define ZINQ_PROPERTY(name, type) {#name, ZinqPropertyType::type},
#define ZINQ_TYPED_ONLY(name, type) ZINQ_PROPERTY(name, type)
#include "zinq/properties/ZinqPropertyTable.inc"
#undef ZINQ_TYPED_ONLY
#undef ZINQ_PROPERTY
};

// Names for which propertyInherits answers true. They are checked against constants, so a misspelt
// name fails to compile.
constexpr std::string_view kInheritingProperties[] = {
    ZinqPropertyName::DisabledTextColor, ZinqPropertyName::FontName,        ZinqPropertyName::FontSize,
    ZinqPropertyName::FontWeight,        ZinqPropertyName::Italic,          ZinqPropertyName::TextColor,
    ZinqPropertyName::Underline,         ZinqPropertyName::LayoutDirection,
};

// A word's position is the integer stored for it, so the order in these four lists is part of the
// value: "Right" is 2. The same word may differ between lists: "Center" is 1 as an alignment but 0
// as a stretch mode. Inserting or reordering words changes what existing integers mean.
constexpr std::string_view kHorizontalAlignmentWords[] = {"Left", "Center", "Right"};
constexpr std::string_view kVerticalAlignmentWords[] = {"Top", "Center", "Bottom"};
constexpr std::string_view kStretchModeWords[] = {"Center", "Stretch", "Tile", "NineGrid"};
constexpr std::string_view kLayoutDirectionWords[] = {"LeftToRight", "RightToLeft"};

struct EnumeratedPropertyEntry {
    std::string_view name;
    // A view of one of the constant word lists above, which live as long as the program, so copies
    // of the span stay valid in the tables.
    std::span<const std::string_view> words;
};

// A property typed as Enumeration in the property table needs an entry here too; without one no
// word matches and parseValue reports a failure and answers 0.
constexpr EnumeratedPropertyEntry kEnumeratedProperties[] = {
    {ZinqPropertyName::HorizontalAlignment, kHorizontalAlignmentWords},
    {ZinqPropertyName::DefaultColumnHorizontalAlignment, kHorizontalAlignmentWords},
    {ZinqPropertyName::VerticalAlignment, kVerticalAlignmentWords},
    {ZinqPropertyName::DefaultRowVerticalAlignment, kVerticalAlignmentWords},
    {ZinqPropertyName::HorizontalStretchMode, kStretchModeWords},
    {ZinqPropertyName::VerticalStretchMode, kStretchModeWords},
    {ZinqPropertyName::LayoutDirection, kLayoutDirectionWords},
};

struct CursorEntry {
    std::string_view name;
    mac::Cursor::Kind kind;
};

constexpr CursorEntry kCursors[] = {
#define ZINQ_CURSOR(name, kind) {#name, mac::Cursor::Kind::kind},
#include "zinq/properties/ZinqCursorTable.inc"
#undef ZINQ_CURSOR
};

struct ColorEntry {
    std::string_view name;
    // A function instead of a colour, so that the list can be constexpr while the platform is
    // asked for its colours at run time.
    mac::Color (*color)();
};

// Names are matched lower-cased. The platform's colours are read when the tables are built.
constexpr ColorEntry kColors[] = {
    {"black", [] { return mac::Color::colorWithCalibratedRed(0, 0, 0); }},
    {"blue", [] { return mac::Color::colorWithCalibratedRed(0, 0, 1); }},
    {"clear", [] { return mac::Color::clearColor(); }},
    {"transparent", [] { return mac::Color::clearColor(); }},
    {"cyan", [] { return mac::Color::colorWithCalibratedRed(0, 1, 1); }},
    {"darkgray", [] { return mac::Color::colorWithCalibratedWhite(1.0 / 3.0); }},
    {"darkgrey", [] { return mac::Color::colorWithCalibratedWhite(1.0 / 3.0); }},
    {"gray", [] { return mac::Color::colorWithCalibratedWhite(0.5); }},
    {"grey", [] { return mac::Color::colorWithCalibratedWhite(0.5); }},
    {"green", [] { return mac::Color::colorWithCalibratedRed(0, 1, 0); }},
    {"lightgray", [] { return mac::Color::colorWithCalibratedWhite(2.0 / 3.0); }},
    {"lightgrey", [] { return mac::Color::colorWithCalibratedWhite(2.0 / 3.0); }},
    {"magenta", [] { return mac::Color::colorWithCalibratedRed(1, 0, 1); }},
    {"orange", [] { return mac::Color::colorWithCalibratedRed(1, 0.5, 0); }},
    {"purple", [] { return mac::Color::colorWithCalibratedRed(0.5, 0, 0.5); }},
    {"red", [] { return mac::Color::colorWithCalibratedRed(1, 0, 0); }},
    {"white", [] { return mac::Color::colorWithCalibratedRed(1, 1, 1); }},
    {"yellow", [] { return mac::Color::colorWithCalibratedRed(1, 1, 0); }},
    {"disabledcontroltextcolor", [] { return mac::Color::disabledControlTextColor(); }},
    {"knob", [] { return mac::Color::knobColor(); }},
    {"selectedcontrolcolor", [] { return mac::Color::selectedControlColor(); }},
    {"shadow", [] { return mac::Color::shadowColor(); }},
    {"textcolor", [] { return mac::Color::textColor(); }},
    {"sysactivecaption", [] { return mac::Color::textColor(); }},
    {"syswindow", [] { return mac::Color::windowBackgroundColor(); }},
};

// The std::less<> comparators allow lookup by string_view without building a std::string first.
struct Tables {
    std::map<std::string, ZinqPropertyType, std::less<>> types;
    std::set<std::string, std::less<>> inheriting;
    std::map<std::string, std::span<const std::string_view>, std::less<>> enumerations;
    std::map<std::string, mac::Cursor, std::less<>> cursors;
    std::map<std::string, mac::Color, std::less<>> colors;
};

// The static is built on the first call, once even when several threads arrive together, and is
// const afterwards. System colours therefore keep the values they had at that moment. Since
// emplace ignores a key that is already present, the first of two entries with the same name wins.
const Tables& tables() {
    static const Tables built = [] {
        Tables t;
        for (const ZinqTypedProperty& entry : kPropertyTypes)
            t.types.emplace(entry.name, entry.type);
        for (const std::string_view name : kInheritingProperties)
            t.inheriting.emplace(name);
        for (const EnumeratedPropertyEntry& entry : kEnumeratedProperties)
            t.enumerations.emplace(entry.name, entry.words);
        for (const CursorEntry& entry : kCursors)
            t.cursors.emplace(entry.name, mac::Cursor(entry.kind));
        for (const ColorEntry& entry : kColors)
            t.colors.emplace(entry.name, entry.color());
        return t;
    }();
    return built;
}

// Colour names are ASCII, so ASCII folding is enough and does not depend on the host's locale.
std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    for (char& character : lower) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return lower;
}

} // namespace

// One shared instance, created on first use without passing any resources.
std::shared_ptr<ZinqPropertyParser> ZinqPropertyParser::globalParser() {
    static const std::shared_ptr<ZinqPropertyParser> parser = std::make_shared<ZinqPropertyParser>();
    return parser;
}

std::shared_ptr<ZinqPropertyParser>
ZinqPropertyParser::propertyParserWithResources(std::shared_ptr<ZinqResources> resources) {
    return std::make_shared<ZinqPropertyParser>(std::move(resources));
}

// For an owner that holds the parser itself: the weak reference avoids an ownership cycle. Once
// the resources are gone, colours are looked up in the built-in table alone.
std::shared_ptr<ZinqPropertyParser>
ZinqPropertyParser::propertyParserWithUnownedResources(std::weak_ptr<ZinqResources> resources) {
    auto parser = std::make_shared<ZinqPropertyParser>();
    parser->unownedResources_ = std::move(resources);
    return parser;
}

// The weak reference is copied from resources_, which therefore has to be initialised first.
// Lookups go through the weak one in both kinds of parser; resources_ keeps the object alive.
ZinqPropertyParser::ZinqPropertyParser(std::shared_ptr<ZinqResources> resources)
    : resources_(std::move(resources)), unownedResources_(resources_) {}

// Answers null when no resources were given or when unowned ones have been destroyed, so callers
// must test the result.
std::shared_ptr<ZinqResources> ZinqPropertyParser::resources() const {
    return unownedResources_.lock();
}

// An unlisted name counts as String, so parseValue keeps the text of an unknown property unchanged
// and reports nothing.
ZinqPropertyType ZinqPropertyParser::typeOfProperty(std::string_view name) {
    const auto& types = tables().types;
    const auto found = types.find(name);
    return found == types.end() ? ZinqPropertyType::String : found->second;
}

bool ZinqPropertyParser::propertyInherits(std::string_view name) {
    return tables().inheriting.contains(name);
}

std::span<const ZinqTypedProperty> ZinqPropertyParser::typedProperties() {
    return kPropertyTypes;
}

// The type found for the name selects the conversion. "Bottom" for VerticalAlignment, for example,
// is looked up in its word list and stored as the integer 2.
ZinqPropertyValue ZinqPropertyParser::parseValue(std::string_view text, std::string_view name) const {
    switch (typeOfProperty(name)) {
    case ZinqPropertyType::String:
        return std::string(text);
    case ZinqPropertyType::Enumeration: {
        const std::optional<int> index = parseValueForEnumeratedProperty(text, name);
        if (!index) {
            ZINQ_ASSERTION_FAILURE(
                kClassName, "parseValue:forProperty:", "Failed to parse %@ for enumerated property %@", text, name);
            // The first word of the list stands in for an unknown one: a misspelt
            // HorizontalAlignment becomes Left.
            return ZinqPropertyValue::integer(0);
        }
        return ZinqPropertyValue::integer(*index);
    }
    case ZinqPropertyType::Integer:
        return ZinqPropertyValue::integer(ZinqNumberText::leadingInteger(text));
    case ZinqPropertyType::Boolean:
        // Exactly "true" counts; "True", "1" and the empty text all give false, without a report.
        return ZinqPropertyValue::boolean(text == "true");
    case ZinqPropertyType::Float:
        return ZinqPropertyValue::floating(ZinqNumberText::leadingFloat(text));
    case ZinqPropertyType::Color: {
        const std::optional<mac::Color> color = parseColor(text);
        if (!color) {
            ZINQ_ASSERTION_FAILURE(kClassName, "parseValue:forProperty:", "Failed to parse %@ for property %@", text,
                                   name);
            return mac::Color::blackColor();
        }
        return *color;
    }
    case ZinqPropertyType::Cursor: {
        const std::optional<mac::Cursor> cursor = parseCursor(text);
        if (!cursor) {
            ZINQ_ASSERTION_FAILURE(kClassName, "parseValue:forProperty:", "Failed to parse %@ for property %@", text,
                                   name);
            return mac::Cursor::arrowCursor();
        }
        return *cursor;
    }
    case ZinqPropertyType::AnimationScript:
        // A malformed script raises no report here, because its parser keeps the steps it could
        // read, possibly none.
        return std::shared_ptr<const ZinqAnimationScript>(ZinqAnimationScript::animationScriptWithScript(text));
    case ZinqPropertyType::CharacterSet:
        return ZinqCharacterSet::characterSetWithCharactersInString(text);
    }
    return std::string(text);
}

// Compares case-sensitively. A name that is not an enumerated property has no words, so it answers
// none just like an unknown word.
std::optional<int> ZinqPropertyParser::parseValueForEnumeratedProperty(std::string_view word, std::string_view name) {
    const std::span<const std::string_view> words = wordsOfEnumeratedProperty(name);
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index] == word)
            return static_cast<int>(index);
    }
    return std::nullopt;
}

// The reverse of parseValueForEnumeratedProperty: 1 for LayoutDirection gives "RightToLeft".
// Unlike that method, it reports an unknown property or an index outside the list before answering
// none.
std::optional<std::string> ZinqPropertyParser::stringValueForEnumeratedProperty(std::int64_t index,
                                                                                std::string_view name) {
    const auto& enumerations = tables().enumerations;
    const auto found = enumerations.find(name);
    if (found == enumerations.end()) {
        ZINQ_ASSERTION_FAILURE(kClassName, "stringValue:forEnumeratedProperty:", "%@ is not an enum property.", name);
        return std::nullopt;
    }
    const std::span<const std::string_view> words = found->second;
    // The index is compared as a signed 64-bit number before the cast to size_t, which would turn
    // a negative one into a huge position.
    if (index < 0 || index >= static_cast<std::int64_t>(words.size())) {
        ZINQ_ASSERTION_FAILURE(
            kClassName, "stringValue:forEnumeratedProperty:", "%lld is outside the words of the enum property %@.",
            static_cast<long long>(index), name);
        return std::nullopt;
    }
    return std::string(words[static_cast<std::size_t>(index)]);
}

// An empty span means that the property is not enumerated; no report is made, so this can be used
// to ask.
std::span<const std::string_view> ZinqPropertyParser::wordsOfEnumeratedProperty(std::string_view name) {
    const auto& enumerations = tables().enumerations;
    const auto found = enumerations.find(name);
    if (found == enumerations.end())
        return {};
    return found->second;
}

// Tries "#RRGGBB", then the built-in names, then the resources. A built-in name thus hides a
// resource colour of the same name, in whatever case it is written.
std::optional<mac::Color> ZinqPropertyParser::parseColor(std::string_view text) const {
    if (text.starts_with('#')) {
        // Text that begins with "#" but is not six hex digits falls through, so "#fff" can still
        // be found as the id of a resource colour.
        if (std::optional<mac::Color> color = parseRGB(text))
            return color;
    }
    const auto& colors = tables().colors;
    if (const auto found = colors.find(asciiLowercase(text)); found != colors.end())
        return found->second;
    // The id is passed on as written, not lower-cased. The shared_ptr from resources() keeps the
    // store alive during the call.
    if (const std::shared_ptr<ZinqResources> store = resources())
        return store->colorForId(std::string(text));
    return std::nullopt;
}

// "#FF8000" gives the components 255, 128 and 0, which become about 1.0, 0.502 and 0.0. The length
// test comes first, so the fixed positions read below exist.
std::optional<mac::Color> ZinqPropertyParser::parseRGB(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    std::array<int, 3> components{};
    for (std::size_t pair = 0; pair < components.size(); ++pair) {
        // Pair 0 reads positions 1 and 2, pair 1 reads 3 and 4, pair 2 reads 5 and 6. A negative
        // digit value means the character is not a hex digit.
        const int high = text::hexDigitValue(text[1 + pair * 2]);
        const int low = text::hexDigitValue(text[2 + pair * 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        components[pair] = high * 16 + low;
    }
    return mac::Color::colorWithCalibratedRed(components[0] / 255.0, components[1] / 255.0, components[2] / 255.0);
}

// Cursor names are matched exactly, without the lower-casing that colour names get, and the
// resources are not consulted.
std::optional<mac::Cursor> ZinqPropertyParser::parseCursor(std::string_view text) {
    const auto& cursors = tables().cursors;
    const auto found = cursors.find(text);
    if (found == cursors.end())
        return std::nullopt;
    return found->second;
}
