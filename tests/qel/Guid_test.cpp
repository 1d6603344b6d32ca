/*
 * Checks the 16-byte Guid value through its public calls: its zero state, parsing and formatting
 * of text, building from raw bytes, and creation of new values. The all-zero value doubles as the
 * failure result, so the tests look for rejected input with IsAllZero and not with an error code.
 * The tests build their own values and share no state, so their order does not matter.
 */
#include "qel/Guid.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using Qel::Guid;
using Qel::String;
using QelTest::S;
using QelTest::ToVector;

TEST(Guid, NullGuids) {
    const std::uint8_t zeros[16] = {};
    EXPECT_TRUE(Guid().IsAllZero());
    EXPECT_TRUE(Guid(zeros).IsAllZero());
    EXPECT_TRUE(Guid(zeros) == Guid());
    EXPECT_TRUE(Guid(nullptr).IsAllZero());
    EXPECT_TRUE(Guid::FromBytes(zeros, 15).IsAllZero());
    EXPECT_TRUE(Guid::FromCFUUID(nullptr).IsAllZero());
    EXPECT_EQ(Guid().ToGuidString(Guid::kWithBraces), S("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(Guid().ToGuidString(), S("00000000-0000-0000-0000-000000000000"));
    const Qel::ByteArray bytes = Guid().ToByteArray();
    EXPECT_EQ(bytes.GetLength(), 16);
    EXPECT_TRUE(bytes.IsReadOnly());
    EXPECT_TRUE(bytes.IsFilledWith(0));
}

TEST(Guid, ParseAndTextRoundTrip) {
    const String text = S("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    const Guid guid = Guid::Parse(text);
    ASSERT_FALSE(guid.IsAllZero());
    const Qel::ByteArray bytes = guid.ToByteArray();
    // The digit pairs of the text run 00, 11, 22 up to FF, so byte i must be i * 0x11; byte 10 is
    // 0xAA. A swap inside the first three groups would show up here.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes.GetByteAt(i), i * 0x11) << i;
    EXPECT_TRUE(bytes.IsReadOnly());
    EXPECT_EQ(guid.ToGuidString(Guid::kWithBraces), text);
    EXPECT_EQ(guid.ToGuidString(), S("00112233-4455-6677-8899-AABBCCDDEEFF"));
    EXPECT_TRUE(Guid::Parse(S("00112233-4455-6677-8899-aabbccddeeff")) == guid);
}

TEST(Guid, ParseRejectsMalformedText) {
    // Braces are optional but must come as a pair, and the dashes must stand at their fixed
    // places. Text that breaks these rules gives the zero Guid.
    const char* bad[] = {
        "{00112233-4455-6677-8899-AABBCCDDEEFF", // no closing brace
        "00112233-4455-6677-8899-AABBCCDDEEFF}", // no opening brace
        "[00112233-4455-6677-8899-AABBCCDDEEFF]",
        "{00112233-4455-6677-8899AAABBCCDDEEFF}", // a dash missing
        "0011223-34455-6677-8899-AABBCCDDEEFF",   // a dash moved
        "00112233-4455-6677-8899-AABBCCDDEEFG",   "00112233445566778899AABBCCDDEEFF", "",
    };
    for (const char* text : bad)
        EXPECT_TRUE(Guid::Parse(S(text)).IsAllZero()) << text;
}

TEST(Guid, FromBytesAndUuidsKeepTheByteOrder) {
    std::array<std::uint8_t, 16> uuid{};
    // The bytes count down from 0xF0 to 0xE1, so no two are equal and a changed order shows in the
    // text.
    for (int i = 0; i < 16; ++i)
        uuid[i] = static_cast<std::uint8_t>(0xF0 - i);
    const Guid a = Guid::FromCFUUID(&uuid);
    const Guid b = Guid::FromBytes(uuid.data(), 16);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.ToGuidString(), S("F0EFEEED-ECEB-EAE9-E8E7-E6E5E4E3E2E1"));
    uuid[0] = 0;
    EXPECT_EQ(a.ToByteArray().GetByteAt(0), 0xF0); // a copy was taken
    EXPECT_FALSE(a == Guid::FromBytes(uuid.data(), 16));
    EXPECT_FALSE(a == Guid());
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Guid g = Guid::NewGuid();
        EXPECT_FALSE(g.IsAllZero());
        const Qel::ByteArray bytes = g.ToByteArray();
        // The high half of byte 6 holds the version, 4. The top two bits of byte 8 must be binary
        // 10, which leaves 0x80 to 0xBF for that byte.
        EXPECT_EQ(bytes.GetByteAt(6) >> 4, 4);
        EXPECT_EQ(bytes.GetByteAt(8) >> 6, 2);
        seen.insert(g.ToGuidString().ToNSString());
    }
    EXPECT_EQ(seen.size(), 100u);
}
