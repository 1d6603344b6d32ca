/*
 * Covers the value type that carries a property of any kind. Equality is by number across the
 * numeric kinds and by identity for bindings, strings can be read as numbers or booleans, and a
 * description gives readable text for a value.
 */
#include "zinq/properties/ZinqPropertyValue.h"

#include "zinq/binding/ZinqBinding.h"

#include <gtest/gtest.h>

namespace {

TEST(ZinqPropertyValue, NumbersCompareByValueAcrossTheirKinds) {
    EXPECT_EQ(ZinqPropertyValue::boolean(true), ZinqPropertyValue::integer(1));
    EXPECT_EQ(ZinqPropertyValue::integer(2), ZinqPropertyValue::floating(2.0));
    EXPECT_NE(ZinqPropertyValue::integer(2), ZinqPropertyValue::floating(2.5));
    // A string never equals a number, even where it would read as the same one.
    EXPECT_NE(ZinqPropertyValue::integer(0), ZinqPropertyValue("0"));
    EXPECT_NE(ZinqPropertyValue(mac::Color::blackColor()), ZinqPropertyValue(mac::Color::clearColor()));
}

TEST(ZinqPropertyValue, BindingsAreEqualOnlyToThemselves) {
    auto binding = ZinqBinding::bindingWithAttribute("~1", {});
    EXPECT_EQ(ZinqPropertyValue(binding), ZinqPropertyValue(binding));
    // The same attribute text makes a second, separate binding, so the two values differ.
    EXPECT_NE(ZinqPropertyValue(binding), ZinqPropertyValue(ZinqBinding::bindingWithAttribute("~1", {})));
    EXPECT_EQ(ZinqPropertyValue(binding).description(), "~1 (1)");
}

// Reading stops at the first unfit character, and the integer drops the fraction: "  -3.75" gives
// -3. The boolean is not derived from the number alone, since "YES" is true while its integer is
// 0.
TEST(ZinqPropertyValue, StringsReadAsNumbersTheWayThePlatformDoes) {
    const struct {
        const char* text;
        std::int64_t integer;
        double real;
        bool boolean;
    } cases[] = {
        {"42abc", 42, 42.0, true}, {"  -3.75", -3, -3.75, true}, {"YES", 0, 0.0, true}, {"true", 0, 0.0, true},
        {"no", 0, 0.0, false},     {"007", 7, 7.0, true},        {"0", 0, 0.0, false},  {"", 0, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ZinqPropertyValue value(c.text);
        EXPECT_EQ(value.intValue(), c.integer);
        EXPECT_DOUBLE_EQ(value.floatValue(), c.real);
        EXPECT_EQ(value.boolValue(), c.boolean);
    }
}

TEST(ZinqPropertyValue, DescriptionsShowTheValue) {
    EXPECT_EQ(ZinqPropertyValue("Left").description(), "Left");
    EXPECT_EQ(ZinqPropertyValue::boolean(true).description(), "1");
    EXPECT_EQ(ZinqPropertyValue::floating(12.5).description(), "12.5");
    // The colour space comes first, then red, green, blue and alpha, here the default 1.
    EXPECT_EQ(ZinqPropertyValue(mac::Color::colorWithCalibratedRed(1, 0.5, 0)).description(),
              "NSCalibratedRGBColorSpace 1 0.5 0 1");
    // Other kinds have no string of their own.
    EXPECT_EQ(ZinqPropertyValue(mac::Color::blackColor()).string(), "");
}

} // namespace
