/*
 * Pins down how a property's text becomes a typed value. The property name selects a type from a
 * static table, the type selects the conversion, and text that a conversion cannot use ends in a
 * fallback value, for some types with a reported failure. Table tests guard the names, types and
 * inheritance. Conversion tests run through parseValue, and further tests call the colour, RGB and
 * enumeration helpers directly. The last tests bind a parser to a resource store, which is asked
 * for a colour only after the built-in names and RGB texts, and check who keeps that store alive.
 */
#include "zinq/properties/ZinqPropertyParser.h"

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqResources.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Type = ZinqPropertyType;

// Components run from 0 to 1, so byte values in the cases below are divided by 255.
mac::Color rgb(double red, double green, double blue, double alpha = 1.0) {
    return mac::Color::colorWithCalibratedRed(red, green, blue, alpha);
}

// Compares with a tolerance because fractions such as 1/3 or 48/255 have no exact binary form, and
// two ways of computing them may differ in the last digits.
void expectColorNear(const mac::Color& actual, const mac::Color& expected) {
    EXPECT_NEAR(actual.redComponent(), expected.redComponent(), 1e-9);
    EXPECT_NEAR(actual.greenComponent(), expected.greenComponent(), 1e-9);
    EXPECT_NEAR(actual.blueComponent(), expected.blueComponent(), 1e-9);
    EXPECT_NEAR(actual.alphaComponent(), expected.alphaComponent(), 1e-9);
}

// Groups the table by type and checks it from three sides: no name twice within a type, the lookup
// agrees with the table, and no name under two types.
TEST(ZinqPropertyParserTables, EveryTypeHoldsItsNames) {
    std::map<Type, std::set<std::string>> byType;
    for (const ZinqTypedProperty& property : ZinqPropertyParser::typedProperties()) {
        // The second member of insert's result is false when the name was there already, so a
        // duplicate within one type fails here with its name.
        EXPECT_TRUE(byType[property.type].insert(std::string(property.name)).second) << property.name;
        EXPECT_EQ(ZinqPropertyParser::typeOfProperty(property.name), property.type) << property.name;
    }
    // A property added to or removed from the table needs its type's count changed here and the
    // total below as well. The counts add up to 193.
    const std::map<Type, std::size_t> expectedSizes = {
        {Type::String, 56},  {Type::Enumeration, 7},     {Type::Integer, 57},
        {Type::Boolean, 44}, {Type::Float, 2},           {Type::Color, 23},
        {Type::Cursor, 2},   {Type::AnimationScript, 1}, {Type::CharacterSet, 1},
    };
    for (const auto& [type, size] : expectedSizes) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_EQ(byType[type].size(), size);
    }
    // A set keeps a shared name once. With the sizes per type already checked, a name listed under
    // two types would make this union smaller than 193.
    std::set<std::string> all;
    for (const auto& [type, names] : byType)
        all.insert(names.begin(), names.end());
    EXPECT_EQ(all.size(), 193u) << "a name is listed under two types";
}

// A name that the table lacks is treated as a String. The lookup respects case, so "TextColor" is
// a Color while "textcolor" falls through to String.
TEST(ZinqPropertyParserTables, TypesOfNamedProperties) {
    const struct {
        std::string_view name;
        Type type;
    } cases[] = {
        {"TextColor", Type::Color},
        {"Lcid", Type::Integer},
        {"NoSuchProperty", Type::String},
        {"textcolor", Type::String},
        {"Id", Type::String},
        {"LayoutDirection", Type::Enumeration},
        {"Visible", Type::Boolean},
        {"FontSize", Type::Float},
        {"BulletFontSize", Type::Float},
        {"OverrideCursor", Type::Cursor},
        {"AnimationScript", Type::AnimationScript},
        {"AllowedCharacters", Type::CharacterSet},
        {"TopBorderColor", Type::Color},
        {"BottomBorderColor", Type::Color},
        {"FontWeight", Type::String},
        {"DisabledOpacity", Type::Integer},
        {"HideContentsFromOutsideSearchers", Type::Boolean},
        {"TeskDialogCobrandTarget", Type::String},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZinqPropertyParser::typeOfProperty(c.name), c.type);
    }
    EXPECT_EQ(ZinqPropertyName::TextColor, "TextColor");
    EXPECT_EQ(ZinqCursorName::SizeNWSE, "SizeNWSE");
}

