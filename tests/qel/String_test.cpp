/*
 * Checks the string as a value, then the static rules for code points, character classes and
 * numbers. Copies share one block, which also holds the cached platform string, and the tests
 * prove sharing by comparing addresses, since equal text would not show it. The threaded tests
 * join their threads before reading what those wrote. The rule tests use values on both sides of
 * each boundary, and the parsing tests preset their outputs to see that failure overwrites them
 * too.
 */
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Qel::String;
using QelTest::S;
using QelTest::U;
using QelTest::Units;

TEST(StringValue, EmptyStringHasNoBlockAndAZeroBuffer) {
    String empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetLength(), 0);
    // This is an assertion because the next line reads through the pointer. Callers can rely on a
    // zero-terminated buffer even when there is no text.
    ASSERT_NE(empty.GetBuffer(), nullptr);
    EXPECT_EQ(empty.GetBuffer()[0], 0);
    // Every way of making no units is the same empty value.
    EXPECT_TRUE(String::FromAscii("").IsEmpty());
    EXPECT_TRUE(S("abc").Substring(1, 0).IsEmpty());
    // A substring starting at the end is the empty value itself, with the same zero buffer and not
    // a new block of length 0.
    EXPECT_EQ(S("abc").Substring(3).GetBuffer(), empty.GetBuffer());
}

TEST(StringValue, CopiesShareTheBlockAndAssignmentReleasesTheOldOne) {
    String a = S("shared text");
    String b = a;
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    String c = S("other");
    c = a;
    EXPECT_EQ(c.GetBuffer(), a.GetBuffer());
    const String& sameAsC = c;
    // Source and target hold the same block here. If assignment let go of the old block before
    // taking hold of the new one, a sole owner would free the very text it is about to keep.
    c = sameAsC; // self-assignment keeps the value
    EXPECT_EQ(c, S("shared text"));
    String moved = std::move(b);
    // A move hands the block over, so the address stays the same and no text is copied.
    EXPECT_EQ(moved.GetBuffer(), a.GetBuffer());
    EXPECT_TRUE(b.IsEmpty()); // NOLINT: moved-from is the empty string
    EXPECT_EQ(a.GetBuffer()[a.GetLength()], 0);
}

