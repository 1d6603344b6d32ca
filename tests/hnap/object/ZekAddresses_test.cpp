// The address values with their blank flag and parsing, and Blobs.

#include "hnap/object/ZekAddresses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(ZekIPv4Address, ParsesFormatsAndKeepsTheOctetOrder) {
    Zek::IPv4Address address;
    EXPECT_TRUE(address.IsBlank());
    EXPECT_EQ(address.ToString(), "");
    ASSERT_TRUE(address.Parse("192.168.1.1"));
    EXPECT_FALSE(address.IsBlank());
    // The first octet sits in the lowest byte: 192 is 0xC0, 168 is 0xA8, then 1 and 1, which gives
    // 0x0101A8C0.
    EXPECT_EQ(address.GetAddress(), 0x0101A8C0ul);
    EXPECT_EQ(address.ToString(), "192.168.1.1");
    EXPECT_EQ(address.ToStringW(), L"192.168.1.1");
    EXPECT_EQ(Zek::IPv4Address(0x0101A8C0ul), address);

    Zek::IPv4Address zero(0ul);
    EXPECT_FALSE(zero.IsBlank());
    EXPECT_EQ(zero.ToString(), "0.0.0.0");
    EXPECT_EQ(zero, Zek::IPv4Address::Blank());
    EXPECT_EQ(&Zek::IPv4Address::Blank(), &Zek::IPv4Address::Blank());
}

TEST(ZekIPv4Address, ParseAcceptsWhatTheConversionAcceptsAndNothingElse) {
    struct Case {
        const char* text;
        bool ok;
        const char* formatted;
    };
    const Case cases[] = {
        {"192.168.1.256", false, ""},
        {"1.2.3", false, ""},
        {"abc", false, ""},
        {"-1.2.3.4", false, ""},
        {" 10.0.0.1", true, "10.0.0.1"},
        {"10.0.0.1x", true, "10.0.0.1"},
        {"10.0.0.1 more", true, "10.0.0.1"},
    };
    // Parsing behaves like a scanf conversion: leading space is skipped and text after the fourth
    // number is ignored, but a missing, negative or too large octet fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Zek::IPv4Address address;
        EXPECT_EQ(address.Parse(c.text), c.ok);
        EXPECT_EQ(address.IsBlank(), !c.ok);
        EXPECT_EQ(address.ToString(), c.formatted);
        Zek::IPv4Address wide;
        // Widening char by char is enough because the case texts are plain ASCII.
        std::wstring text(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(wide.ParseW(text.c_str()), c.ok);
    }
    // A failed parse keeps the old address whole.
    Zek::IPv4Address kept(0x0101A8C0ul);
    // 10 and 20 are good octets before 300 fails, so a parser that stored octets as it read them
    // would leave a mixed address here.
    EXPECT_FALSE(kept.Parse("10.20.300.4"));
    EXPECT_EQ(kept.ToString(), "192.168.1.1");
}

TEST(ZekMACAddress, ParsesEitherCaseAndFormatsUpperCase) {
    Zek::MACAddress mac;
    EXPECT_TRUE(mac.IsBlank());
    // GetAddress() gives null while the address is blank; GetAddressBytes() gives a pointer
    // regardless of the flag.
    EXPECT_EQ(mac.GetAddress(), nullptr);
    EXPECT_NE(mac.GetAddressBytes(), nullptr);
    ASSERT_TRUE(mac.Parse("00:1a:2B:3c:4D:5e"));
    EXPECT_EQ(mac.ToString(), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(mac.ToStringW(), L"00:1A:2B:3C:4D:5E");
    EXPECT_NE(mac.GetAddress(), nullptr);
    Zek::MACAddress zero;
    ASSERT_TRUE(zero.ParseW(L"00:00:00:00:00:00"));
    EXPECT_EQ(zero, Zek::MACAddress::Blank());
    // No separators, five pairs, the wrong separator, and a sign.
    for (const char* bad : {"001A2B3C4D5E", "00:1A:2B:3C:4D", "00-1A-2B-3C-4D-5E", "-1:00:00:00:00:00"}) {
        SCOPED_TRACE(bad);
        Zek::MACAddress m;
        EXPECT_FALSE(m.Parse(bad));
        EXPECT_TRUE(m.IsBlank());
    }
}

TEST(ZekBlob, OwnsACopyOfItsBytes) {
    char bytes[] = "abc";
    Zek::Blob blob(bytes, 3);
    // Changes the source after construction; the blob must still read "abc".
    bytes[0] = 'x';
    ASSERT_EQ(blob.GetSize(), 3);
    EXPECT_EQ(std::memcmp(blob.GetData(), "abc", 3), 0);
    Zek::Blob copy = blob;
    // Copying a blob duplicates the bytes, so the two do not share a buffer.
    EXPECT_NE(copy.GetData(), blob.GetData());
    EXPECT_EQ(Zek::Blob(bytes, 0).GetSize(), 0);
    EXPECT_EQ(Zek::Blob().GetData(), nullptr);
}

} // namespace