// Collects the inheriting names from the whole table and compares the complete set, so a property
// that starts or stops inheriting fails the test without a row of its own.
TEST(ZinqPropertyParserTables, OnlyTheTextAndDirectionPropertiesInherit) {
    std::set<std::string> inheriting;
    for (const ZinqTypedProperty& property : ZinqPropertyParser::typedProperties()) {
        if (ZinqPropertyParser::propertyInherits(property.name))
            inheriting.insert(std::string(property.name));
    }
    EXPECT_EQ(inheriting, (std::set<std::string>{"DisabledTextColor", "FontName", "FontSize", "FontWeight", "Italic",
                                                 "TextColor", "Underline", "LayoutDirection"}));
    EXPECT_FALSE(ZinqPropertyParser::propertyInherits("BackgroundColor"));
    // Case matters here too: "FontSize" inherits and "fontsize" does not.
    EXPECT_FALSE(ZinqPropertyParser::propertyInherits("fontsize"));
}

// One row per conversion: the text, the property, the value it gives and the failure it reports, if any.
struct PropertyConversionCase {
    std::string_view text;
    std::string_view property;
    ZinqPropertyValue expected;
    // Empty means that the conversion must report nothing at all; otherwise this must be the one
    // and only failure.
    std::string failure;
};

class ZinqPropertyParserConversion : public testing::TestWithParam<PropertyConversionCase> {};

TEST_P(ZinqPropertyParserConversion, ConvertsByTheTypeOrFallsBack) {
    const PropertyConversionCase& c = GetParam();
    // Made before the parse, so that a failure reported during it lands in this list.
    ZinqAssertionRecorder recorder;
    const ZinqPropertyValue value = ZinqPropertyParser::globalParser()->parseValue(c.text, c.property);
    EXPECT_EQ(value, c.expected) << value.description();
    // Equality compares numbers by value across kinds, so boolean(true) equals integer(1). The
    // kind needs its own check, or a Boolean property that came back as an integer would pass.
    EXPECT_EQ(value.kind(), c.expected.kind());
    // The streamed text after an expectation is evaluated only when it fails, so front() is
    // reached only when the list has an entry.
    if (c.failure.empty())
        EXPECT_TRUE(recorder.failures.empty()) << recorder.failures.front();
    else
        EXPECT_EQ(recorder.failures, std::vector<std::string>{c.failure});
}

