// Base64 through libcrypto's filter.

#include "platform/codec/Base64Filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A line holds 64 characters, which is 48 input bytes. Of the 50 bytes here, two are left over and
// become "eHg=" on a second line. With line breaks on, the last line ends in a newline too; empty
// input gives no newline at all.
TEST(Base64Filter, EncodesWithAndWithoutLineBreaks) {
    std::vector<uint8_t> data(50, 'x');
    std::string line = "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4";
    EXPECT_EQ(Base64Encoding::encodeBase64(data), line + "\neHg=\n");
    EXPECT_EQ(Base64Encoding::encodeBase64WithNewLines(data, false), line + "eHg=");
    EXPECT_EQ(Base64Encoding::encodeBase64({}), "");
    EXPECT_EQ(Base64Encoding::encodeBase64WithNewLines({0xC3, 0xA9}, false), "w6k=");
}

// The 100 bytes encode to 136 characters, so the round trip covers three lines in one form and a
// single long line in the other. A character outside the alphabet voids the whole result: "YW*Jj"
// gives nothing, not a partial text.
TEST(Base64Filter, DecodeTable) {
    auto text = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(Base64Decoding::decodeBase64(Base64Encoding::encodeBase64(data)), data);
    EXPECT_EQ(Base64Decoding::decodeBase64WithNewLines(Base64Encoding::encodeBase64WithNewLines(data, false), false),
              data);
    struct Case {
        std::string in;
        bool newLines;
        std::string out;
    } cases[] = {
        {"YWJj", true, "abc"}, // an unterminated last line still decodes
        {"YWJj\n", true, "abc"}, {"YWJj", false, "abc"}, {"w6k=", false, "\xC3\xA9"},
        {"", true, ""},          {"!!!!", false, ""},    {"YW*Jj\n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + (c.newLines ? " lines" : " no lines"));
        EXPECT_EQ(text(Base64Decoding::decodeBase64WithNewLines(c.in, c.newLines)), c.out);
    }
}

} // namespace
