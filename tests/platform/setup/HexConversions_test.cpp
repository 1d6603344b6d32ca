// The signal clamp, hex digits, MAC-address bytes and texts, GUID texts, IPv4 classes and the
// folder-path creator.

#include "platform/setup/HexConversions.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Values from 0 to 255 pass unchanged and larger ones are held at 255. From -1 down to -128 the
// result is the value plus 256, its unsigned byte reading, so -50 gives 206 and -128 gives 128.
// One step lower, -129 gives 0, and so does -200.
TEST(HexConversionsTest, ClampRSSIToByte) {
    struct Case {
        int value;
        int expected;
    } cases[] = {{300, 255}, {256, 255}, {255, 255},  {50, 50},  {1, 1},   {0, 0},
                 {-1, 255},  {-50, 206}, {-128, 128}, {-129, 0}, {-200, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ClampRSSIToByte(c.value), c.expected);
    }
}

// The result has six two-digit upper-case parts whatever comes in. A single digit gets a leading
// zero, a character that is no hex digit counts as 0 (1g gives 10), a part of three digits gives
// 00, missing or empty parts give 00, and a seventh part is dropped.
TEST(HexConversionsTest, NormalizeMACAddressString) {
    struct Case {
        std::optional<std::string> text;
        const char* expected;
    } cases[] = {
        {"0:1b:63:a:b:c", "00:1B:63:0A:0B:0C"},
        {"00:1b:63", "00:1B:63:00:00:00"},
        {std::nullopt, "00:00:00:00:00:00"},
        {"1g:2:345:ff:FF:0:77", "10:02:00:FF:FF:00"},
        {"", "00:00:00:00:00:00"},
        {"zz::0a", "00:00:0A:00:00:00"},
    };
    for (const auto& c : cases) {
        // The trace needs a text for the case without one, so (nil) stands in for it there only;
        // the function itself still gets the empty optional.
        SCOPED_TRACE(c.text.value_or("(nil)"));
        EXPECT_EQ(NormalizeMACAddressString(c.text), c.expected);
    }
}

} // namespace