// An enumeration's value is the position of its word, so "Right" gives 2. Unusable text gives 0
// for an enumeration, black for a colour and the arrow for a cursor, each with a failure, whereas
// numbers and booleans fall back silently: "px" gives 0. Number reading stops at the first
// character that does not fit, so "-1.5e2x" is -150 and "3e" is 3, its exponent having no digits.
// Scripts compare by their steps, which is why "0-2:100" equals the spelled-out form, and
// character sets ignore order.
const PropertyConversionCase kConversions[] = {
    // strings, named or not
    {"Hello  ", "Text", ZinqPropertyValue("Hello  "), ""},
    {"~x", "Title", ZinqPropertyValue("~x"), ""},
    {"12", "Misspelt", ZinqPropertyValue("12"), ""},
    // enumerations: words matched exactly
    {"Right", "HorizontalAlignment", ZinqPropertyValue::integer(2), ""},
    {"Center", "DefaultRowVerticalAlignment", ZinqPropertyValue::integer(1), ""},
    {"NineGrid", "HorizontalStretchMode", ZinqPropertyValue::integer(3), ""},
    {"RightToLeft", "LayoutDirection", ZinqPropertyValue::integer(1), ""},
    {"right", "HorizontalAlignment", ZinqPropertyValue::integer(0),
     "Failed to parse right for enumerated property HorizontalAlignment"},
    {"", "VerticalStretchMode", ZinqPropertyValue::integer(0),
     "Failed to parse  for enumerated property VerticalStretchMode"},
    // integers: the leading number, clamped to 32 bits
    {"12px", "MinWidth", ZinqPropertyValue::integer(12), ""},
    {"px", "MinWidth", ZinqPropertyValue::integer(0), ""},
    {" \t-7 apples", "SelectedIndex", ZinqPropertyValue::integer(-7), ""},
    {"+5", "Lcid", ZinqPropertyValue::integer(5), ""},
    {"--5", "Lcid", ZinqPropertyValue::integer(0), ""},
    {"1033.9", "Lcid", ZinqPropertyValue::integer(1033), ""},
    {"99999999999", "MaxWidth", ZinqPropertyValue::integer(INT_MAX), ""},
    {"-99999999999999999999999", "MaxWidth", ZinqPropertyValue::integer(INT_MIN), ""},
    // booleans: only "true"
    {"true", "Visible", ZinqPropertyValue::boolean(true), ""},
    {"True", "Visible", ZinqPropertyValue::boolean(false), ""},
    {"1", "Checked", ZinqPropertyValue::boolean(false), ""},
    {" true", "Checked", ZinqPropertyValue::boolean(false), ""},
    // floats: the leading number
    {"12.5", "FontSize", ZinqPropertyValue::floating(12.5), ""},
    {" .5pt", "BulletFontSize", ZinqPropertyValue::floating(0.5), ""},
    {"-1.5e2x", "FontSize", ZinqPropertyValue::floating(-150.0), ""},
    {"3e", "FontSize", ZinqPropertyValue::floating(3.0), ""},
    {"inf", "FontSize", ZinqPropertyValue::floating(0.0), ""},
    {"big", "FontSize", ZinqPropertyValue::floating(0.0), ""},
    // colours
    {"#FF8000", "TextColor", rgb(1, 128.0 / 255.0, 0), ""},
    {"#ff8000", "TextColor", rgb(1, 128.0 / 255.0, 0), ""},
    {"Transparent", "BackgroundColor", mac::Color::clearColor(), ""},
    {"RED", "TopBorderColor", rgb(1, 0, 0), ""},
    {"#FF80", "TextColor", mac::Color::blackColor(), "Failed to parse #FF80 for property TextColor"},
    {"#GG8000", "TextColor", mac::Color::blackColor(), "Failed to parse #GG8000 for property TextColor"},
    {"Brand", "TextColor", mac::Color::blackColor(), "Failed to parse Brand for property TextColor"},
    // cursors: names matched exactly
    {"Hand", "Cursor", mac::Cursor::pointingHandCursor(), ""},
    {"hand", "Cursor", mac::Cursor::arrowCursor(), "Failed to parse hand for property Cursor"},
    {"", "OverrideCursor", mac::Cursor::arrowCursor(), "Failed to parse  for property OverrideCursor"},
    // scripts and character sets
    {"0-2:100", "AnimationScript",
     ZinqPropertyValue(std::shared_ptr<const ZinqAnimationScript>(
         ZinqAnimationScript::animationScriptWithScript("0:100,1:100,2:100"))),
     ""},
    {"0123456789", "AllowedCharacters", ZinqCharacterSet::characterSetWithCharactersInString("9876543210"), ""},
};

// Each row runs as a test of its own, so one failing conversion does not hide the rows after it.
INSTANTIATE_TEST_SUITE_P(EveryType, ZinqPropertyParserConversion, testing::ValuesIn(kConversions));

