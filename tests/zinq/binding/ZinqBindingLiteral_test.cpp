/*
 * Checks the values that binding expressions work with: how a literal converts between undefined,
 * number, boolean and string, and how operators compute on the results. Conversions are tested
 * directly on literals, while arithmetic goes through an operation node built from two integer
 * expressions, so evaluation is covered as well. Numbers stay within 32 bits throughout: text out
 * of range is clamped to the nearest limit, whereas arithmetic wraps around. An operator code
 * outside the known set still evaluates, to undefined, after reporting itself.
 */
#include "zinq/binding/ZinqBindingLiteral.h"

#include "zinq/ZinqAssertionRecorder.h"

#include "zinq/binding/ZinqBindingOperation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One literal with the results of its conversions. The description is kept apart from the text
// because they differ for undefined, "(null)" against "undefined", and for booleans, "1" against
// "true".
struct ConversionCase {
    std::string name;
    ZinqBindingLiteral literal;
    std::int32_t number;
    bool boolean;
    std::string text;
    std::string description;
};

TEST(ZinqBindingLiteral, ConvertsBetweenTheFourTypes) {
    // Text becomes a number by its leading part: blanks, one optional sign, then digits up to the
    // first other character, so " \t-17abc" gives -17 and "--8" gives 0. Text becomes true just
    // when it is exactly "true". The string "1" is therefore false although its number is 1, while
    // the number -42 is true for being nonzero.
    const ConversionCase cases[] = {
        {"undefined", ZinqBindingLiteral::undefinedLiteral(), 0, false, "undefined", "(null)"},
        {"zero", ZinqBindingLiteral::number(0), 0, false, "0", "0"},
        {"negative", ZinqBindingLiteral::number(-42), -42, true, "-42", "-42"},
        {"MinInt", ZinqBindingLiteral::number(INT32_MIN), INT32_MIN, true, "-2147483648", "-2147483648"},
        {"true", ZinqBindingLiteral::trueLiteral(), 1, true, "true", "1"},
        {"false", ZinqBindingLiteral::falseLiteral(), 0, false, "false", "0"},
        {"digits", ZinqBindingLiteral::string("42"), 42, false, "42", "42"},
        {"leading space and sign", ZinqBindingLiteral::string(" \t-17abc"), -17, false, " \t-17abc", " \t-17abc"},
        {"plus sign", ZinqBindingLiteral::string("+8"), 8, false, "+8", "+8"},
        {"two signs", ZinqBindingLiteral::string("--8"), 0, false, "--8", "--8"},
        {"no digits", ZinqBindingLiteral::string("abc"), 0, false, "abc", "abc"},
        {"too large", ZinqBindingLiteral::string("99999999999"), INT32_MAX, false, "99999999999", "99999999999"},
        {"too small", ZinqBindingLiteral::string("-99999999999"), INT32_MIN, false, "-99999999999", "-99999999999"},
        {"text true", ZinqBindingLiteral::string("true"), 0, true, "true", "true"},
        {"text TRUE", ZinqBindingLiteral::string("TRUE"), 0, false, "TRUE", "TRUE"},
        {"text true with space", ZinqBindingLiteral::string("true "), 0, false, "true ", "true "},
        {"text 1", ZinqBindingLiteral::string("1"), 1, false, "1", "1"},
        {"not a number", ZinqBindingLiteral::nanLiteral(), 0, false, "nan", "nan"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.literal.intValue(), c.number);
        EXPECT_EQ(c.literal.boolValue(), c.boolean);
        EXPECT_EQ(c.literal.stringValue(), c.text);
        EXPECT_EQ(c.literal.description(), c.description);
        // The type is checked along with the value, because the unconverted literal would already
        // answer intValue() with the same number.
        EXPECT_EQ(c.literal.coerceToInteger().type(), ZinqBindingType::Number);
        EXPECT_EQ(c.literal.coerceToInteger().intValue(), c.number);
        EXPECT_EQ(c.literal.coerceToBoolean().type(), ZinqBindingType::Boolean);
        EXPECT_EQ(c.literal.coerceToBoolean().boolValue(), c.boolean);
        EXPECT_EQ(c.literal.coerceToString().stringValue(), c.text);
    }
}

// The type of the argument decides the conversion and its value plays no part.
TEST(ZinqBindingLiteral, CoercesToTheTypeOfAnotherButNeverToUndefined) {
    const ZinqBindingLiteral text = ZinqBindingLiteral::string("12");
    EXPECT_EQ(text.coerceToMatchValue(ZinqBindingLiteral::number(1)).type(), ZinqBindingType::Number);
    EXPECT_EQ(text.coerceToMatchValue(ZinqBindingLiteral::trueLiteral()).type(), ZinqBindingType::Boolean);
    EXPECT_EQ(ZinqBindingLiteral::number(3).coerceToMatchValue(text).stringValue(), "3");
    // With an undefined partner the literal keeps its own type, so the text is not lost.
    EXPECT_EQ(text.coerceToMatchValue(ZinqBindingLiteral::undefinedLiteral()).type(), ZinqBindingType::String);
}

TEST(ZinqBindingLiteral, RemovesDirectionalMarksFromEveryString) {
    // The input holds U+202D, U+202C and U+202E in that order. It is split after each escape that
    // "a" or "c" would follow, since both are hex digits and would be read as part of the escape.
    const ZinqBindingLiteral marked = ZinqBindingLiteral::string("\xE2\x80\xAD"
                                                                 "ab\xE2\x80\xAC"
                                                                 "c\xE2\x80\xAE");
    // U+202E (right-to-left override) is not one of the two and stays.
    EXPECT_EQ(marked.stringValue(), "abc\xE2\x80\xAE");
}