namespace {

namespace fs = std::filesystem;

TEST(HexConversions, DigitsAndBytes) {
    for (char c : std::string("0123456789abcdefABCDEF"))
        EXPECT_TRUE(IsHexDigit(c)) << c;
    // Most of these sit right beside a valid range: '/' comes before '0', ':' after '9', '@'
    // before 'A' and the backquote before 'a'. The last one, \x80, is negative where char is
    // signed.
    for (char c : std::string("gG/:@` -\x80"))
        EXPECT_FALSE(IsHexDigit(c)) << c;
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // A character that is no digit reads as 0, the same answer as for '0', so a caller that must
    // tell them apart has to ask IsHexDigit first.
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(HexPairToByte('f', 'E'), 0xFE);
    EXPECT_EQ(HexPairToByte('1', 'g'), 0x10);
    // Just the low four bits choose the digit: 0x1B leaves 0xB.
    EXPECT_EQ(HexDigitChar(0x1B), 'B');
    EXPECT_EQ(ByteToHexString(0x0A), "0A");
    EXPECT_EQ(ByteToHexString(0xFF), "FF");
}

TEST(HexConversions, MACAddressBytesAndTexts) {
    EXPECT_EQ(MACDataToString(mac::Data{0x00, 0x1B, 0x63, 0x0A, 0x0B, 0x0C}), "00:1B:63:0A:0B:0C");
    // Bytes are not padded or cut as text parts are: with three or seven of them the whole address
    // becomes zeros.
    EXPECT_EQ(MACDataToString(mac::Data{0x00, 0x1B, 0x63}), "00:00:00:00:00:00");
    EXPECT_EQ(MACDataToString(mac::Data(7, 0xFF)), "00:00:00:00:00:00");
    EXPECT_EQ(MACDataToString(std::nullopt), "00:00:00:00:00:00");

    // No text gives no data, whereas the empty text below gives six zero bytes.
    EXPECT_EQ(MACStringToData(std::nullopt), std::nullopt);
    EXPECT_EQ(MACStringToData("0:1b:63:a:b:c:dd:ee"), (mac::Data{0x00, 0x1B, 0x63, 0x0A, 0x0B, 0x0C}));
    // The three-digit part becomes 0 and the four missing parts are filled with 0, so the data
    // still has six bytes.
    EXPECT_EQ(MACStringToData("ff:abc"), (mac::Data{0xFF, 0, 0, 0, 0, 0}));
    EXPECT_EQ(MACStringToData(""), mac::Data(6, 0));
    EXPECT_EQ(NormalizeMACAddressString("0:1b:63:a:b:c"), "00:1B:63:0A:0B:0C");
}

// A valid text has groups of 8, 4, 4, 4 and 12 hex digits in either case, joined by hyphens.
// Braces, a missing digit, a non-hex letter, or another character where a hyphen belongs make it
// invalid.
TEST(HexConversions, GUIDTexts) {
    struct Case {
        std::optional<std::string> text;
        bool valid;
    } cases[] = {
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", true},
        {"3f2504e0-4f89-11d3-9a0c-0305e82c3301", true},
        {"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", false},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C330", false},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C330G", false},
        {"3F2504E0+4F89-11D3-9A0C-0305E82C3301", false},
        {"3F2504E004F89-11D3-9A0C-0305E82C3301", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(IsValidGUIDString(c.text), c.valid);
    }
    // The value differs on each run, so its properties are checked instead: valid form, no
    // lower-case digits, and a second call giving another text.
    std::string made = MakeGUIDString();
    EXPECT_TRUE(IsValidGUIDString(made)) << made;
    EXPECT_EQ(made.find_first_of("abcdef"), std::string::npos) << made;
    EXPECT_NE(made, MakeGUIDString());
}

TEST(HexConversions, IPv4Classes) {
    struct Case {
        std::optional<std::string> text;
        IPv4AddressClass expected;
    } cases[] = {
        {std::nullopt, kIPv4AddressNone},
        {"", kIPv4AddressNone},
        {"0.0.0.0", kIPv4AddressNone},
        {"127.0.0.1", kIPv4AddressLoopback},
        {"127.0.0.255", kIPv4AddressLoopback},
        {"127.0.1.1", kIPv4AddressOther},
        {"169.254.0.0", kIPv4AddressLinkLocal},
        {"169.254.255.255", kIPv4AddressLinkLocal},
        {"10.0.0.1", kIPv4AddressPrivate},
        {"192.168.1.1", kIPv4AddressPrivate},
        {"172.16.0.1", kIPv4AddressOther},
        {"8.8.8.8", kIPv4AddressOther},
        {"1.2.3", kIPv4AddressInvalid},
        {"1.2.3.4.5", kIPv4AddressInvalid},
        {"256.1.1.1", kIPv4AddressInvalid},
        {"1.-1.1.1", kIPv4AddressInvalid},
        {"255.255.255.255", kIPv4AddressInvalid},
        {"1.2.3.", kIPv4AddressOther},
        {"x.y.z.w", kIPv4AddressNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(ClassifyIPv4Address(c.text), c.expected);
    }
}

TEST(HexConversions, CreateFolderPathMakesEachMissingFolder) {
    testsupport::TempRoot root;
    // A plain file, used below as a parent that no folder can be made under.
    root.writeFile("/private/tmp/a-file", "x");
    EXPECT_TRUE(CreateFolderPath("/private/tmp/one/two/Résumé"));
    struct stat st {};
    // The host path is asked directly, so the check does not depend on the code under test.
    ASSERT_EQ(::stat(root.host("/private/tmp/one/two/Résumé").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps the set-id and sticky bits as well, so an extra one of those would fail the
    // comparison too.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_TRUE(CreateFolderPath("/private/tmp/one/two")) << "existing folders are passed over";
    EXPECT_TRUE(CreateFolderPath("private/tmp/relative")) << "taken from the root";
    EXPECT_TRUE(fs::is_directory(root.host("/private/tmp/relative")));
    EXPECT_FALSE(CreateFolderPath("/private/tmp/a-file/below"));
    EXPECT_FALSE(CreateFolderPath(std::nullopt));
    // The link points at the host's real /etc. If the creator followed it, the new folder would
    // land outside the temporary root.
    fs::create_symlink("/etc", root.host("/private/tmp/out"));
    EXPECT_FALSE(CreateFolderPath("/private/tmp/out/new")) << "never outside the root";
}

} // namespace
