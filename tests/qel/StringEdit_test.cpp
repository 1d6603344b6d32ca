/*
 * Checks the operations that derive a string from another one: substring, trim, insert, replace,
 * ASCII case mapping, pseudo-localization and escaping. Tables hold many of the edge cases, and
 * results are compared as UTF-16 units where surrogate pairs matter. When an operation has nothing
 * to change, the tests often compare GetBuffer pointers, so an equal copy would fail where the
 * shared buffer is expected.
 */
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::String;
using QelTest::S;
using QelTest::U;
using QelTest::Units;

TEST(StringSubstring, ClampsAndNeverSplitsAPair) {
    const String s = U(u"x\U0001F600yz");
    struct Case {
        std::int32_t start;
        std::int32_t count;
        std::u16string expected;
    };
    // The pair takes units 1 and 2. The end is fixed from the original start, so {2, 1} covers
    // units 2 to 3: the start moves to 3, meets the end and leaves nothing, rather than carrying
    // the count along to y.
    const Case cases[] = {
        {1, 1, u""},    // only the high surrogate: shortened to nothing
        {2, -1, u"yz"}, // begins on the low surrogate
        {2, 1, u""},
        {0, 2, u"x"}, // ends on the high surrogate
        {0, 3, u"x\U0001F600"},
        {-3, 1, u"x"},
        {3, 100, u"yz"},
        {9, 1, u""},
        {4, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
        EXPECT_EQ(Units(s.Substring(c.start, c.count)), c.expected);
    }
    EXPECT_EQ(s.Substring(0).GetBuffer(), s.GetBuffer());
    EXPECT_EQ(Units(s.SubstringFrom(3)), u"yz");
    EXPECT_EQ(Units(s.RemoveFromEnd(2)), u"x\U0001F600");
    // The text has five units, so asking for six to go clamps to an empty result.
    EXPECT_TRUE(s.RemoveFromEnd(6).IsEmpty());
    EXPECT_EQ(Units(s.RemoveFromEnd(1)), u"x\U0001F600y");
}

TEST(StringTrim, RemovesWhiteSpaceAndSharesWhenNothingGoes) {
    EXPECT_TRUE(S("   ").Trim().IsEmpty());
    const String x = S("x");
    EXPECT_EQ(x.Trim().GetBuffer(), x.GetBuffer());
    EXPECT_EQ(x.TrimStart().GetBuffer(), x.GetBuffer());
    EXPECT_EQ(x.TrimEnd().GetBuffer(), x.GetBuffer());
    // U+3000, the ideographic space, counts as white space; the space between a and b is not at an
    // edge and stays.
    const String padded = U(u"\u3000 a b\t\n");
    EXPECT_EQ(Units(padded.Trim()), u"a b");
    EXPECT_EQ(Units(padded.TrimStart()), u"a b\t\n");
    EXPECT_EQ(Units(padded.TrimEnd()), u"\u3000 a b");
    EXPECT_TRUE(String().Trim().IsEmpty());
}

TEST(StringInsert, IndexRulesAndEmptySides) {
    const String s = U(u"a\U0001F600b");
    EXPECT_EQ(Units(s.Insert(S("-"), -2)), u"-a\U0001F600b");
    EXPECT_EQ(Units(s.Insert(S("-"), 2)), u"a\U0001F600-b"); // an index on a low surrogate moves later
    EXPECT_EQ(Units(s.Insert(S("-"), 1)), u"a-\U0001F600b");
    EXPECT_EQ(Units(s.Insert(S("-"), 99)), u"a\U0001F600b-");
    EXPECT_EQ(s.Insert(String(), 1).GetBuffer(), s.GetBuffer());
    const String arg = S("only");
    // An empty target hands back the argument's own buffer, and the index 3 does not matter.
    EXPECT_EQ(String().Insert(arg, 3).GetBuffer(), arg.GetBuffer());
    EXPECT_EQ(Units(s.InsertChar(0x1F601, 0)), u"\U0001F601a\U0001F600b");
    // A lone surrogate is no valid code point, so nothing is inserted.
    EXPECT_EQ(s.InsertChar(0xDFFF, 0).GetBuffer(), s.GetBuffer());
    EXPECT_EQ(Units(String().InsertChar('q', 5)), u"q");
}

TEST(StringReplace, StringsAndCharacters) {
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
    };
    // Matches are taken from left to right without overlap, and replaced text is not searched
    // again: "aaa" loses its first two letters and keeps the third, and "/" can become "//"
    // without looping.
    const Case cases[] = {
        {"a-b-c", "-", "+", "a+b+c"}, {"aaaa", "aa", "b", "bb"}, {"aaa", "aa", "", "a"},
        {"abc", "x", "y", "abc"},     {"abab", "ab", "", ""},    {"path/to/x", "/", "//", "path//to//x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(c.text).Replace(S(c.find), S(c.with)), S(c.expected));
    }
    const String s = S("unchanged");
    EXPECT_EQ(s.Replace(String(), S("x")).GetBuffer(), s.GetBuffer());
    EXPECT_EQ(s.Replace(S("n"), S("n")).GetBuffer(), s.GetBuffer());
    EXPECT_EQ(s.Replace(S("q"), S("x")).GetBuffer(), s.GetBuffer());
    // A replacement of 0 deletes the character instead of writing a zero unit.
    EXPECT_EQ(S("a.b.c").ReplaceChar('.', 0), S("abc"));
    EXPECT_EQ(Units(S("a.b").ReplaceChar('.', 0x1F600)), u"a\U0001F600b");
    // An invalid code point on either side turns the call into a no-op that shares the buffer.
    EXPECT_EQ(s.ReplaceChar('n', 0xD800).GetBuffer(), s.GetBuffer());
    EXPECT_EQ(s.ReplaceChar(0xFFFF, 'x').GetBuffer(), s.GetBuffer());
    EXPECT_EQ(s.ReplaceChar('n', 'n').GetBuffer(), s.GetBuffer());
}

TEST(StringCase, AsciiMappingsTouchOnlyAsciiLetters) {
    EXPECT_EQ(Units(U(u"Stra\u00DFe 9").ToUpperAscii()), u"STRA\u00DFE 9");
    EXPECT_EQ(Units(U(u"\u00C9COLE A").ToLowerAscii()), u"\u00C9cole a");
    const String upper = S("ALREADY 1");
    EXPECT_EQ(upper.ToUpperAscii().GetBuffer(), upper.GetBuffer());
    const String lower = S("x");
    EXPECT_EQ(lower.ToLowerAscii().GetBuffer(), lower.GetBuffer());
}

TEST(StringPseudoLocalize, BracketsAccentsAndFill) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // The # fill depends on the text: five letters get two, ten get three, and digits alone get
    // none. The accent for a letter is not fixed, as the run of A shows.
    const Case cases[] = {
        {u"Hello", u"[H\u00E9ll\u00F6##]"},
        {u"123", u"[123]"},
        {u"AAAAAAA", u"[\u00C0\u00C1\u00C2\u00C2\u00C3\u00C4\u00C5##]"},
        {u"Connection", u"[\u00C7\u00F3\u00F1\u00F1\u00E8\u00E7t\u00EF\u00F4\u00F1###]"},
        {u"NnCc EIU", u"[\u00D1\u00F1\u00C7\u00E7 \u00C9\u00CE\u00DC##]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.in).ToNSString());
        EXPECT_EQ(Units(U(c.in).PseudoLocalize()), c.out);
    }
    EXPECT_TRUE(String().PseudoLocalize().IsEmpty());
}

TEST(StringEscapes, UrlEncodeAndXmlEscape) {
    EXPECT_EQ(Units(U(u"a b/\u00E9").UrlEncode()), u"a%20b%2F%C3%A9");
    EXPECT_EQ(Units(U(u"\U0001F600~").UrlEncode()), u"%F0%9F%98%80~");
    EXPECT_EQ(Units(U(u"\u20AC").UrlEncode()), u"%E2%82%AC");
    const String plain = S("Safe-Text_1.0~");
    EXPECT_EQ(plain.UrlEncode().GetBuffer(), plain.GetBuffer());
    EXPECT_EQ(Units(S("<a & 'b'>").XmlEscape()), u"&lt;a &amp; &apos;b&apos;&gt;");
    // Line breaks become numeric references because an XML parser would otherwise normalize them;
    // U+00A0 is written in decimal as 160.
    EXPECT_EQ(Units(U(u"\"\r\n\u00A0").XmlEscape()), u"&quot;&#13;&#10;&#160;");
    EXPECT_EQ(plain.XmlEscape().GetBuffer(), plain.GetBuffer());
}
