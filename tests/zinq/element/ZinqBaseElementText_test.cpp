// Text attributes of elements: the font from name, size, weight word and slant; the colour by state; the
// underline rule by system version; the paragraph style by direction and line breaking; a value's own direction.

#include "zinq/ZinqElementTestSupport.h"

#include "mac/Value.h"
#include "mac/appkit/Color.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Properties = std::map<std::string, std::string>;

// The default size of 13 scaled by 96/72, about 17.33; a FontSize of 12 passes through the same
// factor and becomes 16.
constexpr double kDefaultPoints = 13.0 * 96.0 / 72.0;

// Lets each test describe an element as a map of property strings, so that a table row can hold
// the whole input and the expected result side by side.
class ZinqTextAttributesTest : public ZinqElementTest {
protected:
    // Attaches the new panel to its parent before setting anything on it, so the setters already
    // run inside the tree. The map is walked in key order, not in the order written: with Text and
    // FontSize given, FontSize is set first. A case therefore can't be used to test the order in
    // which properties are set.
    std::shared_ptr<TestPanel> element(const Properties& properties, const std::shared_ptr<TestPanel>& parent = {}) {
        auto made = make();
        if (parent)
            parent->addChild(made);
        for (const auto& [name, value] : properties)
            made->setValueForProperty(value, name);
        return made;
    }
};

