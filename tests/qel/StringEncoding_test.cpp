/*
 * Checks how bytes and code units in several encodings become strings, and how strings become
 * bytes again. Decoding is lenient: malformed input turns into U+FFFD instead of failing the whole
 * call, and tables fix how many replacements each kind of damage gives. ReferenceDecode restates
 * the UTF-8 rule one sequence at a time, and the random tests hold the library's decoder against
 * it, first on short byte mixtures and then on long texts. The closing tests go the other way,
 * through marks, terminators and full round trips.
 */
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using Qel::ByteArray;
using Qel::String;
using Qel::TextEncoding;
using QelTest::Bytes;
using QelTest::S;
using QelTest::ToVector;
using QelTest::U;
using QelTest::Units;

namespace {

// Passes the length explicitly, so a zero byte inside the input reaches the decoder instead of
// ending the text.
std::u16string FromUtf8Bytes(std::vector<std::uint8_t> bytes) {
    return Units(
        String::FromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<std::int32_t>(bytes.size())));
}

// The Unicode replacement character, which the expected texts hold wherever input is rejected.
const char16_t R = 0xFFFD;

} // namespace

TEST(StringFromAscii, BytesOutsideOneToOneTwentySevenBecomeReplacements) {
    const char text[] = {0x43, 0x61, 0x66, char(0xE9)};
    EXPECT_EQ(Units(String::FromAscii(text, 4)), (std::u16string{u'C', u'a', u'f', R}));
    // Within an explicit length a zero byte is data and gets replaced; without a length it ends
    // the text.
    const char withZero[] = {'a', 0, 'b'};
    EXPECT_EQ(Units(String::FromAscii(withZero, 3)), (std::u16string{u'a', R, u'b'}));
    EXPECT_EQ(Units(String::FromAscii("stops at the zero")), u"stops at the zero");
    // Length 0 means no bytes at all, not a request to measure the text.
    EXPECT_TRUE(String::FromAscii("abc", 0).IsEmpty());
    EXPECT_TRUE(String::FromAscii(nullptr, 5).IsEmpty());
}

TEST(StringFromUtf8, LenientDecodingTable) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::u16string units;
    };
    // A rejected sequence gives one replacement per byte, because only its first byte is skipped
    // before decoding starts again: E0 80 AF gives three. Noncharacters are refused in the same
    // way as surrogates. EF BF BD is the proper encoding of U+FFFD itself, so it gives just one.
    const std::vector<Case> cases = {
        {"two-byte", {0xC3, 0xA9}, u"\u00E9"},
        {"overlong zero", {0xC0, 0x80}, {R, R}},
        {"overlong slash", {0xE0, 0x80, 0xAF}, {R, R, R}},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, {R, R, R}},
        {"four-byte", {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},
        {"noncharacter FFFE", {0xEF, 0xBF, 0xBE}, {R, R, R}},
        {"noncharacter FDD0", {0xEF, 0xB7, 0x90}, {R, R, R}},
        {"replacement itself", {0xEF, 0xBF, 0xBD}, {R}},
        {"noncharacter 1FFFE", {0xF0, 0x9F, 0xBF, 0xBE}, {R, R, R, R}},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {R, R, R, R}},
        {"lone zero byte", {0x00}, {R}},
        {"lone continuation", {0x80, 'a'}, {R, u'a'}},
        {"truncated three-byte", {0xE2, 0x82}, {R, R}},
        {"truncated then ASCII", {0xE2, 0x82, 'x'}, {R, R, u'x'}},
        {"F5 and up", {0xF5, 0xFF}, {R, R}},
        {"largest valid", {0xF4, 0x8F, 0xBF, 0xBD}, u"\U0010FFFD"},
        {"ASCII run with a zero",
         {'a', 'b', 'c', 'd', 0, 'f', 'g', 'h', 'i'},
         {u'a', u'b', u'c', u'd', R, u'f', u'g', u'h', u'i'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FromUtf8Bytes(c.bytes), c.units);
    }
    EXPECT_TRUE(String::FromUtf8(nullptr).IsEmpty());
    EXPECT_TRUE(String::FromUtf8("abc", 0).IsEmpty());
    EXPECT_EQ(Units(String::FromUtf8("up to the zero")), u"up to the zero");
}

