/*
 * Feeds expression text to the parser and checks the trees, errors and limits that result. Tree
 * shape is read from the description of the root node, or by casting nodes where the description
 * cannot show the grouping. Other tests go through a whole binding, because it is the binding that
 * reports a failed parse on standard error and then gives no value. Since the scanner writes stray
 * bytes to standard output while the parse is under way, the captured output also shows how far
 * scanning got.
 */
#include "zinq/binding/ZinqBindingParser.h"

#include "zinq/ZinqBindingTestSupport.h"
#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingConditional.h"
#include "zinq/binding/ZinqBindingFunction.h"
#include "zinq/binding/ZinqBindingIdentifier.h"
#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/binding/ZinqBindingOperation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses with no binding, which is enough as long as the tree is described and not evaluated
// against a page. Failures become text too, so one comparison covers both outcomes.
std::string treeOf(const std::string& text) {
    const ZinqBindingParseResult result = ZinqBindingParser::parse(text, nullptr);
    return result.expression ? result.expression->description() : "error: " + result.error;
}

struct TreeCase {
    std::string text;
    std::string tree;
};

TEST(ZinqBindingParser, BuildsTreesWithPrecedenceAndLeftAssociativity) {
    // Operators print in parentheses and names with a "~", so the grouping can be read off the
    // tree. Relational operators bind tighter than equality: a > b == c < d compares two
    // comparisons. Grouping to the left matters for 1 - 2 - 3, which means (1 - 2) - 3, or -4, and
    // not 2. A call may end with one trailing comma, which adds no argument, and a number too
    // large for 32 bits becomes 2147483647.
    const TreeCase cases[] = {
        {"a or b and c", "(~a or (~b and ~c))"},
        {"a and b or c and d", "((~a and ~b) or (~c and ~d))"},
        {"(a or b) and c", "((~a or ~b) and ~c)"},
        {"a == b != c", "((~a == ~b) != ~c)"},
        {"a <= b >= c != d", "(((~a <= ~b) >= ~c) != ~d)"},
        {"a < b < c", "((~a < ~b) < ~c)"},
        {"a > b == c < d", "((~a > ~b) == (~c < ~d))"},
        {"1 - 2 - 3", "((1 - 2) - 3)"},
        {"a + b * c - d / e % f", "((~a + (~b * ~c)) - ((~d / ~e) % ~f))"},
        {"-a * b", "((- ~a) * ~b)"},
        {"!a == b", "((! ~a) == ~b)"},
        {"!!a", "(! (! ~a))"},
        {"- -a", "(- (- ~a))"},
        {"a - -b", "(~a - (- ~b))"},
        {"-(a + b)", "(- (~a + ~b))"},
        {"((a))", "~a"},
        {"x ? 1 : 2 + 3", "~x ? 1 : (2 + 3)"},
        {"x ? a or b : c and d", "~x ? (~a or ~b) : (~c and ~d)"},
        {"!x ? a : b", "(! ~x) ? ~a : ~b"},
        {"f(a, b,)", "f(~a, ~b)"},
        {"f(a,)", "f(~a)"},
        {"f()", "f()"},
        {"f(g(1), (2), h(x ? y : z))", "f(g(1), 2, h(~x ? ~y : ~z))"},
        {"a.b_c", "~a.b_c"},
        {"true", "1"},
        {"false", "0"},
        {"MaxInt", "2147483647"},
        {"-MinInt", "(- -2147483648)"},
        {"99999999999", "2147483647"},
        {"'two words'", "two words"},
        {" a\t+\nb ", "(~a + ~b)"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(treeOf(c.text), c.tree);
    }
}

// "a ? b : c ? d : e" means "(a ? b : c) ? d : e", the reverse of C++. Conditionals print without
// parentheses, so both groupings would have the same description; the test therefore inspects the
// nodes.
TEST(ZinqBindingParser, ChainsConditionalsToTheLeftAndNeedsParenthesesInBranches) {
    const ZinqBindingParseResult chained = ZinqBindingParser::parse("a ? b : c ? d : e", nullptr);
    // These raw pointers lead into the tree held by the parse result, which has to stay alive
    // while they are used.
    const auto* outer = dynamic_cast<const ZinqBindingConditional*>(chained.expression.get());
    ASSERT_NE(outer, nullptr);
    // Finding a conditional in the condition slot of the outer one is what proves the left
    // grouping.
    const auto* inner = dynamic_cast<const ZinqBindingConditional*>(outer->condition());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->condition()->description(), "~a");
    EXPECT_EQ(outer->falseResult()->description(), "~e");

    const ZinqBindingParseResult nested = ZinqBindingParser::parse("x ? (y ? 1 : 2) : 3", nullptr);
    const auto* root = dynamic_cast<const ZinqBindingConditional*>(nested.expression.get());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<const ZinqBindingConditional*>(root->trueResult()), nullptr);

    // The same text as above without its parentheses: a bare conditional is not accepted between
    // "?" and ":".
    EXPECT_EQ(treeOf("x ? y ? 1 : 2 : 3"), "error: syntax error");
}

