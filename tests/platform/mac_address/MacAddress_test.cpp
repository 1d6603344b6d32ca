/*
 * Checks parsing, formatting and comparison of six-byte hardware addresses, with the narrow and
 * wide text functions held to the same results. Whether an address is empty is a flag beside the
 * bytes, so six zero bytes are a valid address. A parse that fails must leave the earlier value
 * untouched.
 */
#include "platform/mac_address/MacAddress.h"

#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MacAddress, ParseTable) {
    // A field has one or two hexadecimal digits. Blanks may stand before a field but not after it,
    // so " a: b" passes and "00 :11" fails. A third digit is an error where a colon is due, as in
    // "001:", but after the last field it is simply not read.
    const struct {
        std::string text;
        bool ok;
        std::string formatted;
    } cases[] = {
        {"00:1a:2B:3c:4D:5e", true, "00:1A:2B:3C:4D:5E"},
        {"0:1:2:3:4:5", true, "00:01:02:03:04:05"},
        {" a: b:\tc:d:e:f", true, "0A:0B:0C:0D:0E:0F"},
        {"ff:ff:ff:ff:ff:ff trailing", true, "FF:FF:FF:FF:FF:FF"},
        {"00:11:22:33:44:556", true, "00:11:22:33:44:55"}, // after the sixth field nothing is read
        {"00:11:22:33:44", false, ""},
        {"001:02:03:04:05:06", false, ""},
        {"00-11-22-33-44-55", false, ""},
        {"00 :11:22:33:44:55", false, ""},
        {"0g:11:22:33:44:55", false, ""},
        {"-1:11:22:33:44:55", false, ""},
        {"+1:11:22:33:44:55", false, ""},
        {"0x:11:22:33:44:55", false, ""},
        {"", false, ""},
    };
    // Six different non-zero bytes, so that a failed parse which had already stored some fields
    // would show.
    const MacAddress before(MacAddress::Bytes6{1, 2, 3, 4, 5, 6});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MacAddress narrow = before;
        EXPECT_EQ(narrow.Parse(c.text.c_str()), c.ok);
        MacAddress wide = before;
        const std::wstring wideText = text::utf8ToWide(c.text);
        EXPECT_EQ(wide.ParseW(wideText.c_str()), c.ok);
        if (c.ok) {
            EXPECT_EQ(narrow.ToString(), c.formatted);
            EXPECT_EQ(wide.ToStringW(), text::utf8ToWide(c.formatted));
            EXPECT_FALSE(narrow.IsEmpty());
        } else {
            EXPECT_EQ(narrow.ToString(), "01:02:03:04:05:06"); // unchanged
            EXPECT_EQ(wide.ToString(), "01:02:03:04:05:06");
        }
    }
    MacAddress empty;
    EXPECT_FALSE(empty.Parse(nullptr));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(MacAddress, EmptyValue) {
    const MacAddress& empty = MacAddress::Empty();
    EXPECT_TRUE(empty.IsEmpty());
    // An empty address has no address to give, yet its bytes can still be reached through the
    // other accessor.
    EXPECT_EQ(empty.GetAddress(), nullptr);
    EXPECT_NE(empty.Bytes(), nullptr);
    EXPECT_EQ(empty.ToString(), "");
    EXPECT_EQ(empty.ToStringW(), L"");
    // Filled beforehand to show that an empty address writes a terminator and does not leave the
    // buffer alone.
    char buffer[MacAddress::kTextSize] = "junk";
    empty.ToString(buffer);
    EXPECT_STREQ(buffer, "");

    MacAddress zeros(MacAddress::Bytes6{});
    EXPECT_FALSE(zeros.IsEmpty());
    EXPECT_NE(zeros.GetAddress(), nullptr);
    EXPECT_EQ(zeros.ToString(), "00:00:00:00:00:00");
    EXPECT_EQ(empty, zeros); // the flag is not compared

    // A null pointer gives an empty address and is not read.
    EXPECT_TRUE(MacAddress(static_cast<const uint8_t*>(nullptr)).IsEmpty());
    EXPECT_EQ(&MacAddress::Empty(), &empty);
}

TEST(MacAddress, BuiltFromBytesFormatsIntoBuffers) {
    // The values cover a leading zero, which must be kept, and bytes above 0x7F, which must not
    // turn into negative numbers when formatted.
    const uint8_t raw[6] = {0x00, 0x1A, 0x2B, 0xFF, 0x80, 0x09};
    MacAddress address(raw);
    EXPECT_FALSE(address.IsEmpty());
    EXPECT_EQ(address.GetAddress()[3], 0xFF);
    // The text is 17 characters long, six pairs and five colons, and needs room for the terminator
    // as well.
    char narrow[MacAddress::kTextSize];
    address.ToString(narrow);
    EXPECT_STREQ(narrow, "00:1A:2B:FF:80:09");
    wchar_t wide[MacAddress::kTextSize];
    address.ToStringW(wide);
    EXPECT_STREQ(wide, L"00:1A:2B:FF:80:09");
    EXPECT_NE(address, MacAddress::Empty());
    EXPECT_EQ(address, MacAddress(MacAddress::Bytes6{0x00, 0x1A, 0x2B, 0xFF, 0x80, 0x09}));
}

} // namespace