namespace {

// A plain transcription of the decoding rule, byte by byte, to check the fast paths against.
std::u16string ReferenceDecode(const std::vector<std::uint8_t>& s) {
    std::u16string out;
    std::size_t i = 0;
    // Tests the bound before reading, so a sequence cut off by the end of the input counts as
    // malformed instead of reading past the vector.
    auto cont = [&](std::size_t k) { return k < s.size() && (s[k] & 0xC0) == 0x80; };
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        std::uint32_t c = 0;
        // Stays 0 unless a branch accepts the sequence, and 0 leads to the replacement step. A
        // zero byte, a stray continuation byte and F5 to FF match no branch at all.
        std::size_t len = 0;
        if (b >= 1 && b <= 0x7F) {
            c = b, len = 1;
        } else if (b >= 0xC0 && b <= 0xDF && cont(i + 1)) {
            c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            // C0 80 gives c = 0, which would fit in one byte, so it is overlong. Two bytes reach
            // at most 0x7FF, below the surrogates and noncharacters, so no further check is
            // needed.
            len = c >= 0x80 ? 2 : 0;
        } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
            c = ((b & 0xF) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            // ED A0 80 gives the surrogate D800 and EF BF BE the noncharacter FFFE, both refused
            // as code points; E0 80 AF gives 2F, refused as overlong.
            len = String::IsValidCodePoint(c) && c >= 0x800 ? 3 : 0;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = ((b & 7) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            // F0 9F 98 80 gives 1F600 and passes, while F4 90 80 80 gives 110000, just past the
            // end of Unicode.
            len = String::IsValidCodePoint(c) && c >= 0x10000 ? 4 : 0;
        }
        if (len == 0) {
            out.push_back(0xFFFD);
            // Moving on by one byte keeps good text after a broken start: in E2 82 'x' the x
            // survives behind two replacements.
            ++i;
        } else {
            if (c >= 0x10000) {
                out.push_back(String::GetHighSurrogate(c));
                out.push_back(String::GetLowSurrogate(c));
            } else {
                out.push_back(static_cast<char16_t>(c));
            }
            i += len;
        }
    }
    return out;
}

// Random text made of ASCII runs of every length, well-formed characters of each size, and broken
// pieces; long enough to cross the 16-byte fast paths in every alignment.
std::vector<std::uint8_t> RandomText(std::mt19937& random, std::size_t pieces, bool malformed) {
    // These are shortest-form encodings of valid characters, so encoding the decoded text must
    // give the same bytes back.
    static const std::vector<std::vector<std::uint8_t>> good = {
        {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}, {0xD0, 0xBF}, {0xE4, 0xB8, 0xAD}};
    // Neighbours can join up: E2 82 followed by 80 forms the valid character U+2080. The expected
    // text therefore has to come from decoding the whole input, not from counting bad pieces.
    static const std::vector<std::vector<std::uint8_t>> bad = {
        {0x80},       {0xC0, 0x80}, {0xED, 0xA0, 0x80}, {0xEF, 0xBF, 0xBE}, {0xF4, 0x90, 0x80, 0x80}, {0xFF},
        {0xE2, 0x82}, {0x00},       {0xF0, 0x9F, 0x98}, {0xBF, 0xBF}};
    std::vector<std::uint8_t> text;
    for (std::size_t p = 0; p < pieces; ++p) {
        // Values 0 to 3 make an ASCII run, 4 to 8 a good piece and 9 a bad one; without malformed,
        // 9 makes a good piece too.
        const unsigned kind = random() % 10;
        if (kind < 4) {
            // Runs have 0 to 39 bytes from 0x20 to 0x7E. Leaving out zero matters, since a zero
            // byte would decode to U+FFFD and spoil the byte-exact round trip.
            const std::size_t run = random() % 40;
            for (std::size_t k = 0; k < run; ++k)
                text.push_back(static_cast<std::uint8_t>(' ' + random() % 95));
        } else if (kind < 9 || !malformed) {
            const auto& piece = good[random() % good.size()];
            text.insert(text.end(), piece.begin(), piece.end());
        } else {
            const auto& piece = bad[random() % bad.size()];
            text.insert(text.end(), piece.begin(), piece.end());
        }
    }
    return text;
}

} // namespace