TEST(ZinqPropertyParser, CharacterSetsHoldTheCharactersOfTheText) {
    const ZinqPropertyValue digits = ZinqPropertyParser::globalParser()->parseValue("0123456789", "AllowedCharacters");
    // An assertion rather than an expectation, because the next lines dereference the set.
    ASSERT_TRUE(digits.characterSet());
    EXPECT_EQ(digits.characterSet()->characters().size(), 10u);
    // Repeated characters do not matter: both 2s of "2024" are members. In "20a4" the single "a"
    // is enough to make the answer false.
    EXPECT_TRUE(digits.characterSet()->containsAllCharactersOf("2024"));
    EXPECT_FALSE(digits.characterSet()->containsAllCharactersOf("20a4"));

    // The text is read as UTF-8, so a letter of two bytes counts as one character. The byte 0xff
    // never occurs in valid UTF-8 and becomes the replacement character U+FFFD instead of ending
    // the conversion.
    const ZinqPropertyValue accents = ZinqPropertyParser::globalParser()->parseValue("äé\xff", "AllowedCharacters");
    EXPECT_TRUE(accents.characterSet()->characterIsMember(U'ä'));
    EXPECT_TRUE(accents.characterSet()->characterIsMember(U'\uFFFD'));
    EXPECT_FALSE(accents.characterSet()->characterIsMember(U'a'));
}

// The words stand in the order of their numbers, and both directions must agree: "Bottom" gives 2
// and 2 gives "Bottom". Reordering a list would change the integer that a text is converted to.
TEST(ZinqPropertyParser, EnumerationWordsRoundTrip) {
    const struct {
        std::string_view property;
        std::vector<std::string> words;
    } cases[] = {
        {"HorizontalAlignment", {"Left", "Center", "Right"}},
        {"DefaultColumnHorizontalAlignment", {"Left", "Center", "Right"}},
        {"VerticalAlignment", {"Top", "Center", "Bottom"}},
        {"DefaultRowVerticalAlignment", {"Top", "Center", "Bottom"}},
        {"HorizontalStretchMode", {"Center", "Stretch", "Tile", "NineGrid"}},
        {"VerticalStretchMode", {"Center", "Stretch", "Tile", "NineGrid"}},
        {"LayoutDirection", {"LeftToRight", "RightToLeft"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // The loop below visits only the words listed here, so the sizes are compared first to
        // catch a word that the parser has in addition.
        ASSERT_EQ(ZinqPropertyParser::wordsOfEnumeratedProperty(c.property).size(), c.words.size());
        for (std::size_t index = 0; index < c.words.size(); ++index) {
            EXPECT_EQ(ZinqPropertyParser::parseValueForEnumeratedProperty(c.words[index], c.property),
                      static_cast<int>(index));
            EXPECT_EQ(ZinqPropertyParser::stringValueForEnumeratedProperty(static_cast<int>(index), c.property),
                      c.words[index]);
        }
    }
    // Unlike parseValue, which turns a failed enumeration into 0, this helper answers nullopt, so
    // a caller can tell a failure from the first word.
    EXPECT_EQ(ZinqPropertyParser::parseValueForEnumeratedProperty("Left", "TextColor"), std::nullopt);
    EXPECT_EQ(ZinqPropertyParser::parseValueForEnumeratedProperty("left", "HorizontalAlignment"), std::nullopt);
}

// Two different misuses give nullopt and a failure: a property that is not enumerated, and an
// index outside the property's words.
TEST(ZinqPropertyParser, WordsOfAnIndexThatIsNoWordAreNone) {
    ZinqAssertionRecorder recorder;
    EXPECT_EQ(ZinqPropertyParser::stringValueForEnumeratedProperty(0, "TextColor"), std::nullopt);
    // Taking the failures also empties the recorder, so the count at the end covers just the two
    // calls that follow.
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"TextColor is not an enum property."});
    // Four words have the indexes 0 to 3, which makes 4 the first one past the end.
    EXPECT_EQ(ZinqPropertyParser::stringValueForEnumeratedProperty(4, "VerticalStretchMode"), std::nullopt);
    EXPECT_EQ(ZinqPropertyParser::stringValueForEnumeratedProperty(-1, "LayoutDirection"), std::nullopt);
    EXPECT_EQ(recorder.failures.size(), 2u);
}