// Each row builds a fresh element and asks it for its font without a layout. The weight rows read
// against the numbers in TheWeightTables: heavy is 12, so the font is stepped up until the family
// has nothing heavier, which for Lucida Grande is already Bold. Rows without FontSize expect
// kDefaultPoints, so a change of the default shows up in nearly the whole table.
TEST_F(ZinqTextAttributesTest, FontsFollowNameSizeWeightAndSlant) {
    struct Case {
        const char* what;
        Properties properties;
        const char* fontName;
        double points;
    } cases[] = {
        {"nothing set: the system font at 13 pixels", {}, "LucidaGrande", kDefaultPoints},
        {"a size in pixels at 96 dots per inch", {{"FontSize", "12"}}, "LucidaGrande", 16.0},
        {"a family name", {{"FontName", "Helvetica"}}, "Helvetica", kDefaultPoints},
        {"a face name is stepped to the weight, Normal by default",
         {{"FontName", "Times-Bold"}},
         "Times-Roman",
         kDefaultPoints},
        {"a face name of the weight",
         {{"FontName", "Times-Bold"}, {"FontWeight", "Bold"}},
         "Times-Bold",
         kDefaultPoints},
        {"a font that is not installed: the system font of the size",
         {{"FontName", "Comic Sans"}, {"FontSize", "24"}},
         "LucidaGrande",
         32.0},
        {"bold in any case", {{"FontWeight", "BoLd"}}, "LucidaGrande-Bold", kDefaultPoints},
        {"book is not a word of the table: unchanged",
         {{"FontWeight", "book"}, {"FontName", "Helvetica Neue"}},
         "HelveticaNeue",
         kDefaultPoints},
        {"heavy steps through every weight to 12",
         {{"FontWeight", "heavy"}, {"FontName", "Helvetica Neue"}},
         "HelveticaNeue-CondensedBlack",
         kDefaultPoints},
        {"heavy stops where the family ends", {{"FontWeight", "heavy"}}, "LucidaGrande-Bold", kDefaultPoints},
        {"light (4) passes to 3, turns back and ends at 5",
         {{"FontWeight", "light"}, {"FontName", "Helvetica Neue"}},
         "HelveticaNeue",
         kDefaultPoints},
        {"ultralight (2)",
         {{"FontWeight", "UltraLight"}, {"FontName", "Helvetica Neue"}},
         "HelveticaNeue-UltraLight",
         kDefaultPoints},
        {"medium (6)",
         {{"FontWeight", "medium"}, {"FontName", "Helvetica Neue"}},
         "HelveticaNeue-Medium",
         kDefaultPoints},
        {"italic", {{"Italic", "true"}, {"FontName", "Helvetica"}}, "Helvetica-Oblique", kDefaultPoints},
        {"bold italic",
         {{"Italic", "true"}, {"FontWeight", "bold"}, {"FontName", "Helvetica"}},
         "Helvetica-BoldOblique",
         kDefaultPoints},
        {"italic of a family without italics keeps the font", {{"Italic", "true"}}, "LucidaGrande", kDefaultPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mac::Font font = element(c.properties)->font();
        EXPECT_EQ(font.fontName(), c.fontName);
        // Sizes are compared with a tolerance because the 96/72 factor has no exact binary form,
        // while the font name has to match exactly.
        EXPECT_NEAR(font.pointSize(), c.points, 1e-4);
    }

    // The font properties inherit: a tree follows the font set near its root.
    auto top = element({{"FontName", "Times"}, {"FontSize", "9"}, {"Italic", "true"}});
    // The element asked and its parent set nothing, so all three properties have to come from two
    // levels up. The size of 9 becomes 9 * 96 / 72 = 12 points. The unnamed parent is a temporary
    // that lives until the end of this statement, which is long enough for the lookup.
    EXPECT_EQ(element({}, element({}, top))->font(), mac::Font(*mac::Font::fontWithName("Times-Italic", 12.0)));
}

// The two lookups number the same words differently, so a number from one can't be used with the
// other: light is 4 in the first and 3 in the second, heavy is 12 and 11. A word that a table
// doesn't know gives 0, as book does in the first and normal in the second.
TEST_F(ZinqTextAttributesTest, TheWeightTables) {
    struct Case {
        const char* word;
        int table;    // what FontWeight accepts
        int extended; // the larger table
    } cases[] = {
        {"ultralight", 2, 1}, {"thin", 2, 2}, {"extralight", 3, 3},  {"light", 4, 3},   {"semilight", 5, 0},
        {"normal", 5, 0},     {"book", 0, 4}, {"regular", 0, 5},     {"medium", 6, 6},  {"demibold", 0, 7},
        {"semibold", 8, 8},   {"Bold", 9, 9}, {"extrabold", 10, 10}, {"heavy", 12, 11}, {"ultrabold", 12, 0},
        {"black", 0, 12},     {"fat", 0, 13}, {"obese", 0, 14},      {"", 0, 0},        {"boldest", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ZinqBaseElement::fontWeightForName(c.word), c.table);
        EXPECT_EQ(ZinqBaseElement::extendedFontWeightForName(c.word), c.extended);
    }
}

// The order of precedence is disabled, then highlighted, then the text colour. The third row sets
// the first two together, which is the only way to tell which of them wins.
TEST_F(ZinqTextAttributesTest, TheColourFollowsTheState) {
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    struct Case {
        const char* what;
        Properties parent;
        bool highlighted;
        std::optional<mac::Color> colour;
    } cases[] = {
        {"plain: the text colour", {}, false, mac::Color::textColor()},
        {"highlighted: white", {}, true, mac::Color::whiteColor()},
        {"a disabled ancestor wins over the highlight",
         {{"Disabled", "true"}},
         true,
         mac::Color::disabledControlTextColor()},
        {"an inherited text colour", {{"TextColor", "#ff0000"}}, false, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The properties go on the parent and the highlight on the child. The disabled and red
        // rows can therefore pass only if the child looks up the tree for Disabled and TextColor.
        auto parent = element(c.parent);
        auto child = element({}, parent);
        child->setHighlighted(c.highlighted);
        EXPECT_EQ(child->textAttributes().foregroundColor, c.colour);
    }

    // Outside a layout the attributes are built on every call.
    auto changing = element({});
    EXPECT_EQ(changing->textAttributes().foregroundColor, mac::Color::textColor());
    changing->setValueForProperty(std::string("#ff0000"), "TextColor");
    // The first call above has already produced attributes with the default colour; had they been
    // kept, this one would still see the old colour.
    EXPECT_EQ(changing->textAttributes().foregroundColor, red);
}

// The rule isn't a simple minimum version: 10.5 and 10.6 underline, 10.7 doesn't, and 10.8 does
// again. A single greater-than comparison can't replace it.
TEST_F(ZinqTextAttributesTest, UnderliningDependsOnTheSystemVersion) {
    struct Case {
        const char* version;
        bool underlines;
    } cases[] = {
        {"10.6.8", true}, {"10.5.0", true}, {"10.4.11", false}, {"10.7", false}, {"10.8.5", true}, {"", false},
    };
    testsupport::TempRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Only this file changes between the cases, and the expected answer changes with it. The
        // version must therefore be read again for each case; an answer remembered from the first
        // row would fail at 10.4.11.
        root.writeFile("/System/Library/CoreServices/SystemVersion.plist",
                       mac::serializePlist(mac::Value::dictionary({{"ProductVersion", c.version}})));
        EXPECT_EQ(ZinqBaseElement::allowUnderlineStyle(), c.underlines);
        const mac::TextAttributes underlined = element({{"Underline", "true"}})->textAttributes();
        // No underline is expressed as an unset optional, not as a style of 0, so the two must not
        // be mixed when attributes are compared.
        EXPECT_EQ(underlined.underlineStyle, c.underlines ? std::optional<int>(1) : std::nullopt);
        // A system that allows underlining doesn't switch it on: an element that didn't ask for it
        // has no style under any of the versions.
        EXPECT_EQ(element({})->textAttributes().underlineStyle, std::nullopt);
    }
}

// Two independent choices are tested. RightToLeft changes both the alignment and the writing
// direction, and otherwise both stay Natural. WordWrap is decided first: while it is on,
// TextClipping has no effect, and once it is off only CharacterEllipsis truncates the tail, while
// WordEllipsis clips.
TEST_F(ZinqTextAttributesTest, TheParagraphStyleFollowsDirectionAndLineBreaking) {
    struct Case {
        const char* what;
        Properties properties;
        mac::TextAlignment alignment;
        mac::WritingDirection direction;
        mac::LineBreakMode lineBreak;
    } cases[] = {
        {"the default: word wrapping",
         {},
         mac::TextAlignment::Natural,
         mac::WritingDirection::Natural,
         mac::LineBreakMode::WordWrapping},
        {"right to left",
         {{"LayoutDirection", "RightToLeft"}},
         mac::TextAlignment::Right,
         mac::WritingDirection::RightToLeft,
         mac::LineBreakMode::WordWrapping},
        {"no wrapping with an ellipsis",
         {{"WordWrap", "false"}, {"TextClipping", "CharacterEllipsis"}},
         mac::TextAlignment::Natural,
         mac::WritingDirection::Natural,
         mac::LineBreakMode::TruncatingTail},
        {"no wrapping with another clipping",
         {{"WordWrap", "false"}, {"TextClipping", "WordEllipsis"}},
         mac::TextAlignment::Natural,
         mac::WritingDirection::Natural,
         mac::LineBreakMode::Clipping},
        {"the clipping word only counts without wrapping",
         {{"TextClipping", "CharacterEllipsis"}},
         mac::TextAlignment::Natural,
         mac::WritingDirection::Natural,
         mac::LineBreakMode::WordWrapping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mac::TextAttributes attributes = element(c.properties)->textAttributes();
        // The lines below dereference the style, so a missing one has to end the test here.
        ASSERT_TRUE(attributes.paragraphStyle);
        EXPECT_EQ(attributes.paragraphStyle->alignment, c.alignment);
        EXPECT_EQ(attributes.paragraphStyle->baseWritingDirection, c.direction);
        EXPECT_EQ(attributes.paragraphStyle->lineBreakMode, c.lineBreak);
    }
}

TEST_F(ZinqTextAttributesTest, AttributedTextCarriesTheTextAndItsAttributes) {
    auto label = element({{"Text", "Hello world"}, {"FontSize", "12"}});
    const mac::AttributedString text = label->attributedText();
    EXPECT_EQ(text.string(), "Hello world");
    // The attributes of the string come from the same rules as textAttributes(), so the cases
    // tested above for that call hold for the drawn text too.
    EXPECT_EQ(text.attributesOfFirstRun(), label->textAttributes());
    // Headless metrics: half the point size per character, lines 1.25 point sizes high.
    EXPECT_EQ(text.size(), (mac::Size{88, 20}));
    // The full 88 doesn't fit in 60, so the text breaks into "Hello" and "world", each 5 * 8 = 40
    // wide, and two lines of 20 make 40. The space at the break isn't counted in the width.
    EXPECT_EQ(text.sizeWithMaxWidth(60), (mac::Size{40, 40})) << "wrapped after the space";
}

// A value (OwnDirection) keeps its own direction in its runs, whatever the page's; its paragraph stays the page's and
// its text is the value as given, with no mark in it (what a copy or a log takes from the element).
TEST_F(ZinqTextAttributesTest, AValueKeepsItsOwnDirectionAndItsText) {
    // The four rows combine both settings to show that they don't affect each other: ownDirection
    // follows OwnDirection alone, and the paragraph's direction follows LayoutDirection alone. The
    // sample text starts with digits, which have no strong direction, so by the Unicode
    // bidirectional rules a right-to-left paragraph would show it as "Home 2024" unless its run
    // keeps its own direction.
    const struct {
        const char* what;
        Properties properties;
        bool own;
        mac::WritingDirection direction;
    } cases[] = {
        {"a sentence", {{"Text", "2024 Home"}}, false, mac::WritingDirection::Natural},
        {"a value", {{"Text", "2024 Home"}, {"OwnDirection", "true"}}, true, mac::WritingDirection::Natural},
        {"a value on a right-to-left page",
         {{"Text", "2024 Home"}, {"OwnDirection", "true"}, {"LayoutDirection", "RightToLeft"}},
         true,
         mac::WritingDirection::RightToLeft},
        {"a sentence on a right-to-left page",
         {{"Text", "2024 Home"}, {"LayoutDirection", "RightToLeft"}},
         false,
         mac::WritingDirection::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = element(c.properties);
        const mac::AttributedString text = shown->attributedText();
        EXPECT_EQ(text.string(), "2024 Home");
        // The property is read back as well as the attributed string, since a direction mark added
        // to either would change what is copied or logged.
        EXPECT_EQ(shown->stringPropertyWithName("Text"), "2024 Home");
        EXPECT_EQ(text.attributesOfFirstRun().ownDirection, c.own);
        ASSERT_TRUE(text.attributesOfFirstRun().paragraphStyle);
        EXPECT_EQ(text.attributesOfFirstRun().paragraphStyle->baseWritingDirection, c.direction);
    }
    // Not inherited: a child of a value's panel is a sentence unless it says otherwise.
    const auto panel = element({{"OwnDirection", "true"}});
    // This differs from the font and colour properties above, which a child does take from its
    // parent.
    EXPECT_FALSE(element({{"Text", "Ready"}}, panel)->textAttributes().ownDirection);
}

} // namespace