TEST(StringFromUtf8, AgreesWithAReferenceDecoderOnRandomBytes) {
    // The fixed seed draws the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(42);
    // Lead and continuation bytes are drawn from this short list because uniformly random bytes
    // would seldom line up into three- and four-byte sequences or near misses of them.
    const std::uint8_t pieces[] = {'a',  'Z',  0,    0x80, 0xBF, 0xC2, 0xC3, 0xA9, 0xE2, 0x82, 0xAC,
                                   0xED, 0xA0, 0xEF, 0xBF, 0xBE, 0xF0, 0x9F, 0x98, 0xF4, 0x90, 0xFF};
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 39, so empty input, for which data() may be null, is covered as
        // well.
        std::vector<std::uint8_t> bytes(random() % 40);
        for (std::uint8_t& b : bytes)
            b = random() % 3 == 0 ? static_cast<std::uint8_t>('a' + random() % 26)
                                  : pieces[random() % std::size(pieces)];
        const std::u16string decoded = FromUtf8Bytes(bytes);
        ASSERT_EQ(decoded, ReferenceDecode(bytes)) << "round " << round;
        // Whatever the input was, the result must be well-formed; this does not rely on the
        // reference decoder.
        ASSERT_TRUE(String::IsValidUtf16(decoded.data(), static_cast<std::int32_t>(decoded.size())));
    }
}

TEST(StringFromUtf8, LongTextsRoundTripThroughTheFastPaths) {
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        // Even rounds use well-formed text and odd rounds may mix in broken pieces, which decides
        // the checks below.
        const bool malformed = round % 2 == 1;
        const std::vector<std::uint8_t> bytes = RandomText(random, 10 + random() % 200, malformed);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << bytes.size() << " bytes");
        const std::u16string expected = ReferenceDecode(bytes);
        const String s =
            String::FromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
        ASSERT_EQ(Units(s), expected);
        if (!malformed) {
            // The terminator is left out because the source bytes have none and the comparison
            // covers the full length.
            ASSERT_EQ(ToVector(s.ToUtf8(String::kNoTerminator)), bytes);
            ASSERT_EQ(s.ToCFString().size(), bytes.size());
        } else {
            // Re-encoding gives the text with replacement characters, which decodes to itself.
            const Qel::ByteArray again = s.ToUtf8(String::kNoTerminator);
            // The array ends without a zero, so its length has to be passed along.
            EXPECT_EQ(Units(String::FromUtf8(reinterpret_cast<const char*>(again.GetData()), again.GetLength())),
                      expected);
        }
    }
}

TEST(StringFromUtf16, RepairsUnpairedHalvesAndNoncharacters) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // An unpaired half becomes one replacement. D83F DFFE is a proper pair, but it stands for the
    // noncharacter U+1FFFE, so both of its units are replaced and the length stays the same.
    const std::vector<Case> cases = {
        {{char16_t(0xD800), u'A'}, {R, u'A'}},          {{char16_t(0xDC00)}, {R}},
        {{char16_t(0xD83F), char16_t(0xDFFE)}, {R, R}}, {{u'a', char16_t(0xFFFF), u'b'}, {u'a', R, u'b'}},
        {{u'x', char16_t(0), u'y'}, {u'x', R, u'y'}},   {u"\U0001F600ok", u"\U0001F600ok"},
    };
    for (const Case& c : cases) {
        // Units are printed as numbers because broken halves have no readable form.
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.in.begin(), c.in.end())));
        EXPECT_EQ(Units(String::FromUtf16LittleEndian(c.in.data(), static_cast<std::int32_t>(c.in.size()))), c.out);
    }
    // The cast picks one overload, since a bare nullptr would fit several pointer types.
    EXPECT_TRUE(String::FromUtf16LittleEndian(static_cast<const char16_t*>(nullptr), 3).IsEmpty());
    EXPECT_EQ(Units(String::FromUtf16LittleEndian(u"until zero")), u"until zero");
}

TEST(StringFromUtf16, BigEndianUnitsAreSwapped) {
    // "Hi" as big-endian bytes read in place as 16-bit units.
    const std::uint8_t bytes[] = {0x00, 'H', 0x00, 'i', 0xD8, 0x3D, 0xDE, 0x00};
    // Copying puts the bytes into properly aligned units. On a little-endian host the bytes 00 48
    // then read as 0x4800, which the call has to swap back to 'H'.
    char16_t units[4];
    std::memcpy(units, bytes, sizeof bytes);
    EXPECT_EQ(Units(String::FromUtf16BigEndian(units, 4)), u"Hi\U0001F600");
    const std::uint16_t little[] = {'o', 'k', 0};
    EXPECT_EQ(Units(String::FromUtf16LittleEndian(little)), u"ok");
}

