// Evaluation of whole expressions: operators, comparison coercion, the conditional and what the delegate is
// asked.

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqBindingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EvaluationCase {
    std::string attribute;
    std::string value;
};

// Names left out of the map, such as Nothing and x, come back unresolved. Marked wraps abc in the
// direction marks U+202D and U+202C; its literal is split because the hex escape would otherwise
// swallow the letters abc as further digits.
std::shared_ptr<RecordingDelegate> pageValues() {
    return std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{
        {"Router", "DSLRouterRJ11"},
        {"Count", "10"},
        {"Negative", "-5"},
        {"Padded", "  42abc"},
        {"Flag", "true"},
        {"Empty", ""},
        {"Marked", "\xE2\x80\xAD"
                   "abc\xE2\x80\xAC"},
    });
}

void expectValues(const EvaluationCase* begin, const EvaluationCase* end) {
    const auto delegate = pageValues();
    for (const EvaluationCase* c = begin; c != end; ++c) {
        // Names the failing expression, since all cases of a table share one expectation line.
        SCOPED_TRACE(c->attribute);
        EXPECT_EQ(evaluateAttribute(c->attribute, delegate), c->value);
    }
}

TEST(ZinqBindingEvaluation, ArithmeticUsesNumberValues) {
    // Text without a leading number and unresolved names count as 0. Dividing by zero gives
    // undefined, which counts as 0 in turn, so 5 / 0 + 1 is 1. Sums wrap at 32 bits, while a
    // literal that is too large stops at 2147483647. Division truncates toward zero: -7 / 2 is -3,
    // with remainder -1.
    const EvaluationCase cases[] = {
        {"~1 + 2 * 3", "7"},
        {"~(1 + 2) * 3", "9"},
        {"~1 - 2 - 3", "-4"},
        {"~'1' + '2'", "3"},
        {"~'a' + 1", "1"},
        {"~'a' + 'b'", "0"},
        {"~true + true", "2"},
        {"~Nothing + 1", "1"},
        {"~Count * 2", "20"},
        {"~Padded + 0", "42"},
        {"~Negative - 1", "-6"},
        {"~5 / 0", "undefined"},
        {"~5 % 0", "undefined"},
        {"~5 / 0 + 1", "1"},
        {"~7 / Nothing", "undefined"},
        {"~MinInt / -1", "-2147483648"},
        {"~MinInt % -1", "0"},
        {"~MaxInt + 1", "-2147483648"},
        {"~MinInt - 1", "2147483647"},
        {"~-MinInt", "-2147483648"},
        {"~-7 / 2", "-3"},
        {"~-7 % 2", "-1"},
        {"~99999999999", "2147483647"},
        {"~- -3", "3"},
        {"~-'12'", "-12"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(ZinqBindingEvaluation, LogicUsesBooleanValuesWithoutShortCircuit) {
    // Text is true only when it is exactly "true", so !'TRUE' gives true; a number is true when it
    // is not 0.
    const EvaluationCase cases[] = {
        {"~true and false", "false"}, {"~true or false", "true"},
        {"~'true' and 1", "true"},    {"~Flag and Count", "false"}, // "10" is not the text "true"
        {"~Nothing or 0", "false"},   {"~!'true'", "false"},
        {"~!'TRUE'", "true"},         {"~!0", "true"},
        {"~!Nothing", "true"},        {"~!!7", "true"},
    };
    expectValues(std::begin(cases), std::end(cases));

    const auto delegate = pageValues();
    EXPECT_EQ(evaluateAttribute("~false and Flag", delegate), "false");
    EXPECT_EQ(evaluateAttribute("~true or Count", delegate), "true");
    // The left operands already settle both results, so only the recorded names can show that the
    // right operands were evaluated as well.
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"Flag", "Count"}));
}