TEST(StringValue, EightThreadsCopyingOneStringLeaveItIntact) {
    const String original = S("a string copied by many threads at once \xF0\x9F\x98\x80");
    const std::u16string expected = Units(original);
    constexpr int kThreads = 8;
    constexpr int kCopies = 1000000;
    // Counts the threads that saw sharing throughout. Each one adds to it once, at its end, so the
    // copying loops do not wait on this counter.
    std::atomic<int> sharing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The lambda captures by reference, so original and sharing must outlive the threads,
        // which the joins below ensure.
        threads.emplace_back([&] {
            bool allShared = true;
            String kept;
            for (int i = 0; i < kCopies; ++i) {
                String copy(original);
                allShared = allShared && copy.GetBuffer() == original.GetBuffer();
                // Every third copy is also assigned, so construction, assignment and destruction
                // all change the owner count at the same time. The last index, 999999, is
                // divisible by 3, so kept ends up holding the final copy.
                if (i % 3 == 0)
                    kept = copy;
            }
            if (allShared && kept.GetBuffer() == original.GetBuffer())
                sharing.fetch_add(1);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(sharing.load(), kThreads);
    // A lost increment could free the block while it is still in use, and a damaged text would
    // show up here.
    EXPECT_EQ(Units(original), expected);
    // The block is still alive and intact: one more copy, released, must not free it.
    { String last = original; }
    EXPECT_EQ(Units(original), expected);
}

TEST(StringValue, PlatformStringIsMadeOnceAndKeptWithTheBlock) {
    const String s = S("caf\xC3\xA9");
    // The reference points at a string stored with the block, so it stays usable as long as some
    // String holds that block. The copy below returns the same address.
    const std::string& first = s.ToCFString();
    EXPECT_EQ(first, "caf\xC3\xA9");
    String copy = s;
    EXPECT_EQ(&copy.ToCFString(), &first);
    EXPECT_EQ(s.ToNSString(), "caf\xC3\xA9");
    EXPECT_EQ(String().ToCFString(), "");
}

TEST(StringValue, PlatformStringRaceKeepsExactlyOne) {
    const String s = S("raced platform string");
    // The slots exist before the threads start, and each thread writes its own, so the vector
    // needs no lock.
    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = &s.ToCFString(); });
    for (std::thread& t : threads)
        t.join();
    // Which thread wins does not matter, but the losers must return the winner's string and not
    // their own, or the addresses would differ.
    for (const std::string* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(StringValue, FromCFStringKeepsAWellFormedPlatformString) {
    const String s = String::FromCFString("na\xC3\xAFve");
    EXPECT_EQ(Units(s), u"na\u00EFve");
    EXPECT_EQ(s.ToCFString(), "na\xC3\xAFve");
    // A malformed one is repaired, and the platform string is then made from the repaired text.
    const String repaired = String::FromCFString("a\xFF");
    // The byte 0xFF cannot occur in UTF-8, so it becomes U+FFFD, which is EF BF BD when encoded
    // again.
    EXPECT_EQ(Units(repaired), u"a\uFFFD");
    EXPECT_EQ(repaired.ToCFString(), "a\xEF\xBF\xBD");
    EXPECT_TRUE(String::FromCFString("").IsEmpty());
}

TEST(StringValue, CodePointAtCombinesPairsAndGivesZeroForALowSurrogate) {
    const String s = U(u"x\U0001F600");
    EXPECT_EQ(s.GetCodePointAt(0), U'x');
    EXPECT_EQ(s.GetCodePointAt(1), 0x1F600u);
    // Index 2 is the second half of the pair. Zero is not a valid code point here, so it cannot be
    // mistaken for a character.
    EXPECT_EQ(s.GetCodePointAt(2), 0u);
}

TEST(StringCodePoints, RulesAtTheirBoundaries) {
    struct Case {
        std::uint32_t c;
        bool valid;
        bool noncharacter;
        int utf16;
        int utf8;
    };
    // Both encoded lengths are 0 exactly where the code point is not valid. Zero, surrogates and
    // values above 0x10FFFF are invalid without being noncharacters, which are 0xFDD0 to 0xFDEF
    // and the last two values of each plane. UTF-8 grows by a byte at 0x80, 0x800 and 0x10000,
    // UTF-16 by a unit at 0x10000.
    const Case cases[] = {
        {0, false, false, 0, 0},       {1, true, false, 1, 1},        {0x7F, true, false, 1, 1},
        {0x80, true, false, 1, 2},     {0x7FF, true, false, 1, 2},    {0x800, true, false, 1, 3},
        {0xD7FF, true, false, 1, 3},   {0xD800, false, false, 0, 0},  {0xDFFF, false, false, 0, 0},
        {0xFDCF, true, false, 1, 3},   {0xFDD0, false, true, 0, 0},   {0xFDEF, false, true, 0, 0},
        {0xFDF0, true, false, 1, 3},   {0xFFFD, true, false, 1, 3},   {0xFFFE, false, true, 0, 0},
        {0xFFFF, false, true, 0, 0},   {0x10000, true, false, 2, 4},  {0x1FFFE, false, true, 0, 0},
        {0x10FFFD, true, false, 2, 4}, {0x10FFFF, false, true, 0, 0}, {0x110000, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(String::IsValidCodePoint(c.c), c.valid);
        EXPECT_EQ(String::IsNoncharacter(c.c), c.noncharacter);
        EXPECT_EQ(String::GetUtf16EncodedLength(c.c), c.utf16);
        EXPECT_EQ(String::GetUtf8EncodedLength(c.c), c.utf8);
    }
}

TEST(StringCodePoints, SurrogatePairsCombineAndSplit) {
    for (std::uint32_t c : {0x10000u, 0x1F600u, 0x10FFFDu}) {
        SCOPED_TRACE(c);
        const char16_t high = String::GetHighSurrogate(c);
        const char16_t low = String::GetLowSurrogate(c);
        EXPECT_TRUE(String::IsHighSurrogate(high));
        EXPECT_TRUE(String::IsLowSurrogate(low));
        EXPECT_EQ(String::CombineSurrogates(high, low), c);
    }
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(String::GetHighSurrogate(0x1F600), 0xD83D);
    EXPECT_EQ(String::GetLowSurrogate(0x1F600), 0xDE00);
}

TEST(StringCodePoints, IsValidUtf16) {
    struct Case {
        std::u16string units;
        bool valid;
    };
    // Correct pairing is not enough: a pair that encodes a noncharacter fails, and so does a zero
    // inside an explicitly given length.
    const Case cases[] = {
        {u"", true},
        {u"abc\u00E9", true},
        {u"\U0001F600", true},
        {std::u16string(1, char16_t(0xD800)), false},
        {std::u16string{char16_t(0xDC00), u'a'}, false},
        {std::u16string{char16_t(0xD83F), char16_t(0xDFFE)}, false}, // U+1FFFE
        {u"\uFFFD", true},
        {std::u16string(1, char16_t(0xFFFE)), false},
        {std::u16string(1, char16_t(0xFDD0)), false},
        {std::u16string{u'a', char16_t(0), u'b'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.units.begin(), c.units.end())));
        EXPECT_EQ(String::IsValidUtf16(c.units.data(), static_cast<std::int32_t>(c.units.size())), c.valid);
    }
    const char16_t terminated[] = {u'a', u'b', 0, char16_t(0xD800)};
    // A length of -1 reads up to the first zero, so the lone surrogate behind it is not looked at.
    EXPECT_TRUE(String::IsValidUtf16(terminated, -1));
}

TEST(StringCharacterClasses, WhiteSpaceIsTheUnicodeSet) {
    // The list includes 6158 (U+180E), which current Unicode tables no longer class as white
    // space, so replacing the check with a library call could change the answer.
    const std::uint32_t spaces[] = {9,    10,   11,   12,   13,   32,   133,  160,  5760,
                                    6158, 8192, 8202, 8232, 8233, 8239, 8287, 12288};
    for (std::uint32_t c : spaces)
        EXPECT_TRUE(String::IsWhiteSpace(c)) << c;
    // 8203, the zero-width space, directly follows the accepted 8202 but is not white space, and
    // neither is 65279, the byte order mark.
    for (std::uint32_t c : {0u, 8u, 14u, 31u, 33u, 134u, 8203u, 65279u})
        EXPECT_FALSE(String::IsWhiteSpace(c)) << c;
}

TEST(StringCharacterClasses, UnicodeDigitsOfEveryRun) {
    EXPECT_EQ(String::UnicodeDigitValue('7'), 7);
    EXPECT_EQ(String::UnicodeDigitValue(0x669), 9);   // Arabic-Indic nine
    EXPECT_EQ(String::UnicodeDigitValue(0xFF10), 0);  // full-width zero
    // The mathematical digits are five runs of ten starting at 0x1D7CE. This one is at offset 49,
    // and 49 modulo 10 is 9.
    EXPECT_EQ(String::UnicodeDigitValue(0x1D7FF), 9); // last of the mathematical runs
    EXPECT_EQ(String::UnicodeDigitValue(0x19DA), 1);  // the lone New Tai Lue one
    EXPECT_EQ(String::UnicodeDigitValue(0x104A9), 9);
    // These values lie just outside their runs, so a bound that is off by one would return a digit
    // here.
    for (std::uint32_t c : {0x2Fu, 0x3Au, 0x65Fu, 0x66Au, 0x1D7CDu, 0x1D800u, 0x19DBu})
        EXPECT_EQ(String::UnicodeDigitValue(c), -1) << c;
}

TEST(StringCharacterClasses, AsciiHexAndBinaryDigits) {
    EXPECT_EQ(String::DecimalDigitValue('0'), 0);
    // The decimal form knows ASCII digits alone, so the Arabic-Indic zero fails here although
    // UnicodeDigitValue covers that run.
    EXPECT_EQ(String::DecimalDigitValue(0x660), -1);
    EXPECT_EQ(String::DecimalDigitCharacter(9), u'9');
    EXPECT_EQ(String::DecimalDigitCharacter(10), 0);
    EXPECT_EQ(String::HexDigitValue('f'), 15);
    // Both cases are read, but HexDigitCharacter writes upper case.
    EXPECT_EQ(String::HexDigitValue('F'), 15);
    EXPECT_EQ(String::HexDigitValue('g'), -1);
    EXPECT_TRUE(String::IsHexDigitCharacter('a'));
    EXPECT_EQ(String::HexDigitCharacter(10), u'A');
    EXPECT_EQ(String::HexDigitCharacter(16), 0);
    char16_t high = 0, low = 0;
    // The byte is split into its upper four bits, 9, and its lower four, 12, which is written as
    // "C".
    String::ByteToHexCharacters(0x9C, &high, &low);
    EXPECT_EQ(high, u'9');
    EXPECT_EQ(low, u'C');
    EXPECT_EQ(String::HexCharactersToByte('e', '9'), 0xE9);
    // The result is wider than a byte, so -1 cannot be confused with a value from 0 to 255.
    EXPECT_EQ(String::HexCharactersToByte('e', 'x'), -1);
    EXPECT_EQ(String::BinaryDigitValue('1'), 1);
    EXPECT_EQ(String::BinaryDigitValue('2'), -1);
    EXPECT_EQ(String::BinaryDigitCharacter(2), 0);
}

TEST(StringCharacterClasses, AsciiLettersCaseFileNamesAndUris) {
    EXPECT_FALSE(String::IsAsciiCharacter(0));
    EXPECT_TRUE(String::IsAsciiCharacter(127));
    // 127 is an ASCII character but a control code, so the printable range ends at 126.
    EXPECT_FALSE(String::IsPrintableAsciiCharacter(127));
    EXPECT_EQ(String::ToLowerAscii(std::uint32_t('Q')), std::uint32_t('q'));
    EXPECT_EQ(String::ToUpperAscii(0xE9u), 0xE9u);
    EXPECT_TRUE(String::IsFileNameCharacter('a'));
    EXPECT_FALSE(String::IsFileNameCharacter('/'));
    EXPECT_FALSE(String::IsFileNameCharacter(':'));
    EXPECT_FALSE(String::IsFileNameCharacter(0xD800));
    // The cast keeps a char from being sign-extended when it is widened to a code point.
    for (char c : std::string("!#$%&'()*+,/:;=?@[]"))
        EXPECT_TRUE(String::IsUriReservedCharacter(static_cast<unsigned char>(c))) << c;
    for (char c : std::string("-._~09AZaz"))
        EXPECT_TRUE(String::IsUriUnreservedCharacter(static_cast<unsigned char>(c))) << c;
    EXPECT_FALSE(String::IsUriUnreservedCharacter(' '));
    EXPECT_FALSE(String::IsUriReservedCharacter('~'));
}

TEST(StringNumbers, FromIntegerHexAndBinary) {
    struct Case {
        String made;
        const char* text;
    };
    // The second argument is a minimum number of digits and leaves out the sign, so -7 with 3
    // gives "-007". It is capped at 10 digits for decimal, 8 for hexadecimal and 32 for binary,
    // and 0 still gives one digit. INT32_MIN is the hard case, since its magnitude does not fit in
    // a signed 32-bit integer.
    const Case cases[] = {
        {String::FromInteger(7, 3), "007"},
        {String::FromInteger(-7, 3), "-007"},
        {String::FromInteger(0, 0), "0"},
        {String::FromInteger(INT32_MIN, 1), "-2147483648"},
        {String::FromInteger(INT32_MAX, 1), "2147483647"},
        {String::FromInteger(5, 20), "0000000005"},
        {String::FromHex(255, 1), "FF"},
        {String::FromHex(255, 12), "000000FF"},
        {String::FromHex(0xDEADBEEF, 0), "DEADBEEF"},
        {String::FromBinary(5, 0), "101"},
        {String::FromBinary(5, 40), "00000000000000000000000000000101"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, S(c.text)) << c.text;
}

TEST(StringNumbers, FromCodePoint) {
    EXPECT_EQ(Units(String::FromCodePoint('a')), u"a");
    EXPECT_EQ(Units(String::FromCodePoint(0x1F600)), u"\U0001F600");
    EXPECT_TRUE(String::FromCodePoint(0xD800).IsEmpty());
    EXPECT_TRUE(String::FromCodePoint(0).IsEmpty());
}

TEST(StringNumbers, ParseInteger) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // The whole text must be the number in its plain form: a plus sign, spaces, extra leading
    // zeros and "-0" are refused. The limits are lopsided, so "-2147483648" parses and
    // "2147483648" does not.
    const Case cases[] = {
        {"0", true, 0},
        {"17", true, 17},
        {"-17", true, -17},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"", false, 0},
        {"007", false, 0},
        {"-0", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"2147483648", false, 0},
        {"-", false, 0},
        {"x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 99 shows that a failed parse writes 0 and does not leave the old value.
        std::int32_t value = 99;
        EXPECT_EQ(S(c.text).ParseInteger(&value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(StringNumbers, ParseIntegerAtReadsAPrefixWithinItsLimits) {
    struct Case {
        const char* text;
        std::int32_t start;
        std::int32_t maximum;
        bool ok;
        std::int32_t value;
        std::int32_t consumed;
    };
    // Digits are taken while the value still fits. After 214748364, the digit 8 would make
    // 2147483648, one above the maximum, so parsing stops with 9 units consumed and still
    // succeeds. In the negative row the sign is counted too, giving 10. A leading zero ends the
    // number after one digit, but following a minus sign it makes the parse fail.
    const Case cases[] = {
        {"05", 0, -1, true, 0, 1}, // a leading zero is one digit
        {"ab123cd", 2, -1, true, 123, 3},
        {"ab123cd", 2, 2, true, 12, 2},   // the count limit
        {"ab123cd", -5, -1, false, 0, 0}, // a negative start counts as 0
        {"123", 3, -1, false, 0, 0},      // start at the end
        {"123", 0, 0, false, 0, 0},       // count 0
        {"-5", 0, 1, false, 0, 0},        // a sign needs two units
        {"-05", 0, -1, false, 0, 0},
        {"-12x", 0, 100, true, -12, 3},
        {"2147483648", 0, -1, true, 214748364, 9}, // stops before the overflowing digit
        {"-2147483649", 0, -1, true, -214748364, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.start << " max " << c.maximum);
        std::int32_t value = 99, consumed = 99;
        EXPECT_EQ(S(c.text).ParseIntegerAt(c.start, c.maximum, &value, &consumed), c.ok);
        EXPECT_EQ(value, c.value);
        // The consumed count tells the caller where to continue: "ab123cd" from 2 uses 3 units, so
        // the rest starts at 5. On failure it is 0.
        EXPECT_EQ(consumed, c.consumed);
    }
}