TEST(StringFromUtf32, ValuesBecomeUnitsPairsOrReplacements) {
    // The five values before the zero give six units, since 0x1F600 splits into D83D and DE00 and
    // each invalid value gives one replacement. The closing 0 serves the call without a length.
    const char32_t values[] = {U'a', 0x1F600, 0xD800, 0x110000, 0xFFFE, 0};
    EXPECT_EQ(Units(String::FromUtf32LittleEndian(values, 5)), (std::u16string{u'a', 0xD83D, 0xDE00, R, R, R}));
    EXPECT_EQ(Units(String::FromUtf32LittleEndian(values)), u"a\U0001F600\uFFFD\uFFFD\uFFFD");
    // On a little-endian host 0x00F60100 lies in memory as 00 01 F6 00, which is U+1F600 in
    // big-endian order.
    const char32_t big[] = {0x61000000, 0x00F60100};
    EXPECT_EQ(Units(String::FromUtf32BigEndian(big, 2)), u"a\U0001F600");
    // This relies on wchar_t being 32 bits wide, as it is on Apple platforms and Linux.
    const wchar_t wide[] = L"w\u00E9";
    EXPECT_EQ(Units(String::FromUtf32LittleEndian(wide)), u"w\u00E9");
    // There is no closing zero here, so the length is required.
    const std::uint32_t plain[] = {'u', '3', '2'};
    EXPECT_EQ(Units(String::FromUtf32LittleEndian(plain, 3)), u"u32");
}

TEST(StringFromBytesWithBom, ChoosesTheEncodingByItsMark) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::u16string text;
        TextEncoding encoding;
    };
    // FF FE also begins the UTF-32LE mark FF FE 00 00, so the longer mark has to win. Data that is
    // not a whole number of units gives an empty string and TextEncodingNone, with no fallback
    // from UTF-32 to UTF-16, while a mark with nothing after it still reports its encoding.
    const std::vector<Case> cases = {
        {"UTF-16LE", {0xFF, 0xFE, 0x41, 0x00}, u"A", Qel::TextEncodingUtf16LittleEndian},
        {"odd UTF-16LE", {0xFF, 0xFE, 0x41}, u"", Qel::TextEncodingNone},
        {"mark only UTF-8", {0xEF, 0xBB, 0xBF}, u"", Qel::TextEncodingUtf8},
        {"no mark", {0x41, 0x42}, u"", Qel::TextEncodingNone},
        {"UTF-8", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, u"\u00E9", Qel::TextEncodingUtf8},
        {"two bytes of a UTF-8 mark", {0xEF, 0xBB}, u"", Qel::TextEncodingNone},
        {"UTF-16BE", {0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}, u"A\U0001F600", Qel::TextEncodingUtf16BigEndian},
        {"UTF-32LE",
         {0xFF, 0xFE, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00},
         u"\U0001F600",
         Qel::TextEncodingUtf32LittleEndian},
        {"UTF-32BE", {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x42}, u"B", Qel::TextEncodingUtf32BigEndian},
        {"UTF-32 of bad length", {0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00}, u"", Qel::TextEncodingNone},
        // UTF-16LE whose first character is U+0000 looks like UTF-32LE and is read so.
        {"UTF-16LE starting with zero",
         {0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00},
         u"A",
         Qel::TextEncodingUtf32LittleEndian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start value is wrong for every case but UTF-32BE, so a call that leaves the output
        // untouched is caught in the others.
        TextEncoding encoding = Qel::TextEncodingUtf32BigEndian;
        const String s = String::FromBytesWithBom(reinterpret_cast<const char*>(c.bytes.data()),
                                                  static_cast<std::int32_t>(c.bytes.size()), &encoding);
        EXPECT_EQ(Units(s), c.text);
        EXPECT_EQ(encoding, c.encoding);
    }
    // Starts from a real encoding to show that null input resets it.
    TextEncoding encoding = Qel::TextEncodingUtf8;
    EXPECT_TRUE(String::FromBytesWithBom(nullptr, 4, &encoding).IsEmpty());
    EXPECT_EQ(encoding, Qel::TextEncodingNone);
}

