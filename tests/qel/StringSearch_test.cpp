/*
 * Checks comparison, hashing, prefixes, searches and whole-string character tests, with tables
 * where many inputs share one call. Indexes and lengths count UTF-16 units, so a supplementary
 * character fills two positions and is reported at its first. In the searches a start of -1 means
 * the natural end for the direction, and a result of -1 means not found. Strings with
 * supplementary characters are built by U from UTF-16 literals, the plain ones by S from narrow
 * text.
 */
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using Qel::String;
using QelTest::S;
using QelTest::U;

TEST(StringComparison, EqualsAndOrdinalOrder) {
    EXPECT_TRUE(String().Equals(String()));
    EXPECT_FALSE(S("a").Equals(String()));
    EXPECT_TRUE(S("same").Equals(S("same")));
    EXPECT_FALSE(S("same").Equals(S("Same")));
    struct Case {
        const char* a;
        const char* b;
        int ordinal;
        int ignoreCase;
    };
    // "Z" (0x5A) sorts before "a" (0x61) by unit, but after it once case is ignored. The "[" row
    // (0x5B) pins the direction of folding: against "a" it is smaller, whereas folding to upper
    // case would compare it with "A" (0x41) and turn the answer round.
    const Case cases[] = {
        {"", "a", -1, -1}, {"a", "ab", -1, -1}, {"Z", "a", -1, 1}, {"abc", "ABC", 1, 0},
        {"b", "a", 1, 1},  {"", "", 0, 0},      {"x", "x", 0, 0},  {"[", "a", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(S(c.a).CompareOrdinal(S(c.b)), c.ordinal);
        EXPECT_EQ(S(c.a).CompareIgnoreCase(S(c.b)), c.ignoreCase);
        // Swapping the operands must flip the sign. The values are compared exactly, so a result
        // such as 7 in place of 1 would fail.
        EXPECT_EQ(S(c.b).CompareOrdinal(S(c.a)), -c.ordinal);
    }
    // Surrogates compare as units: U+1F600 (D83D ...) sorts before U+FF10.
    EXPECT_EQ(U(u"\U0001F600").CompareOrdinal(U(u"\uFF10")), -1);
}

TEST(StringComparison, ComparerOrdersAMap) {
    std::map<String, int, Qel::StringComparer> map;
    map[S("b")] = 2;
    map[S("a")] = 1;
    map[S("B")] = 0;
    std::string order;
    for (const auto& [key, value] : map)
        order += key.ToNSString();
    // The comparer is ordinal and case-sensitive: "B" (0x42) comes before "a" (0x61) and "b"
    // (0x62), and "B" and "b" stay two keys.
    EXPECT_EQ(order, "Bab");
}

TEST(StringHash, FollowsTheLibraryAlgorithm) {
    // An independent transcription over the terminated units.
    auto reference = [](const String& s) {
        std::u16string units(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
        // An odd length needs a zero to fill the upper half of its last word: for "a" the word is
        // 0x61.
        units.push_back(0);
        units.push_back(0);
        std::uint32_t h1 = 0x15051505, h2 = 0x15051505;
        std::size_t w = 0;
        // Packs two units into a word, the first in the low half, so "ab" gives 0x00620061. Each
        // call moves on by one word.
        auto next = [&] {
            const std::uint32_t word = units[2 * w] | (std::uint32_t(units[2 * w + 1]) << 16);
            ++w;
            return word;
        };
        // A round feeds two units to h1 and the next two to h2. With two or fewer units left it
        // stops after h1, so h2 takes nothing from past the end. "abcde" gives "ab" to h1, "cd" to
        // h2 and then "e" to h1.
        for (int n = s.GetLength(); n > 0; n -= 4) {
            // The shift and addition multiply by 33 modulo 2^32, and the top five bits are added
            // back in before the word is mixed in.
            h1 = ((h1 << 5) + h1 + (h1 >> 27)) ^ next();
            if (n <= 2)
                break;
            h2 = ((h2 << 5) + h2 + (h2 >> 27)) ^ next();
        }
        return h1 + h2 * 1566083941u;
    };
    // With no units the loop does not run, so the value comes from the two seeds alone.
    EXPECT_EQ(String().GetHashCode(), 0x2D2816FEu);
    EXPECT_EQ(reference(String()), 0x2D2816FEu);
    for (const char* text : {"a", "ab", "abc", "abcd", "abcde", "The quick brown fox", "\xC3\xA9t\xC3\xA9"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(S(text).GetHashCode(), reference(S(text)));
    }
    // Two equal strings in separate blocks hash alike; a different one (almost surely) not.
    const String a = S("hash me");
    // Building the text by insertion gives it a block of its own. The assertion below confirms
    // this, since equal hashes from one shared block would prove little.
    const String b = S("hash ").Insert(S("me"), 5);
    ASSERT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_NE(a.GetHashCode(), S("hash mf").GetHashCode());
    // The hash of "a": h1 = 0x15051505 * 33 + (0x15051505 >> 27) XOR 0x61, h2 untouched.
    const std::uint32_t h1 = (0x15051505u * 33u + (0x15051505u >> 27)) ^ 0x61u;
    EXPECT_EQ(S("a").GetHashCode(), h1 + 0x15051505u * 1566083941u);
}

TEST(StringPrefixes, StartsAndEnds) {
    EXPECT_TRUE(S("abc").StartsWith(String()));
    EXPECT_TRUE(String().StartsWith(String()));
    EXPECT_FALSE(String().StartsWith(S("a")));
    EXPECT_TRUE(S("abc").StartsWith(S("ab")));
    EXPECT_FALSE(S("ab").StartsWith(S("abc")));
    EXPECT_TRUE(S("abc").EndsWith(S("bc")));
    EXPECT_TRUE(S("abc").EndsWith(String()));
    EXPECT_FALSE(S("abc").EndsWith(S("ab")));
    const String emoji = U(u"\U0001F600x\U0001F601");
    EXPECT_TRUE(emoji.StartsWithChar(0x1F600));
    EXPECT_TRUE(emoji.EndsWithChar(0x1F601));
    // 0xDE01 is the last unit of the string, but half of a pair does not count as a character.
    EXPECT_FALSE(emoji.EndsWithChar(0xDE01));
    EXPECT_FALSE(S("a").StartsWithChar(0));
    EXPECT_FALSE(String().StartsWithChar('a'));
}

TEST(StringSearch, IndexOfCharForwardAndReverse) {
    // The layout is "a" at 0, a pair at 1 and 2, "b" at 3, "a" at 4 and a pair at 5 and 6, with
    // length 7.
    const String s = U(u"a\U0001F600ba\U0001F600");
    struct Case {
        std::uint32_t c;
        std::int32_t start;
        bool reverse;
        std::int32_t index;
    };
    // A pair is reported at its high unit, even when a reverse search starts on its low one: from
    // 6 the answer is 5. A start equal to the length finds nothing in either direction and is not
    // pulled back, so "b" from 7 in reverse is -1 although it stands at 3.
    const Case cases[] = {
        {'a', -1, false, 0},     {'a', 1, false, 4},     {'a', -1, true, 4},     {'a', 3, true, 0},
        {0x1F600, -1, false, 1}, {0x1F600, 2, false, 5}, {0x1F600, -1, true, 5}, {0x1F600, 6, true, 5},
        {0x1F600, 4, true, 1},   {'b', 7, false, -1},    {'b', 7, true, -1},     {0xD83D, -1, false, -1},
        {'z', -1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.c << std::dec << " from " << c.start
                                        << (c.reverse ? " rev" : ""));
        EXPECT_EQ(s.IndexOfChar(c.c, c.start, c.reverse), c.index);
    }
    // A reverse search for a pair that is not there ends.
    EXPECT_EQ(U(u"\U0001F601a").IndexOfChar(0x1F600, -1, true), -1);
    // A pair needs two units, so a string of one unit has no position to try.
    EXPECT_EQ(S("a").IndexOfChar(0x1F600, -1, true), -1);
}

TEST(StringSearch, IndexOfStringAndCounts) {
    const String s = S("abcabcab");
    EXPECT_EQ(s.IndexOf(S("ab")), 0);
    EXPECT_EQ(s.IndexOf(S("ab"), 1), 3);
    EXPECT_EQ(s.IndexOf(S("ab"), -1, true), 6);
    EXPECT_EQ(s.IndexOf(S("abc"), 7, true), 3); // the first candidate is length - 3
    EXPECT_EQ(s.IndexOf(S("abc"), 2, true), 0);
    EXPECT_EQ(s.IndexOf(S("abcabcabc")), -1);
    // Searching for an empty string fails, although StartsWith and EndsWith accept one.
    EXPECT_EQ(s.IndexOf(String()), -1);
    EXPECT_EQ(String().IndexOf(S("a")), -1);
    EXPECT_EQ(s.CountString(S("ab")), 3);
    // Matches do not overlap: counting resumes after each one, at 0 and 2, and skips the one at 1.
    EXPECT_EQ(S("aaaa").CountString(S("aa")), 2);
    EXPECT_EQ(s.CountString(String()), 0);
    EXPECT_EQ(s.CountChar('c'), 2);
    EXPECT_EQ(U(u"\U0001F600\U0001F600").CountChar(0x1F600), 2);
    EXPECT_EQ(s.CountChar(0xD800), 0);
}

TEST(StringSearch, IndexOfAnyInAndNotIn) {
    // The layout is "a", "b", a pair at 2 and 3, "c" at 4 and "d" at 5.
    const String s = U(u"ab\U0001F600cd");
    const String set = U(u"c\U0001F600");
    EXPECT_EQ(s.IndexOfAnyIn(set), 2);
    EXPECT_EQ(s.IndexOfAnyIn(set, 3), 4); // the low surrogate is skipped
    EXPECT_EQ(s.IndexOfAnyIn(set, -1, true), 4);
    EXPECT_EQ(s.IndexOfAnyIn(S("c"), 3, true), -1);
    EXPECT_EQ(s.IndexOfAnyIn(set, 3, true), 2); // a reverse start on a low surrogate tests its pair
    EXPECT_EQ(s.IndexOfAnyIn(String()), -1);
    EXPECT_EQ(s.IndexOfAnyNotIn(S("ab")), 2);
    // Going backward, "d" and "c" are in the set and passed over. The low surrogate at 3 then
    // leads to its pair, reported at 2.
    EXPECT_EQ(s.IndexOfAnyNotIn(S("cd"), -1, true), 2);
    // An empty set rules nothing out, so the start itself is the answer, here even on a low
    // surrogate.
    EXPECT_EQ(s.IndexOfAnyNotIn(String(), 3), 3);
    EXPECT_EQ(s.IndexOfAnyNotIn(String(), -1, true), 5);
    EXPECT_EQ(s.IndexOfAnyNotIn(String(), 9), -1);
}

TEST(StringSearch, LineBreaksAndWhiteSpace) {
    // The breaks are CR LF at 2 and 3, a lone CR at 6 and a lone LF at 9.
    const String s = S("ab\r\ncd\ref\n");
    EXPECT_EQ(s.IndexOfLineBreak(), 2);
    EXPECT_EQ(s.IndexOfLineBreak(4), 6);
    EXPECT_EQ(s.IndexOfLineBreak(-1, true), 9);
    EXPECT_EQ(s.IndexOfLineBreak(3, true), 2); // the LF after a CR reports the CR
    EXPECT_EQ(s.IndexOfLineBreak(1, true), -1);
    EXPECT_EQ(s.GetLineBreakLength(2), 2);
    // Asked about the LF of a CR LF directly, the method counts just that unit and does not step
    // back to the CR, unlike the reverse search above.
    EXPECT_EQ(s.GetLineBreakLength(3), 1);
    EXPECT_EQ(s.GetLineBreakLength(6), 1);
    EXPECT_EQ(s.GetLineBreakLength(0), 0);
    EXPECT_EQ(s.GetLineBreakLength(99), 0);
    // A negative index is taken as 0, while one past the end, as above, gives length 0.
    EXPECT_EQ(S("\nx").GetLineBreakLength(-4), 1);
    const String t = U(u" \u00A0x y\u3000");
    EXPECT_EQ(t.IndexOfNonWhiteSpace(), 2);
    EXPECT_EQ(t.IndexOfWhiteSpace(2), 3);
    EXPECT_EQ(t.IndexOfWhiteSpace(-1, true), 5);
    EXPECT_EQ(t.IndexOfNonWhiteSpace(-1, true), 4);
}

TEST(StringTests, WholeStringCharacterTests) {
    struct Case {
        std::u16string text;
        bool (String::*test)() const noexcept;
        bool result;
    };
    // The tests ask whether some unit breaks the rule, so the empty string passes IsDigits.
    // IsDigits also takes non-ASCII digits such as U+0663, which IsAsciiDigits refuses, and "0x1"
    // is not hexadecimal because of its "x".
    const Case cases[] = {
        {u"", &String::IsDigits, true},
        {u" \t\u2028", &String::IsWhiteSpaceOnly, true},
        {u" x", &String::IsWhiteSpaceOnly, false},
        {u"12\u0663\uFF19", &String::IsDigits, true},
        {u"\U0001D7CE", &String::IsDigits, false}, // supplementary digits fail unit by unit
        {u"12\u0663", &String::IsAsciiDigits, false},
        {u"09", &String::IsAsciiDigits, true},
        {u"c0FFee", &String::IsHexDigits, true},
        {u"0x1", &String::IsHexDigits, false},
        {u"0110", &String::IsBinaryDigits, true},
        {u"012", &String::IsBinaryDigits, false},
        {u"a~\x7F", &String::IsAscii, true},
        {u"\u00E9", &String::IsAscii, false},
        {u"a~ ", &String::IsPrintableAscii, true},
        {u"a\t", &String::IsPrintableAscii, false},
        {u"abc", &String::IsLowerAscii, true},
        {u"aBc", &String::IsLowerAscii, false},
        {u"ABC", &String::IsUpperAscii, true},
        {u"AbC", &String::IsAsciiLetters, true},
        {u"Ab1", &String::IsAsciiLetters, false},
        {u"Ab1\u0661", &String::IsAlphanumeric, true},
        {u"Ab_1", &String::IsAlphanumeric, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.text).ToNSString());
        // The parentheses around the member-pointer expression are required, because a call binds
        // more tightly than ".*".
        EXPECT_EQ((U(c.text).*c.test)(), c.result);
    }
}

TEST(StringTests, ValidFileNames) {
    EXPECT_FALSE(String().IsValidFileName());
    EXPECT_TRUE(S("report 2013.txt").IsValidFileName());
    EXPECT_FALSE(S("a/b").IsValidFileName());
    EXPECT_FALSE(S("a:b").IsValidFileName());
    EXPECT_FALSE(U(u"smile\U0001F600").IsValidFileName());
    // 255 units is the longest name accepted, and one more is refused.
    EXPECT_TRUE(S(std::string(255, 'x').c_str()).IsValidFileName());
    EXPECT_FALSE(S(std::string(256, 'x').c_str()).IsValidFileName());
}