TEST(ZinqBindingParser, CallsKeepTheirArgumentsInWrittenOrder) {
    const ZinqBindingParseResult result = ZinqBindingParser::parse("Concat(a, 'b', 3)", nullptr);
    const auto* call = dynamic_cast<const ZinqBindingFunction*>(result.expression.get());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->function(), "Concat");
    // Stops the test if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(call->arguments().size(), 3u);
    EXPECT_NE(dynamic_cast<const ZinqBindingIdentifier*>(call->arguments()[0].get()), nullptr);
    EXPECT_EQ(call->arguments()[2]->evaluate().type(), ZinqBindingType::Number);
}

// The expression without its "~", and the stray bytes that reach standard output before the parse
// gives up.
struct ErrorCase {
    std::string text;
    std::string echoed;
};

// The binding writes the parser's complaint to standard error; stray bytes go to standard output only as far as
// the scanner got before the parse stopped.
TEST(ZinqBindingParser, ReportsSyntaxErrorsOnStandardError) {
    // The echoed column follows from reading one token at a time. In "12.5" the scanner returns
    // 12, echoes the dot and returns 5, which cannot follow 12. In "a = = b" both single "=" are
    // echoed and skipped, so the parser sees "a b" and fails at b.
    const ErrorCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"12.5", "."},
        {"1 +", ""},
        {"(1", ""},
        {"1)", ""},
        {"()", ""},
        {"a b", ""},
        {"a !b", ""},
        {"f(,a)", ""},
        {"f(,)", ""},
        {"f(a,,b)", ""},
        {"f(a)(b)", ""},
        {"(a)(b)", ""},
        {"x ? y ? 1 : 2 : 3", ""},
        // The second "?" is already the error, so nothing after it is scanned.
        {"x ? y ? 1 . : 2 : 3", ""},
        {"a ? b", ""},
        {"a : b", ""},
        {"a ? b : c : d", ""},
        {"a , b", ""},
        {"a = = b", "=="},
        // The parse stops at "2", so the "." after it is never scanned.
        {"1 2 .", ""},
        // The string runs to the quote before x; the parse fails at x before the last quote is scanned.
        {"\"a\\\"+\"x\"", ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<std::string> value = evaluateAttribute("~" + c.text);
        // Both captures end before the checks, because googletest prints its failures to standard
        // output and they would otherwise land in the captured text.
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string echoed = testing::internal::GetCapturedStdout();
        // A failed parse gives no value at all, unlike an expression that evaluates to the text
        // "undefined".
        EXPECT_EQ(value, std::nullopt);
        EXPECT_EQ(errors, "yacc error (syntax error) parsing: " + c.text + "\n");
        EXPECT_EQ(echoed, c.echoed);
    }
}

// Stray bytes are dropped and the rest parses as if they were absent. "_x + 1" becomes x + 1,
// where the unknown x counts as 0, and an unclosed quote leaves abc to be read as a name. A
// carriage return is a stray byte, not blank space.
TEST(ZinqBindingParser, EchoesStrayBytesOfExpressionsThatParse) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(evaluateAttribute("~_x + 1"), "1");
    EXPECT_EQ(evaluateAttribute("~'abc"), "undefined");
    EXPECT_EQ(evaluateAttribute("~1\r+\r2"), "3");
    EXPECT_EQ(evaluateAttribute("~\xC3\xA9 3"), "3");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // One capture spans all four evaluations, so the bytes appear in the order of the calls.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "_'\r\r\xC3\xA9");
}

