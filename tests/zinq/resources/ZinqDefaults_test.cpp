/*
 * Tests layered sets of default property values. A lookup starts with a set's own values and goes
 * on through its bases, the latest added first, each with its own bases, until one answers or
 * nullopt is returned. The global set ends that search for good: its table is backed by a type
 * set, which derives a neutral value from the property's type, so even an unknown name gets an
 * answer. Further tests cover conversion from text, the refusal of circular bases and the printed
 * form.
 */
#include "zinq/resources/ZinqDefaults.h"

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/resources/ZinqTypeDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names the set, because descriptions print the name and tests with several sets are easier to
// follow that way.
std::shared_ptr<ZinqDefaults> setOf(std::string name, ZinqDefaults::Properties properties) {
    auto set = ZinqDefaults::defaultsWithProperties(std::move(properties));
    set->setName(std::move(name));
    return set;
}

// The search goes deep before it goes back: own values, then style and its base grand, then class.
// "Id" is in both style and class, and style wins because it was added later; "Title" is found
// only at the end, in class.
TEST(ZinqDefaults, OwnValuesBeatBasesAndLaterBasesBeatEarlierOnes) {
    auto classDefaults = setOf("class", {{"Text", "class"}, {"Id", "class"}, {"Title", "class"}});
    auto grandBase = setOf("grand", {{"Comment", "grand"}});
    auto style = setOf("style", {{"Text", "style"}, {"Id", "style"}});
    style->addBaseDefaults(grandBase);
    auto element = setOf("Button.Big", {{"Text", "own"}});
    element->addBaseDefaults(classDefaults);
    element->addBaseDefaults(style);

    EXPECT_EQ(element->objectForKey("Text"), ZinqPropertyValue("own"));
    EXPECT_EQ(element->objectForKey("Id"), ZinqPropertyValue("style"));
    EXPECT_EQ(element->objectForKey("Comment"), ZinqPropertyValue("grand")) << "a base's own bases come before "
                                                                               "earlier bases";
    EXPECT_EQ(element->objectForKey("Title"), ZinqPropertyValue("class"));
    EXPECT_EQ(element->objectForKey("Url"), std::nullopt);
    // A fresh set has no link to the global defaults, so it answers nothing until values or bases
    // are added.
    EXPECT_EQ(ZinqDefaults::defaults()->objectForKey("Text"), std::nullopt);
}

TEST(ZinqDefaults, ValuesAndKeysAreConvertedByTheGlobalParserWithoutBindings) {
    // Each pair holds the text first and the property name second, the reverse of the maps passed
    // to setOf. The name selects the conversion, so "Center" becomes 1.
    auto defaults = ZinqDefaults::defaultsWithValuesAndKeys(
        {{"true", "IsTabStop"}, {"Center", "HorizontalAlignment"}, {"~Router", "Text"}, {"#00FF00", "TextColor"}});
    EXPECT_EQ(defaults->objectForKey("IsTabStop"), ZinqPropertyValue::boolean(true));
    EXPECT_EQ(defaults->objectForKey("HorizontalAlignment"), ZinqPropertyValue::integer(1));
    // The leading "~" is kept as plain text; defaults do not create bindings.
    EXPECT_EQ(defaults->objectForKey("Text"), ZinqPropertyValue("~Router"));
    EXPECT_EQ(defaults->objectForKey("TextColor"), ZinqPropertyValue(mac::Color::colorWithCalibratedRed(0, 1, 0)));
}