// Colour names match in any mix of cases, unlike property names, enumeration words and cursor
// names. The rows from "disabledControlTextColor" on are compared with the platform's own colours
// and not with fixed components, so they hold whatever the theme supplies.
TEST(ZinqPropertyParser, ColourNamesIgnoreCaseAndPlatformColoursComeFromTheTheme) {
    // Dark gray has one third in each component, light gray two thirds and plain gray one half.
    const double third = 1.0 / 3.0;
    const struct {
        std::string_view name;
        mac::Color color;
    } cases[] = {
        {"black", rgb(0, 0, 0)},
        {"blue", rgb(0, 0, 1)},
        {"clear", rgb(0, 0, 0, 0)},
        {"transparent", rgb(0, 0, 0, 0)},
        {"cyan", rgb(0, 1, 1)},
        {"darkgray", rgb(third, third, third)},
        {"DarkGrey", rgb(third, third, third)},
        {"gray", rgb(0.5, 0.5, 0.5)},
        {"grey", rgb(0.5, 0.5, 0.5)},
        {"green", rgb(0, 1, 0)},
        {"lightgray", rgb(2 * third, 2 * third, 2 * third)},
        {"LIGHTGREY", rgb(2 * third, 2 * third, 2 * third)},
        {"magenta", rgb(1, 0, 1)},
        {"orange", rgb(1, 0.5, 0)},
        {"purple", rgb(0.5, 0, 0.5)},
        {"red", rgb(1, 0, 0)},
        {"white", rgb(1, 1, 1)},
        {"yellow", rgb(1, 1, 0)},
        {"disabledControlTextColor", mac::Color::disabledControlTextColor()},
        {"knob", mac::Color::knobColor()},
        {"selectedControlColor", mac::Color::selectedControlColor()},
        {"shadow", mac::Color::shadowColor()},
        {"textColor", mac::Color::textColor()},
        {"sysActiveCaption", mac::Color::textColor()},
        {"sysWindow", mac::Color::windowBackgroundColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<mac::Color> color = ZinqPropertyParser::globalParser()->parseColor(c.name);
        // Stops the test at an unknown name, since the next line dereferences the result.
        ASSERT_TRUE(color);
        expectColorNear(*color, c.color);
    }
    // The whole name has to match; beginning with "red" is not enough.
    EXPECT_EQ(ZinqPropertyParser::globalParser()->parseColor("reddish"), std::nullopt);
}

// The form is a "#" and three pairs of digits, each pair read as a byte and divided by 255:
// "#102030" holds 16, 32 and 48.
TEST(ZinqPropertyParser, RGBTextsAreExactlySevenCharactersOfHexadecimalPairs) {
    expectColorNear(*ZinqPropertyParser::parseRGB("#102030"), rgb(16 / 255.0, 32 / 255.0, 48 / 255.0));
    expectColorNear(*ZinqPropertyParser::parseRGB("#FfFfFf"), rgb(1, 1, 1));
    // "#FF80 0" and "#-F8000" have the right length of seven, but a space or a sign is no
    // hexadecimal digit. A lenient number reader might accept them, so the digits must be checked
    // one by one.
    for (const std::string_view text : {"#FF80", "#FF80000", "FF8000", "#FF80 0", "#-F8000", "#FF800G", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZinqPropertyParser::parseRGB(text), std::nullopt);
    }
}

// Names for which no closer shape is used, such as "Wait" or "SizeAll", are still known names that
// map to the arrow. An unknown name gives the arrow as well, but with a reported failure, as the
// conversion rows for "hand" show.
TEST(ZinqPropertyParser, EveryCursorNameHasItsCursor) {
    using Kind = mac::Cursor::Kind;
    const std::map<std::string, Kind> expected = {
        {"Arrow", Kind::Arrow},
        {"Default", Kind::Arrow},
        {"Wait", Kind::Arrow},
        {"SizeNWSE", Kind::Arrow},
        {"SizeNESW", Kind::Arrow},
        {"SizeAll", Kind::Arrow},
        {"No", Kind::Arrow},
        {"AppStarting", Kind::Arrow},
        {"Help", Kind::Arrow},
        {"Hand", Kind::PointingHand},
        {"IBeam", Kind::IBeam},
        {"Cross", Kind::Crosshair},
        {"UpArrow", Kind::ResizeUp},
        {"SizeWE", Kind::ResizeLeftRight},
        {"SizeNS", Kind::ResizeUpDown},
    };
    for (const auto& [name, kind] : expected) {
        SCOPED_TRACE(name);
        const ZinqPropertyValue value = ZinqPropertyParser::globalParser()->parseValue(name, "Cursor");
        EXPECT_EQ(value, ZinqPropertyValue(mac::Cursor(kind)));
    }
}

// A store that knows one colour id and records what it was asked.
class OneColorStore : public ZinqResources {
public:
    std::optional<mac::Color> colorForId(const std::string& colorId) override {
        // Recorded before the comparison, so ids that the store does not know appear in the list
        // too.
        asked.push_back(colorId);
        if (colorId == "Brand")
            return rgb(0.1, 0.2, 0.3);
        return std::nullopt;
    }
    std::vector<std::string> asked;
};

// Shows the order of a colour lookup, with the store as the last resort. Ids respect case although
// the built-in names do not: "Brand" is found, while "brand" is asked for, missed and replaced by
// black with a failure.
TEST(ZinqPropertyParser, ColourIdsOfTheBoundStoreAreMatchedAsWritten) {
    auto store = std::make_shared<OneColorStore>();
    auto parser = ZinqPropertyParser::propertyParserWithResources(store);
    ZinqAssertionRecorder recorder;

    EXPECT_EQ(parser->parseValue("Brand", "Color"), ZinqPropertyValue(rgb(0.1, 0.2, 0.3)));
    EXPECT_EQ(parser->parseValue("brand", "Color"), ZinqPropertyValue(mac::Color::blackColor()));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"Failed to parse brand for property Color"});
    // Names and RGB texts never reach the store.
    EXPECT_EQ(parser->parseValue("White", "Color"), ZinqPropertyValue(rgb(1, 1, 1)));
    EXPECT_EQ(parser->parseValue("#000000", "Color"), ZinqPropertyValue(rgb(0, 0, 0)));
    // The exact list also proves that each unknown text is asked for once and that the id arrives
    // unchanged.
    EXPECT_EQ(store->asked, (std::vector<std::string>{"Brand", "brand"}));
}

// A store that holds its own parser must not be held strongly by it, since two shared pointers in
// a circle would never free either object. The unowned form avoids that circle.
TEST(ZinqPropertyParser, AParserKeepsItsStoreUnlessItIsTheStoresOwn) {
    auto store = std::make_shared<OneColorStore>();
    // A weak pointer watches the store's lifetime without prolonging it.
    std::weak_ptr<OneColorStore> watch = store;
    auto owning = ZinqPropertyParser::propertyParserWithResources(store);
    auto unowned = ZinqPropertyParser::propertyParserWithUnownedResources(store);
    store.reset();
    // With the local pointer gone, the owning parser alone keeps the store alive, and through it
    // the unowned parser still sees the store.
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(unowned->resources());
    owning.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(unowned->resources(), nullptr);
    // Without its store the parser still works; an id simply finds no colour.
    EXPECT_EQ(unowned->parseColor("Brand"), std::nullopt);
}

} // namespace