struct DepthCase {
    std::string name;
    std::string text;
    bool parses;
};

std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The symbol stack, its bottom marker included, never reaches 10000 symbols: the shift that would fill it fails.
TEST(ZinqBindingParser, RunsOutOfStackAtTenThousandSymbols) {
    // The edge cases follow from counting symbols. With 9996 parentheses the marker, the
    // parentheses, the 1 and the first ")" make 9999, which fits; one more makes 10000. A negation
    // needs no closing symbol, so 9997 of them fit. Arguments stay stacked with their commas until
    // the call closes: marker, name and "(" are 3, 4997 pairs add 9994, and the last argument and
    // ")" bring it to 9999.
    const DepthCase cases[] = {
        {"9996 parentheses", repeated("(", 9996) + "1" + repeated(")", 9996), true},
        {"9997 parentheses", repeated("(", 9997) + "1" + repeated(")", 9997), false},
        {"9997 negations", repeated("!", 9997) + "a", true},
        {"9998 negations", repeated("!", 9998) + "a", false},
        {"4998 arguments", "Max(" + repeated("1,", 4997) + "2)", true},
        {"4999 arguments", "Max(" + repeated("1,", 4998) + "2)", false},
        // Exhaustion is met before the missing operand at the end would be.
        {"20000 open parentheses", repeated("(", 20000), false},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts before the binding is built, so a complaint is caught whether it comes
        // from construction or from evaluation.
        testing::internal::CaptureStderr();
        ZinqBinding binding("~" + c.text, {});
        const std::optional<std::string> value = binding.evaluate();
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.parses) {
            EXPECT_TRUE(value.has_value());
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(value, std::nullopt);
            EXPECT_EQ(errors, "yacc error (memory exhausted) parsing: " + c.text + "\n");
        }
    }
}

// Depths near the parser's limit must also survive evaluation, not just parsing.
TEST(ZinqBindingParser, DeepTreesEvaluate) {
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
        std::string text = "~";
        text += repeated(open, depth);
        text += inner;
        text += repeated(close, depth);
        return text;
    };
    // Parentheses leave no node behind, so this is deep for the parser but evaluates as a single
    // addition.
    EXPECT_EQ(evaluateAttribute(nested("(", "1 + 1", ")", 9000)), "2");
    // Here each "!" is a node of its own. An odd number of negations turns true into false.
    EXPECT_EQ(evaluateAttribute(nested("!", "true", "", 9997)), "false");
    // Each level stacks two symbols, "-" and "(", so 3000 levels take about 6000 and stay within
    // the limit. The even number of sign changes gives 7 back.
    EXPECT_EQ(evaluateAttribute(nested("- (", "7", ")", 3000)), "7");
}

TEST(ZinqBindingParser, NodesRecordTheBindingBeingParsed) {
    auto first = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Name", "first"}});
    auto second = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Name", "second"}});
    // Both bindings exist before either is evaluated, and both use the same name with different
    // values. A node that recorded the wrong binding would ask the wrong delegate and print the
    // other text.
    ZinqBinding a("~Concat(Name, '!')", first);
    ZinqBinding b("~Concat(Name, '?')", second);
    EXPECT_EQ(a.evaluate(), "first!");
    EXPECT_EQ(b.evaluate(), "second?");

    const auto* callA = dynamic_cast<const ZinqBindingFunction*>(a.parsedExpression());
    const auto* callB = dynamic_cast<const ZinqBindingFunction*>(b.parsedExpression());
    ASSERT_NE(callA, nullptr);
    ASSERT_NE(callB, nullptr);
    // Compared by address, for the call and for its argument, since inner nodes have to record the
    // binding as well as the root.
    EXPECT_EQ(callA->binding(), &a);
    EXPECT_EQ(callA->arguments()[0]->binding(), &a);
    EXPECT_EQ(callB->binding(), &b);
    EXPECT_EQ(callB->arguments()[0]->binding(), &b);
}

} // namespace