TEST(ZinqDefaults, GlobalDefaultsAnswerTheirTableThenTheTypesZero) {
    auto global = ZinqDefaults::globalDefaults();
    // Both calls return the same object, so a change made to it would be seen by every user of the
    // global set.
    EXPECT_EQ(global, ZinqDefaults::globalDefaults());
    EXPECT_EQ(global->name(), "global");
    ASSERT_EQ(global->baseDefaults().size(), 1u);
    EXPECT_EQ(global->baseDefaults()[0]->name(), "type");

    const mac::Color clear = mac::Color::clearColor();
    // The rows down to "WordWrap" come from the global table, the rest from the type set.
    // "NoSuchProperty" counts as a String and so gives an empty one, and an unlisted character set
    // allows all characters.
    const struct {
        std::string_view name;
        ZinqPropertyValue value;
    } cases[] = {
        {"AllowUnicodeCharacters", ZinqPropertyValue::boolean(true)},
        {"AnimationFrames", ZinqPropertyValue::integer(1)},
        {"BackgroundColor", clear},
        {"BorderColor", clear},
        {"CanClose", ZinqPropertyValue::boolean(true)},
        {"CanMaximize", ZinqPropertyValue::boolean(true)},
        {"CanMinimize", ZinqPropertyValue::boolean(true)},
        {"CanResize", ZinqPropertyValue::boolean(false)},
        {"DefaultColumnHorizontalAlignment", ZinqPropertyValue::integer(0)},
        {"DisabledTextColor", mac::Color::disabledControlTextColor()},
        {"DefaultColumnMaxWidth", ZinqPropertyValue::integer(1000000)},
        {"DefaultRowMaxHeight", ZinqPropertyValue::integer(1000000)},
        {"DefaultRowVerticalAlignment", ZinqPropertyValue::integer(0)},
        {"FontSize", ZinqPropertyValue::floating(13.0)},
        {"FontWeight", ZinqPropertyValue("Normal")},
        {"HighlightedBackgroundColor", mac::Color::selectedControlColor()},
        {"HorizontalAlignment", ZinqPropertyValue::integer(0)},
        {"HorizontalStretchMode", ZinqPropertyValue::integer(0)},
        {"LayoutDirection", ZinqPropertyValue::integer(0)},
        {"MaxHeight", ZinqPropertyValue::integer(1000000)},
        {"MaxItemsVisible", ZinqPropertyValue::integer(1000000)},
        {"MaxWidth", ZinqPropertyValue::integer(1000000)},
        {"MinItemsVisible", ZinqPropertyValue::integer(1)},
        {"IconTextPadding", ZinqPropertyValue::integer(4)},
        {"Opacity", ZinqPropertyValue::integer(255)},
        {"SelectedIndex", ZinqPropertyValue::integer(-1)},
        {"TextColor", mac::Color::textColor()},
        {"TintColor", clear},
        {"VerticalAlignment", ZinqPropertyValue::integer(0)},
        {"VerticalStretchMode", ZinqPropertyValue::integer(0)},
        {"Visible", ZinqPropertyValue::boolean(true)},
        {"HighlightedTextColor", mac::Color::whiteColor()},
        {"WordWrap", ZinqPropertyValue::boolean(true)},
        // from the type set
        {"MinWidth", ZinqPropertyValue::integer(0)},
        {"Id", ZinqPropertyValue("")},
        {"NoSuchProperty", ZinqPropertyValue("")},
        {"Disabled", ZinqPropertyValue::boolean(false)},
        {"BulletFontSize", ZinqPropertyValue::floating(0.0)},
        {"HoverTextColor", mac::Color::blackColor()},
        {"Cursor", mac::Cursor::arrowCursor()},
        {"AnimationScript", ZinqPropertyValue(std::shared_ptr<const ZinqAnimationScript>(
                                ZinqAnimationScript::animationScriptWithScript("")))},
        {"AllowedCharacters", ZinqCharacterSet::allCharacters()},
    };
    ZinqAssertionRecorder recorder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ZinqPropertyValue> value = global->objectForKey(c.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.value) << value->description();
        // Checked apart from equality, which would accept integer 0 where boolean false is
        // expected.
        EXPECT_EQ(value->kind(), c.value.kind());
    }
    // All seven enumerated properties have an entry in the global table, so the type set is never
    // asked for one and reports nothing. A new enumerated property needs an entry there too.
    EXPECT_TRUE(recorder.failures.empty());
    // Matches the number of rows for the global table above, so an entry added without a row is
    // noticed.
    EXPECT_EQ(global->properties().size(), 33u);
}

// An enumeration has no neutral value by type. Asked directly, the type set reports a failure and
// still returns a value, the empty string, which is not even an integer.
TEST(ZinqDefaults, TypeDefaultsOfAnEnumerationReportAndAnswerTheEmptyString) {
    ZinqAssertionRecorder recorder;
    ZinqTypeDefaults type;
    EXPECT_EQ(type.objectForKey("VerticalAlignment"), ZinqPropertyValue(""));
    EXPECT_EQ(recorder.failures, std::vector<std::string>{"false"});
}

// A circle of bases would make the lookup of a missing key run forever, so adding one is refused.
TEST(ZinqDefaults, ASetNeverBecomesItsOwnBase) {
    ZinqAssertionRecorder recorder;
    auto a = setOf("A", {});
    auto b = setOf("B", {});
    a->addBaseDefaults(b);
    // Refused because a already has b as a base; the circle would pass through two sets, not just
    // one.
    b->addBaseDefaults(a);
    a->addBaseDefaults(a);
    EXPECT_TRUE(b->baseDefaults().empty());
    EXPECT_EQ(a->baseDefaults().size(), 1u);
    // One failure for each refused call, while the first, valid link stays in place.
    EXPECT_EQ(recorder.failures.size(), 2u);
    // The search ends with no answer, which it could not do if either link had been accepted.
    EXPECT_EQ(a->objectForKey("Text"), std::nullopt);
}

TEST(ZinqDefaults, DescriptionShowsNameValuesAndBases) {
    auto base = setOf("Base", {});
    auto set = setOf("Title", {{"Text", "Hello"}});
    set->addBaseDefaults(base);
    const std::string description = set->description();
    // Only the beginning is fixed here; the values are searched for separately, so the test does
    // not depend on how the map is laid out.
    EXPECT_TRUE(description.starts_with("Name: Title\nProperties: ")) << description;
    EXPECT_NE(description.find("Hello"), std::string::npos) << description;
    // A base is printed in full inside braces, starting with its own name, so nested sets can be
    // told apart.
    EXPECT_NE(description.find("{\nName: Base\n"), std::string::npos) << description;
    // The closing braces of the base and of the list around it come last, which places the bases
    // after the properties.
    EXPECT_TRUE(description.ends_with("\n}\n}")) << description;
}

} // namespace
