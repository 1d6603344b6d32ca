/*
 * Checks the text forms of a byte array: hex with separators and grouping, and Base64 with its
 * line modes, both written and read back. The expected Base64 lengths follow from three bytes
 * making four characters, plus two characters for a line break. The last test feeds wrapped output
 * straight back to the decoder, which therefore has to accept line breaks.
 */
#include "qel/ByteArray.h"
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using Qel::ByteArray;
using Qel::String;
using QelTest::Bytes;
using QelTest::S;
using QelTest::ToVector;

using Vec = std::vector<std::uint8_t>;

namespace {

ByteArray Text(const char* text) {
    return ByteArray::FromData(text, static_cast<std::int32_t>(std::strlen(text)));
}

// Fills n bytes with i * 7 cut to 8 bits, so index 37 holds 259 - 256 = 3.
ByteArray Counting(int n) {
    ByteArray b = ByteArray::WithLength(n);
    for (int i = 0; i < n; ++i)
        b.GetWritableData()[i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

} // namespace

TEST(ByteArrayHex, TextWithSeparatorsAndGroups) {
    const ByteArray dead = Bytes({0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(dead.ToHexString(':', 1), S("DE:AD:BE:EF"));
    EXPECT_EQ(dead.ToHexString(' ', 2), S("DEAD BEEF"));
    EXPECT_EQ(dead.ToHexString(' ', 3), S("DEADBE EF"));
    EXPECT_EQ(dead.ToHexString('-', 0), S("DEADBEEF"));
    // 0xD800 is half of a surrogate pair and no character by itself, so the whole result is empty.
    EXPECT_TRUE(dead.ToHexString(0xD800, 1).IsEmpty());
    EXPECT_EQ(dead.ToHexString(), S("DEADBEEF"));
    EXPECT_EQ(dead.ToHexString('.'), S("DE.AD.BE.EF"));
    // A separator beyond U+FFFF takes two UTF-16 units, and with four hex digits that makes 6.
    EXPECT_EQ(Bytes({1, 2}).ToHexString(0x1F600).GetLength(), 6);
    EXPECT_TRUE(ByteArray().ToHexString(':').IsEmpty());
}

TEST(ByteArrayHex, Parsing) {
    EXPECT_EQ(ToVector(ByteArray::FromHexString(S("0a0B"))), (Vec{0x0A, 0x0B}));
    // An odd last digit becomes a byte of its own, 0x0C and not 0xC0.
    EXPECT_EQ(ToVector(ByteArray::FromHexString(S("ABC"))), (Vec{0xAB, 0x0C}));
    EXPECT_TRUE(ByteArray::FromHexString(S("0G")).IsEmpty());
    EXPECT_TRUE(ByteArray::FromHexString(String()).IsEmpty());
    EXPECT_TRUE(ByteArray::FromHexString(S("0a 0b")).IsEmpty());
}

TEST(ByteArrayBase64, EncodingAndLineModes) {
    EXPECT_EQ(Text("Man").ToBase64(), S("TWFu"));
    EXPECT_EQ(Text("Ma").ToBase64(0), S("TWE="));
    EXPECT_EQ(Text("M").ToBase64(0), S("TQ=="));
    EXPECT_TRUE(ByteArray().ToBase64(1).IsEmpty());

    const String one = Counting(48).ToBase64(1);
    // 48 bytes fill one 64-character line exactly, and a full last line gets no break after it.
    EXPECT_EQ(one.GetLength(), 64);
    EXPECT_LT(one.IndexOfChar('\r'), 0);

    const String two = Counting(49).ToBase64(1);
    // 49 bytes make 17 groups, which is 68 characters, plus one break of 2.
    ASSERT_EQ(two.GetLength(), 70);
    EXPECT_EQ(two.IndexOf(S("\r\n")), 64);
    EXPECT_TRUE(two.EndsWith(S("==")));

    const String full = Counting(57).ToBase64(2);
    EXPECT_EQ(full.GetLength(), 76);
    EXPECT_LT(full.IndexOfChar('\n'), 0);
    const String wrapped = Counting(200).ToBase64(7); // any other mode wraps at 76
    EXPECT_EQ(wrapped.IndexOf(S("\r\n")), 76);
    EXPECT_EQ(wrapped.IndexOf(S("\r\n"), 77), 154);
    EXPECT_EQ(Counting(200).ToBase64(0).GetLength(), 268);
}

TEST(ByteArrayBase64, StrictAndLenientDecoding) {
    struct Case {
        const char* text;
        bool lenient;
        const char* expected;
    };
    // Strict reading skips line breaks but gives nothing for a space or '-', which lenient reading
    // passes over. Bits that do not fill a byte are dropped, so "T" gives nothing. Padding does
    // not end the data: in "TQ==TWFu" the six letters run on as 36 bits, which make 4 bytes with 4
    // bits left over.
    const Case cases[] = {
        {"TWFu", false, "Man"},   {"TW\r\nFu", false, "Man"},
        {"TW Fu", false, ""},     {"TW Fu", true, "Man"},
        {"TQ==", false, "M"},     {"T", false, ""},
        {"TWE", false, "Ma"},     {"TQ==TWFu", false, "M\x04\xd6\x16"},
        {"T*W!F?u", true, "Man"}, {"TW-Fu", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << (c.lenient ? " lenient" : " strict"));
        const ByteArray decoded = ByteArray::FromBase64(S(c.text), c.lenient);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.GetData()), decoded.GetLength()), c.expected);
    }
    EXPECT_TRUE(ByteArray::FromBase64(String()).IsEmpty());
}

TEST(ByteArrayBase64, RoundTripsInEveryLineMode) {
    std::mt19937 random(7);
    // The lengths sit on and around the 48 and 57 bytes that fill a line, and cover the three
    // padding cases.
    for (int n : {1, 2, 3, 47, 48, 49, 56, 57, 58, 100, 1000}) {
        ByteArray data = ByteArray::WithLength(n);
        for (int i = 0; i < n; ++i)
            data.GetWritableData()[i] = static_cast<std::uint8_t>(random());
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << n << " bytes, mode " << mode);
            const String text = data.ToBase64(mode);
            EXPECT_TRUE(ByteArray::FromBase64(text).Equals(data));
            // The limits are looser than a full line of 64 or 76 characters; 1 << 30 stands for no
            // limit.
            for (const String& line : text.SplitLines())
                EXPECT_LE(line.GetLength(), mode == 0 ? 1 << 30 : (mode == 1 ? 68 : 80));
        }
    }
}
