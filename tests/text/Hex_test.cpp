/*
 * Checks hex conversion both ways for single digits: a narrow or wide character to its value, and
 * the low four bits of a number to a digit character.
 */
#include "text/Hex.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex, DigitValuesNarrowAndWide) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (size_t i = 0; i < digits.size(); ++i) {
        SCOPED_TRACE(digits[i]);
        // The capitals start at index 16, so 'A' expects 16 - 6 = 10, the same as 'a' at index 10.
        const int expected = i < 16 ? static_cast<int>(i) : static_cast<int>(i) - 6;
        EXPECT_EQ(text::hexDigitValue(digits[i]), expected);
        EXPECT_EQ(text::hexDigitValue(static_cast<char32_t>(digits[i])), expected);
    }
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC1'})
        EXPECT_EQ(text::hexDigitValue(c), -1) << static_cast<int>(c);
    // A wide character whose low byte is a digit is no digit.
    EXPECT_EQ(text::hexDigitValue(static_cast<char32_t>(0x141)), -1);
}

TEST(Hex, DigitsOfTheLowFourBits) {
    EXPECT_EQ(text::hexDigit(0x0), '0');
    EXPECT_EQ(text::hexDigit(0xB), 'B');
    EXPECT_EQ(text::hexDigit(0xB, text::HexCase::Lower), 'b');
    EXPECT_EQ(text::hexDigit(0x1F), 'F');
}

} // namespace
