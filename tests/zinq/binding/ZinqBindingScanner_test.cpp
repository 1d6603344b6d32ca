/*
 * Turns expression text into tokens and checks both the tokens and the bytes the scanner writes to
 * standard output. A helper drains a scanner to its end token while that output is captured, and
 * renders each token as a short string so that whole sequences compare as lists. The tables cover
 * the longest match, stray bytes, and the rule for where a string ends.
 */
#include "zinq/binding/ZinqBindingScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TokenKind = ZinqBindingTokenKind;

struct Scanned {
    std::vector<std::string> tokens;
    std::string echoed;
};

// The prefixes keep apart tokens with the same letters: the keyword prints as "and", while a name
// or a string spelled that way would print as "id:and" or "str:and".
std::string show(const ZinqBindingToken& token) {
    switch (token.kind) {
    case TokenKind::Identifier:
        return "id:" + token.text;
    case TokenKind::String:
        return "str:" + token.text;
    case TokenKind::Integer:
        return "int:" + std::to_string(token.number);
    case TokenKind::Boolean:
        // A boolean token carries its value in the number field, nonzero for true.
        return token.number ? "bool:true" : "bool:false";
    case TokenKind::LessOrEqual:
        return "<=";
    case TokenKind::Less:
        return "<";
    case TokenKind::GreaterOrEqual:
        return ">=";
    case TokenKind::Greater:
        return ">";
    case TokenKind::Equal:
        return "==";
    case TokenKind::NotEqual:
        return "!=";
    case TokenKind::And:
        return "and";
    case TokenKind::Or:
        return "or";
    case TokenKind::Plus:
        return "+";
    case TokenKind::Minus:
        return "-";
    case TokenKind::Star:
        return "*";
    case TokenKind::Slash:
        return "/";
    case TokenKind::Percent:
        return "%";
    case TokenKind::Bang:
        return "!";
    case TokenKind::Comma:
        return ",";
    case TokenKind::Question:
        return "?";
    case TokenKind::Colon:
        return ":";
    case TokenKind::LeftParen:
        return "(";
    case TokenKind::RightParen:
        return ")";
    case TokenKind::End:
        break;
    }
    return "end";
}

// The capture has to start before the first next(), because stray bytes are written while tokens
// are being read.
Scanned scanAll(const std::string& text) {
    Scanned scanned;
    testing::internal::CaptureStdout();
    ZinqBindingScanner scanner(text);
    // The end token stops the loop and is not added, so empty text gives an empty list.
    for (ZinqBindingToken token = scanner.next(); token.kind != TokenKind::End; token = scanner.next())
        scanned.tokens.push_back(show(token));
    scanned.echoed = testing::internal::GetCapturedStdout();
    return scanned;
}

struct ScanCase {
    std::string text;
    std::vector<std::string> tokens;
    std::string echoed;
};

TEST(ZinqBindingScanner, SplitsTextIntoTheLongestTokens) {
    // The longest match wins, so "!=!c" splits into "!=" and "!". Digits end at the first letter,
    // which makes "12abc" the integer 12 followed by the name abc. Dots and underscores may
    // continue a name, as in "a.b_c".
    const ScanCase cases[] = {
        {"<= < >= > == != ! + - * / % , ? : ( )",
         {"<=", "<", ">=", ">", "==", "!=", "!", "+", "-", "*", "/", "%", ",", "?", ":", "(", ")"},
         ""},
        {"a<=b!=!c", {"id:a", "<=", "id:b", "!=", "!", "id:c"}, ""},
        {"and or true false MaxInt MinInt",
         {"and", "or", "bool:true", "bool:false", "int:2147483647", "int:-2147483648"},
         ""},
        // Keywords count only whole and in their own case.
        {"And TRUE orange trueValue andor", {"id:And", "id:TRUE", "id:orange", "id:trueValue", "id:andor"}, ""},
        {"a.b_c x9.y", {"id:a.b_c", "id:x9.y"}, ""},
        {"007 99999999999 12abc", {"int:7", "int:2147483647", "int:12", "id:abc"}, ""},
        {" \ta\n+\nb\t", {"id:a", "+", "id:b"}, ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Scanned scanned = scanAll(c.text);
        EXPECT_EQ(scanned.tokens, c.tokens);
        EXPECT_EQ(scanned.echoed, c.echoed);
    }
}

TEST(ZinqBindingScanner, EchoesBytesThatStartNoTokenAndSkipsThem) {
    // A dot after digits, or an underscore at the start of a word, belongs to no token. A quote is
    // stray when no quote of the same kind follows: in "a' b with a leading double quote neither
    // one closes, so both are echoed.
    const ScanCase cases[] = {
        {"12.5", {"int:12", "int:5"}, "."},
        {"a = b", {"id:a", "id:b"}, "="},
        {"_a .b", {"id:a", "id:b"}, "_."},
        {"a\r\nb", {"id:a", "id:b"}, "\r"},
        {"x \xC3\xA9 y", {"id:x", "id:y"}, "\xC3\xA9"},
        {"a & b | c ~ d", {"id:a", "id:b", "id:c", "id:d"}, "&|~"},
        {"'abc", {"id:abc"}, "'"},
        {"\"a' b", {"id:a", "id:b"}, "\"'"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Scanned scanned = scanAll(c.text);
        EXPECT_EQ(scanned.tokens, c.tokens);
        EXPECT_EQ(scanned.echoed, c.echoed);
    }
}

TEST(ZinqBindingScanner, StringsRunToTheFirstQuoteNoBackslashPrecedes) {
    // A quote of the other kind, a line break or a non-ASCII character is ordinary string text. A
    // backslash stays in the token, so \n remains two characters. If the sole later quote follows
    // a backslash, it closes the string after all and the backslash becomes its last character.
    const ScanCase cases[] = {
        {"'it' \"is\"", {"str:it", "str:is"}, ""},
        {"''", {"str:"}, ""},
        {"'say \"hi\"'", {"str:say \"hi\""}, ""},
        {"\"don't\"", {"str:don't"}, ""},
        // Escapes are kept as written.
        {"\"a\\\"b\"", {"str:a\\\"b"}, ""},
        {"'a\\nb'", {"str:a\\nb"}, ""},
        // Every later quote follows a backslash: the string runs to the last of them.
        {"\"a\\\"+b", {"str:a\\", "+", "id:b"}, ""},
        {"\"a\\\"b\\\"c", {"str:a\\\"b\\", "id:c"}, ""},
        // A later plain quote ends it, leaving the rest to be scanned anew.
        {"\"a\\\"+\"x\"", {"str:a\\\"+", "id:x"}, "\""},
        {"'line\nbreak \xC3\xA9'", {"str:line\nbreak \xC3\xA9"}, ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Scanned scanned = scanAll(c.text);
        EXPECT_EQ(scanned.tokens, c.tokens);
        EXPECT_EQ(scanned.echoed, c.echoed);
    }
}

} // namespace
