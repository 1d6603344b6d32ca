/*
 * Checks how strings are split, joined, filled in from numbered placeholders and matched against
 * wildcard patterns. The larger tests walk a table whose rows pair an input with its expected
 * result, and SCOPED_TRACE names the row so that a failure shows which one broke. In the split
 * table the call under test runs while the table is being built, so the loop just converts the
 * parts and compares them. The tests share no state and can run in any order.
 */
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Qel::String;
using QelTest::S;
using QelTest::Texts;
using QelTest::U;

using Parts = std::vector<std::string>;

TEST(StringSplit, AtACharacterAStringLinesAndWhiteSpace) {
    struct Case {
        const char* name;
        std::vector<String> parts;
        Parts expected;
    };
    // The option value 3 trims and drops together. " a , , b " is cut into " a ", " " and " b ",
    // trimmed to "a", "" and "b", and then loses its middle part. Trimming has to come before the
    // check for emptiness: with dropping alone, "a, ,b" keeps its " " part.
    const std::vector<Case> cases = {
        {"char", S("a,,b").Split(','), {"a", "", "b"}},
        {"char, drop empty", S("a,,b").Split(',', String::kSplitRemoveEmpty), {"a", "b"}},
        {"empty string", String().Split(','), {""}},
        {"empty string, drop empty", String().Split(',', String::kSplitRemoveEmpty), {}},
        {"trim", S(" a , b ,").Split(',', String::kSplitTrim), {"a", "b", ""}},
        {"trim and drop", S(" a , , b ").Split(',', 3), {"a", "b"}},
        {"drop keeps blanks untrimmed", S("a, ,b").Split(',', String::kSplitRemoveEmpty), {"a", " ", "b"}},
        {"invalid separator", S("a,b").Split(0xD800), {"a,b"}},
        {"supplementary separator", U(u"a\U0001F600b").Split(0x1F600), {"a", "b"}},
        {"string", S("a::b::").Split(S("::")), {"a", "b", ""}},
        {"empty separator", S("a::b").Split(String()), {"a::b"}},
        {"lines", S("x\r\ny\rz\n").SplitLines(), {"x", "y", "z", ""}},
        {"lines dropping empty", S("x\n\n y").SplitLines(3), {"x", "y"}},
        {"white space", S(" a  b").SplitAtWhiteSpace(), {"", "a", "b"}},
        {"white space, drop empty", S(" a \t b ").SplitAtWhiteSpace(String::kSplitRemoveEmpty), {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(c.parts), c.expected);
    }
}

TEST(StringJoin, WithStringsAndCharacters) {
    // An empty piece still takes its place, so both separators around it are written: "a" + ", " +
    // "" + ", " + "b".
    EXPECT_EQ(String::JoinWithString(S(", "), S("a"), String(), S("b")), S("a, , b"));
    EXPECT_EQ(String::Join(0, S("a"), S("b")), S("ab"));
    // A surrogate as separator empties the whole result, while the separator 0 above means that
    // nothing is put between the pieces.
    EXPECT_TRUE(String::Join(0xD800, S("a"), S("b")).IsEmpty());
    EXPECT_EQ(String::Join('/', std::vector<String>{S("usr"), S("local"), S("bin")}), S("usr/local/bin"));
    // The lengths agree at 1 + 2 + 1 = 4 units, because the separator is written as a surrogate
    // pair.
    EXPECT_EQ(U(u"a\U0001F600b").GetLength(), String::Join(0x1F600, S("a"), S("b")).GetLength());
    const String items[] = {S("x"), S("y")};
    EXPECT_EQ(String::JoinWithString(S("--"), items, 2), S("x--y"));
    EXPECT_TRUE(String::JoinWithString(S("--"), items, 0).IsEmpty());
    EXPECT_TRUE(String::JoinWithString(S("--"), nullptr, 2).IsEmpty());
    EXPECT_TRUE(String::JoinWithString(String(), String(), String()).IsEmpty());
    // Two empty pieces still have one separator between them, so the result is not empty.
    EXPECT_EQ(String::JoinWithString(S(","), String(), String()), S(","));
    EXPECT_EQ(String::Join(' ', S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7"), S("8"), S("9")),
              S("1 2 3 4 5 6 7 8 9"));
}

TEST(StringFormat, NumberedPlaceholders) {
    const String a = S("a"), b = S("b");
    struct Case {
        const char* format;
        std::vector<String> arguments;
        const char* expected;
    };
    // One digit is read after the percent sign, so "%10" with "x" gives "x0". A number past the
    // last argument is replaced by nothing and the text around it stays, as in "[%3]". A percent
    // sign followed by the end, by 0 or by a letter makes the whole result empty.
    const std::vector<Case> cases = {
        {"%2-%1 %%", {a, b}, "b-a %"},
        {"100%", {a}, ""},
        {"%0", {a}, ""},
        {"%x", {a}, ""},
        {"%3", {a, b}, ""},
        {"[%3]", {a, b}, "[]"},
        {"%10", {S("x")}, "x0"},
        {"%1%1%1", {a}, "aaa"},
        {"%1 and %2", {String(), b}, " and b"},
        {"%9", {a, b, a, b, a, b, a, b, S("nine")}, "nine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(String::Format(S(c.format), c.arguments.data(), static_cast<std::int32_t>(c.arguments.size())),
                  S(c.expected));
    }
    const String plain = S("plain");
    // With no placeholder to fill, the format comes back sharing its block, which the equal buffer
    // addresses prove.
    EXPECT_EQ(String::Format(plain, a).GetBuffer(), plain.GetBuffer());
    EXPECT_EQ(String::Format(S("%1"), nullptr, 2), S("%1")); // no arguments array: the format itself
    // With a count of 0 the format is still processed, unlike the null array with a count of 2
    // above: "%1" has no argument and vanishes.
    EXPECT_EQ(String::Format(S("<%1>"), nullptr, 0), S("<>"));
    EXPECT_TRUE(String::Format(String(), a).IsEmpty());
    EXPECT_EQ(String::Format(S("%1/%2"), S("usr"), S("bin")), S("usr/bin"));
    EXPECT_EQ(Qel::String::Format(U(u"\U0001F600 %1"), U(u"\u00E9")), U(u"\U0001F600 \u00E9"));
}

TEST(StringPattern, MatchesPatternTable) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // "?" takes exactly one character and refuses a dot, so "a?b" matches "aXb" but not "a.b",
    // which "a*b" does match. A star may have to give up its first fit: for "*bc" on "abcbc",
    // stopping at index 1 leaves "bc" over, so the star must grow to "abc".
    const Case cases[] = {
        {"notes.txt", "*.txt", true},
        {"notes.txt", "n?tes.*", true},
        {"a.b", "a?b", false},
        {"a.b", "a*b", true},
        {"", "", true},
        {"", "*", true},
        {"", "?", false},
        {"ABC", "abc", false},
        {"abc", "", false},
        {"abc", "***", true},
        {"abc", "a**c", true},
        {"abc", "*c*", true},
        {"abc", "*d*", false},
        {"abcbc", "*bc", true},
        {"abcbd", "*bc", false},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
        {"ab", "ab?", false},
        {"ab", "ab*", true},
        {"xaylmz", "x?y*z", true},
        {"aXb", "a?b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " ~ " << c.pattern);
        EXPECT_EQ(S(c.text).MatchesPattern(S(c.pattern)), c.matches);
    }
}

TEST(StringPattern, GeneralMatcherOptions) {
    EXPECT_TRUE(String::MatchWildcards(S("ABC.def"), S("abc#%"), '#', '%', String(), true));
    EXPECT_FALSE(String::MatchWildcards(S("ABC.def"), S("abc#%"), '#', '%', String(), false));
    // The string argument lists characters that "#" must not match: "-" is in "-_" and fails,
    // while "+" is not and passes.
    EXPECT_FALSE(String::MatchWildcards(S("a-b"), S("a#b"), '#', '%', S("-_"), false));
    EXPECT_TRUE(String::MatchWildcards(S("a+b"), S("a#b"), '#', '%', S("-_"), false));
    // With other wildcards, "?" and "*" are literals.
    EXPECT_TRUE(String::MatchWildcards(S("a*?"), S("a*?"), '#', '%', String(), false));
    EXPECT_FALSE(String::MatchWildcards(S("abc"), S("a*?"), '#', '%', String(), false));
}

TEST(StringPattern, ManyStarsStayFast) {
    // Each extra "*a" would double a backtracking matcher's work; this must answer at once.
    std::string text(4000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    // The text holds no "b", so the match fails at the very last step, after many ways of placing
    // the stars. One "b" at the end of the text turns the same pattern into a match.
    EXPECT_FALSE(S(text.c_str()).MatchesPattern(S((pattern + "*b").c_str())));
    EXPECT_TRUE(S((text + "b").c_str()).MatchesPattern(S((pattern + "*b").c_str())));
    EXPECT_TRUE(S(text.c_str()).MatchesPattern(S((pattern + "*").c_str())));
}