// The result is text so that one column can hold both numbers and "undefined".
struct ArithmeticCase {
    std::int32_t left;
    ZinqBindingOperator op;
    std::int32_t right;
    std::string result;
};

// Signed overflow is undefined behaviour in C++, so the wrapped results need deliberate handling,
// including INT32_MIN divided by -1.
TEST(ZinqBindingLiteral, ArithmeticWrapsAroundIn32Bits) {
    using Op = ZinqBindingOperator;
    // INT32_MAX * 2 is 4294967294, which is -2 modulo 2^32, and 65536 * 65536 is exactly 2^32,
    // which leaves 0. Division rounds toward zero and the remainder takes the sign of the left
    // side: -7 / 2 is -3 with -1 left over. A zero divisor gives undefined.
    const ArithmeticCase cases[] = {
        {INT32_MAX, Op::Add, 1, "-2147483648"},
        {INT32_MIN, Op::Add, -1, "2147483647"},
        {INT32_MIN, Op::Subtract, 1, "2147483647"},
        {0, Op::Subtract, INT32_MIN, "-2147483648"},
        {INT32_MAX, Op::Multiply, 2, "-2"},
        {INT32_MIN, Op::Multiply, -1, "-2147483648"},
        {65536, Op::Multiply, 65536, "0"},
        {INT32_MIN, Op::Divide, -1, "-2147483648"},
        {INT32_MIN, Op::Mod, -1, "0"},
        {-7, Op::Divide, 2, "-3"},
        {-7, Op::Mod, 2, "-1"},
        {7, Op::Mod, -2, "1"},
        {7, Op::Divide, -2, "-3"},
        {5, Op::Divide, 0, "undefined"},
        {5, Op::Mod, 0, "undefined"},
        {0, Op::Divide, 0, "undefined"},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + operatorString(static_cast<int>(c.op)) + " " +
                     std::to_string(c.right));
        ZinqBindingOperation operation(nullptr, c.op, ZinqBindingExpression::integerExpressionWithValue(c.left),
                                       ZinqBindingExpression::integerExpressionWithValue(c.right));
        EXPECT_EQ(operation.evaluate().stringValue(), c.result);
    }
    // The positive counterpart, 2147483648, does not fit in 32 bits, so negation wraps back to the
    // same number.
    EXPECT_EQ(ZinqBindingLiteral::number(INT32_MIN).arithmaticNegative().intValue(), INT32_MIN);
}

TEST(ZinqBindingLiteral, OperatorCodesHaveTheirWrittenForms) {
    // The position in this list is the operator's code, so the order matters. Codes 1 and 5 are
    // both written "-", which means a code cannot be recovered from its written form.
    const char* expected[] = {"!", "-", "%", "/", "*", "-", "+", "!=", "==", ">", ">=", "<", "<=", "and", "or"};
    for (int code = 0; code < 15; ++code)
        EXPECT_EQ(operatorString(code), expected[code]) << code;
    EXPECT_EQ(operatorString(15), "<\?\?\?>");
    EXPECT_EQ(operatorString(-1), "<\?\?\?>");
}

TEST(ZinqBindingLiteral, AnOperationWithAnUnknownCodeComplainsAndIsUndefined) {
    // The cast produces a code beyond the fifteen known ones, 0 to 14.
    ZinqBindingOperation operation(nullptr, static_cast<ZinqBindingOperator>(42),
                                   ZinqBindingExpression::integerExpressionWithValue(1),
                                   ZinqBindingExpression::integerExpressionWithValue(2));
    // The recorder and the capture must both be in place before evaluate(), which is where the
    // complaint is raised.
    ZinqAssertionRecorder assertions;
    testing::internal::CaptureStderr();
    EXPECT_EQ(operation.evaluate().type(), ZinqBindingType::Undefined);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown operator: 42\n");
    // The toolkit's assertion handler hears of it too.
    EXPECT_EQ(assertions.failures, std::vector<std::string>{"Unknown operator: 42"});
    // Comparing against one-element lists also shows that a single evaluation complains once.
    EXPECT_EQ(assertions.methods, std::vector<std::string>{"[ZinqBindingOperation evaluate]"});
    EXPECT_EQ(operation.description(), "(1 <\?\?\?> 2)");
}

TEST(ZinqBindingLiteral, SharedLiteralsKeepTheirValues) {
    EXPECT_EQ(ZinqBindingExpression::boolExpressionWithValue(true)->evaluate().stringValue(), "true");
    EXPECT_EQ(ZinqBindingExpression::undefinedExpression()->evaluate().type(), ZinqBindingType::Undefined);
    const ZinqBindingLiteral nan = ZinqBindingExpression::nanExpression()->evaluate();
    // NaN counts as a number by type, and its intValue() is 0, so isNaN() is what tells it from a
    // real zero.
    EXPECT_EQ(nan.type(), ZinqBindingType::Number);
    EXPECT_TRUE(nan.isNaN());
    // Strings made through the expression factory lose their directional marks as well.
    EXPECT_EQ(ZinqBindingExpression::stringExpressionWithValue("x\xE2\x80\xAC")->description(), "x");
}

} // namespace