TEST(StringFromBytesWithBom, UnalignedDataIsReadTheSame) {
    // The first byte is padding: the mark starts at offset 1 and the 32-bit values at offsets 5
    // and 9, so they cannot simply be read as aligned words.
    std::vector<std::uint8_t> buffer = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00, 0x61, 0, 0, 0};
    const String s = String::FromBytesWithBom(reinterpret_cast<const char*>(buffer.data() + 1), 12);
    EXPECT_EQ(Units(s), u"\U0001F600a");
}

TEST(StringToBytes, ConversionsWithTheirFlags) {
    const String a = S("A");
    const String emoji = U(u"\U0001F600");
    struct Case {
        const char* name;
        // An empty array stands for a conversion that cannot be done, but also for an empty string
        // without a terminator, so the length alone does not tell them apart.
        ByteArray bytes;
        std::vector<std::uint8_t> expected;
    };
    // Flag 1 writes the mark and 2 leaves out the terminator, so 3 does both. The terminator is as
    // wide as one unit: "A" in UTF-32LE with flag 1 takes four bytes each for mark, letter and
    // terminator, twelve in all.
    const std::vector<Case> cases = {
        {"UTF-8 with mark", a.ToUtf8(1), {0xEF, 0xBB, 0xBF, 0x41, 0x00}},
        {"UTF-8 pair", emoji.ToUtf8(2), {0xF0, 0x9F, 0x98, 0x80}},
        {"UTF-8 mixed", S("\xC3\xA9\xE2\x82\xAC").ToUtf8(2), {0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
        {"UTF-16LE mark, no terminator", a.ToUtf16LittleEndian(3), {0xFF, 0xFE, 0x41, 0x00}},
        {"UTF-16BE", a.ToUtf16BigEndian(0), {0x00, 0x41, 0x00, 0x00}},
        {"UTF-32BE no terminator", emoji.ToUtf32BigEndian(2), {0x00, 0x01, 0xF6, 0x00}},
        {"UTF-32LE mark", a.ToUtf32LittleEndian(1), {0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0, 0, 0, 0, 0}},
        {"UTF-32BE mark", a.ToUtf32(3, Qel::ByteOrder::BigEndian), {0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}},
        {"ASCII ignores the mark flag", a.ToAscii(1), {0x41, 0x00}},
        {"ASCII of a non-ASCII string", S("\xC3\xA9").ToAscii(0), {}},
        {"encoding 9", a.ToBytes(static_cast<TextEncoding>(9)), {}},
        {"encoding 4", a.ToBytes(Qel::TextEncodingUtf16BigEndian, 2), {0x00, 0x41}},
        {"empty UTF-8", String().ToUtf8(0), {0x00}},
        {"empty UTF-8 no terminator", String().ToUtf8(2), {}},
        {"empty UTF-16 mark", String().ToUtf16LittleEndian(1), {0xFF, 0xFE, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToVector(c.bytes), c.expected);
    }
}

TEST(StringToBytes, RoundTripsThroughEveryEncodingWithItsMark) {
    // The characters need one to four bytes in UTF-8 and include a surrogate pair. The text does
    // not begin with U+0000, so its UTF-16LE form cannot be taken for UTF-32LE.
    const String text = U(u"Gr\u00FC\u00DFe \u20AC \U0001F600 \u4E2D\u6587");
    for (TextEncoding e : {Qel::TextEncodingUtf8, Qel::TextEncodingUtf16LittleEndian, Qel::TextEncodingUtf16BigEndian,
                           Qel::TextEncodingUtf32LittleEndian, Qel::TextEncodingUtf32BigEndian}) {
        SCOPED_TRACE(static_cast<int>(e));
        // The mark is what lets the reader find the encoding. A terminator would lie within the
        // length passed back and be decoded as part of the text.
        const ByteArray bytes = text.ToBytes(e, String::kWriteByteOrderMark | String::kNoTerminator);
        TextEncoding found = Qel::TextEncodingNone;
        const String back =
            String::FromBytesWithBom(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength(), &found);
        EXPECT_EQ(back, text);
        EXPECT_EQ(found, e);
    }
}