TEST(ZinqBindingEvaluation, ComparisonsConvertOneSideToTheOther) {
    // With a number on the right, true becomes 1, so true == 2 fails; with a boolean there, 2
    // becomes true, so 2 == true holds. Two texts compare by character, which puts '10' below '3',
    // but 3 < '10' compares as numbers. Chains group from the left: 3 > 2 > 1 becomes true > 1,
    // then 1 > 1, which is false.
    const EvaluationCase cases[] = {
        {"~Router == 'DSLRouterRJ11'", "true"},
        {"~Router != 'DSLRouterRJ11'", "false"},
        // Unresolved on the left matches any text; unresolved on the right becomes the text "undefined".
        {"~Nothing == 'x'", "true"},
        {"~Nothing != 'x'", "false"},
        {"~Nothing < 'x'", "false"},
        {"~Nothing <= 'x'", "true"},
        {"~Nothing == Nothing", "true"},
        {"~'x' == Nothing", "false"},
        {"~'undefined' == Nothing", "true"},
        {"~Nothing == 0", "true"},
        {"~Nothing == false", "true"},
        {"~Nothing == 1", "false"},
        {"~0 == Nothing", "true"},
        // A number or boolean on the right decides the type.
        {"~Count > 3", "true"},
        {"~Count == 10", "true"},
        {"~'10' > '3'", "false"},
        {"~3 < '10'", "true"},
        {"~2 == true", "true"},
        {"~true == 2", "false"},
        {"~'true' == true", "true"},
        {"~'yes' == true", "false"},
        {"~'abc' < 'abd'", "true"},
        {"~'B' < 'a'", "true"},
        {"~'a' == 'A'", "false"},
        {"~'' < 'a'", "true"},
        {"~1 < 2 < 3", "true"},
        {"~3 > 2 > 1", "false"},
        {"~5 >= 5", "true"},
        {"~5 <= 4", "false"},
        {"~Empty == ''", "true"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(ZinqBindingEvaluation, ConditionalsAndStrings) {
    // The conditional binds more loosely than +, so the unresolved x selects all of 2 + 3. Chained
    // conditionals group from the left: true ? 1 : 0 gives 1, which then picks 'a'; grouping from
    // the right would answer 1. An escaped quote does not end the text, and its backslash stays in
    // the result. Direction marks are dropped from literals and delegate values alike.
    const EvaluationCase cases[] = {
        {"~Count > 3 ? 'big' : 'small'", "big"},
        {"~x ? 1 : 2 + 3", "5"},
        {"~true ? 1 : 0 ? 'a' : 'b'", "a"},
        {"~false ? 1 : 0 ? 'a' : 'b'", "b"},
        {"~'true' ? 'yes' : 'no'", "yes"},
        {"~1 ? 'yes' : 'no'", "yes"},
        {"~\"say 'hi'\"", "say 'hi'"},
        {"~'a\\'b'", "a\\'b"},
        {"~Marked", "abc"},
        {"~Marked == 'abc'", "true"},
        {"~'\xE2\x80\xAD"
         "x'",
         "x"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(ZinqBindingEvaluation, OnlyTheChosenBranchAsksTheDelegate) {
    const auto delegate = pageValues();
    EXPECT_EQ(evaluateAttribute("~Flag ? Router : Count", delegate), "DSLRouterRJ11");
    // Count belongs to the branch not taken, so it must not appear here, unlike the operands of
    // and and or.
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"Flag", "Router"}));
}

TEST(ZinqBindingEvaluation, LongChainsAndDeepNestingKeepTheStackBounded) {
    ZinqAssertionRecorder assertions;
    const auto repeated = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    // The chain of 9000 negations is even, so true survives. For the 2000 nested Max calls 1 would
    // also be the full answer, so the single report is what reveals the cut. Evaluated in full,
    // the 2000 nested subtractions would give 1; cut off, the undefined operand counts as 0 and
    // the value alternates 1, 0, 1 outward, so the expected 0 depends on where the limit lies.
    const struct {
        std::string attribute;
        std::string value;
        std::size_t reported;
    } cases[] = {
        // Left-nested chains of any length evaluate (and are freed) in full.
        {"~" + repeated("1 + ", 200000) + "1", "200001", 0},
        {"~Count" + repeated(" - 1", 100000), "-99990", 0},
        {"~" + repeated("!", 9000) + "true", "true", 0},
        // Operands nested past the limit answer undefined, once reported.
        {"~" + repeated("Max(1, ", 2000) + "1" + repeated(")", 2000), "1", 1},
        {"~" + repeated("1 - (", 2000) + "1" + repeated(")", 2000), "0", 1},
        {"~" + repeated("Max(1, ", 900) + "2" + repeated(")", 900), "2", 0},
    };
    const auto delegate = pageValues();
    for (const auto& c : cases) {
        // Shortened because some attributes run to hundreds of thousands of characters.
        SCOPED_TRACE(c.attribute.substr(0, 20));
        EXPECT_EQ(evaluateAttribute(c.attribute, delegate), c.value);
        // Taking the failures also empties the recorder, so each case counts only its own reports.
        EXPECT_EQ(assertions.take().size(), c.reported);
    }
}

} // namespace
