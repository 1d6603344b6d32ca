#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::Utf8Decoding;
using text::Utf8Encoding;

struct DecodeCase {
    const char* name;
    std::string bytes;
    // Refuse gives its text only when the whole input is UTF-8; replacing gives one U+FFFD for each
    // maximal subpart of a bad sequence and goes on after it.
    bool valid;
    std::u32string replaced;
};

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
};

TEST(Utf8, DecodingPolicies) {
    for (const auto& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        std::u32string refused;
        EXPECT_EQ(text::decodeUtf8(c.bytes, refused, Utf8Decoding::Refuse), c.valid);
        if (c.valid) {
            EXPECT_EQ(refused, c.replaced);
        }
        std::u32string replaced;
        EXPECT_EQ(text::decodeUtf8(c.bytes, replaced, Utf8Decoding::ReplaceSubparts), c.valid);
        EXPECT_EQ(replaced, c.replaced);
        std::wstring wide;
        text::decodeUtf8(c.bytes, wide, Utf8Decoding::ReplaceSubparts);
        EXPECT_EQ(std::u32string(wide.begin(), wide.end()), c.replaced);
    }
}

TEST(Utf8, RefusingKeepsWhatCameBeforeTheFault) {
    std::wstring out = L"x";
    EXPECT_FALSE(text::decodeUtf8("ab\x80"
                                  "cd",
                                  out, Utf8Decoding::Refuse));
    EXPECT_EQ(out, L"xab");
}

TEST(Utf8, EncodingPolicies) {
    const std::u32string textWithBadValues = {U'a', 0xD800, U'\u00e9', 0x110000, U'\U0001F600'};
    std::string out;
    EXPECT_FALSE(text::encodeUtf8(textWithBadValues, out, Utf8Encoding::Refuse));
    EXPECT_EQ(out, "a");
    out.clear();
    EXPECT_FALSE(text::encodeUtf8(textWithBadValues, out, Utf8Encoding::Replace));
    EXPECT_EQ(out, "a\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80");
    out.clear();
    EXPECT_FALSE(text::encodeUtf8(textWithBadValues, out, Utf8Encoding::Omit));
    EXPECT_EQ(out, "a\xC3\xA9\xF0\x9F\x98\x80");
    out.clear();
    EXPECT_TRUE(text::encodeUtf8(std::wstring_view(L"\u20ac\U0010FFFF"), out, Utf8Encoding::Refuse));
    EXPECT_EQ(out, "\xE2\x82\xAC\xF4\x8F\xBF\xBF");
}

TEST(Utf8, EveryScalarValueRoundTrips) {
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
    EXPECT_EQ(text::utf8AnnouncedLength(0xC0), 2u);
    EXPECT_EQ(text::utf8AnnouncedLength(0xEF), 3u);
    EXPECT_EQ(text::utf8AnnouncedLength(0xF7), 4u);
    EXPECT_EQ(text::utf8AnnouncedLength(0xF8), 1u);
}

} // namespace
