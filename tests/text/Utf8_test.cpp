/*
 * Checks conversion between UTF-8 and wide text and the report of whether the input was well
 * formed. One table of byte strings drives the decoding test, and its valid rows are used again
 * for the round trip back to bytes. Bad input is not refused: its faults become U+FFFD, the text
 * around them is kept and the flag tells the caller. The last tests work on single characters and
 * on lengths.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    // Clean only when the whole input is UTF-8; each maximal subpart of a bad sequence gives one U+FFFD
    // and the conversion goes on after it.
    bool valid;
    std::u32string replaced;
};

// How the number of U+FFFD comes about: in E2 82 41 the first two bytes are a good start and give
// one, then 41 is read as 'A'. In E0 80 AF the 80 cannot follow E0, which needs A0 to BF, so each
// of the three bytes is a fault of its own. ED A0 80 goes the same way, as ED allows 80 to 9F.
const DecodeCase kDecodeCases[] = {
    {"ascii and every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, U"a\u00e9\u20ac\U0001F600"},
    {"embedded NUL", std::string("a\0b", 3), true, std::u32string(U"a\0b", 3)},
    {"stray continuation", "a\x80z", false, U"a\uFFFDz"},
    {"overlong two bytes", "\xC0\xAFz", false, U"\uFFFD\uFFFDz"},
    {"overlong three bytes", "\xE0\x80\xAFz", false, U"\uFFFD\uFFFD\uFFFDz"},
    {"surrogate", "\xED\xA0\x80z", false, U"\uFFFD\uFFFD\uFFFDz"},
    {"above U+10FFFF", "\xF4\x90\x80\x80z", false, U"\uFFFD\uFFFD\uFFFD\uFFFDz"},
    {"bad continuation after a good start", "\xE2\x82\x41z", false, U"\uFFFDAz"},
    {"cut off at the end", "ab\xE2\x82", false, U"ab\uFFFD"},
    {"cut off before a letter", "\xE2\x41", false, U"\uFFFDA"},
    // A sequence that the end of the text would cut off still ends at the first byte that cannot
    // continue it; what follows is text.
    {"cut off near the end before a space", "\xEF\x20", false, U"\uFFFD "},
    {"two cut-off sequences, each before a space", "\xE0\x20x\xEF\x20", false, U"\uFFFD x\uFFFD "},
    {"four-byte start cut off before a letter", "\xF0\x9F\x41", false, U"\uFFFDA"},
    {"no lead byte at all", "\xFF\xF8z", false, U"\uFFFD\uFFFDz"},
    // A good start of two bytes is one fault, not two.
    {"three-byte start cut off before a space", "\xE1\x80\x20", false, U"\uFFFD "},
    {"four-byte start cut off before a letter after three bytes", "\xF0\x9F\x98z", false, U"\uFFFDz"},
    {"cut off with dots between", "\xE0\x20...\xEF\x20", false, U"\uFFFD ...\uFFFD "},
    {"a two-byte and a four-byte character", "a\xC3\xA9\xF0\x9F\x98\x80", true, U"a\u00e9\U0001F600"},
    {"a lone lead byte", "\xC3", false, U"\uFFFD"},
    {"a three-byte start alone", "\xE2\x82", false, U"\uFFFD"},
    {"overlong NUL", "\xC0\x80", false, U"\uFFFD\uFFFD"},
    {"overlong slash alone", "\xC0\xAF", false, U"\uFFFD\uFFFD"},
    {"a surrogate alone", "\xED\xA0\x80", false, U"\uFFFD\uFFFD\uFFFD"},
    {"a lone FF", "\xFF", false, U"\uFFFD"},
};

std::u32string asUtf32(const std::wstring& wide) {
    // Copies unit by unit, which gives the same characters only where wchar_t holds a whole code
    // point.
    return std::u32string(wide.begin(), wide.end());
}

TEST(Utf8, DecodingReplacesEachMaximalSubpartAndSaysWhetherTheTextWasClean) {
    for (const auto& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so a call that leaves the flag alone
        // fails.
        bool clean = !c.valid;
        const std::wstring wide = text::utf8ToWide(c.bytes, &clean);
        EXPECT_EQ(clean, c.valid);
        EXPECT_EQ(asUtf32(wide), c.replaced);
        EXPECT_EQ(text::utf8ToWide(c.bytes), wide) << "the report changes nothing";
    }
}

TEST(Utf8, ABadByteKeepsTheTextBeforeAndAfterIt) {
    bool clean = true;
    // The literal is split because a hex escape takes in all hex digits that follow, and c and d
    // are such digits.
    EXPECT_EQ(text::utf8ToWide("ab\x80"
                               "cd",
                               &clean),
              L"ab\uFFFDcd");
    EXPECT_FALSE(clean);
}

TEST(Utf8, EncodingReplacesWhatIsNoCharacterAndSaysWhetherTheTextWasClean) {
    // A surrogate, the first value past U+10FFFF and -1 stand among good characters: three
    // replacements are due, and the good ones keep their places.
    const std::wstring textWithBadValues = {L'a',          static_cast<wchar_t>(0xD800),
                                            L'\u00e9',     static_cast<wchar_t>(0x110000),
                                            L'\U0001F600', static_cast<wchar_t>(-1)};
    bool clean = true;
    EXPECT_EQ(text::wideToUtf8(textWithBadValues, &clean),
              "a\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_FALSE(clean);
    EXPECT_EQ(text::wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)), &clean), "\xEF\xBF\xBD");
    EXPECT_FALSE(clean);
    EXPECT_EQ(text::wideToUtf8(L"\u20ac\U0010FFFF", &clean), "\xE2\x82\xAC\xF4\x8F\xBF\xBF");
    EXPECT_TRUE(clean);
    EXPECT_EQ(text::wideToUtf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(Utf8, CleanTextRoundTripsWhole) {
    for (const auto& c : kDecodeCases) {
        if (!c.valid)
            continue;
        SCOPED_TRACE(c.name);
        bool clean = false;
        EXPECT_EQ(text::wideToUtf8(text::utf8ToWide(c.bytes), &clean), c.bytes);
        EXPECT_TRUE(clean);
    }
}

TEST(Utf8, EveryScalarValueRoundTrips) {
    // Takes every value below U+0800, where the one and two byte forms lie, and from there on each
    // 97th, which keeps the run short.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
        if (!text::isScalarValue(c))
            continue;
        char bytes[4];
        const size_t length = text::encodeUtf8Char(c, bytes);
        const text::Utf8Char back = text::decodeUtf8Char(std::string_view(bytes, length));
        ASSERT_EQ(back.scan, text::Utf8Scan::Ok) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(back.value, c);
        ASSERT_EQ(back.length, length);
    }
}

TEST(Utf8, Utf16LengthCountsSupplementaryCharactersTwice) {
    EXPECT_EQ(text::utf16Length(L""), 0u);
    EXPECT_EQ(text::utf16Length(L"a\u00e9\U0001F600"), 4u);
    EXPECT_EQ(text::utf8AnnouncedLength(0x41), 1u);
    EXPECT_EQ(text::utf8AnnouncedLength(0x80), 1u);
    // The length comes from the lead byte's high bits alone: C0 announces two and F7 four, though
    // neither can begin valid UTF-8. A continuation byte and F8 announce one.
    EXPECT_EQ(text::utf8AnnouncedLength(0xC0), 2u);
    EXPECT_EQ(text::utf8AnnouncedLength(0xEF), 3u);
    EXPECT_EQ(text::utf8AnnouncedLength(0xF7), 4u);
    EXPECT_EQ(text::utf8AnnouncedLength(0xF8), 1u);
}

} // namespace
