// The shared set-up logic's own base64.

#include "platform/codec/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sizes the buffer exactly: four characters for each started group of three bytes, plus the
// terminator that the returned string relies on. For "abcd" that is 4 * 2 + 1 = 9.
std::string encode(const std::string& data) {
    std::vector<char> out(4 * ((data.size() + 2) / 3) + 1, '#');
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), out.size()),
              1);
    return std::string(out.data());
}

TEST(Base64, EncodeTable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "w6l0w6kg4oKs"},
        {std::string("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(encode(c.in), c.out);
    }
}

// Three bytes need four characters and a terminator, so a size of 4 is refused and 5 is just
// enough. The '#' fill shows that the refusal comes before the first write.
TEST(Base64, EncodeRefusesAShortBufferAndLeavesItUntouched) {
    char out[5];
    std::memset(out, '#', sizeof out);
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Base64Encode(abc, 3, out, 4), 0);
    EXPECT_EQ(std::string(out, 5), "#####");
    EXPECT_EQ(Base64Encode(abc, 3, out, 5), 1);
    EXPECT_STREQ(out, "YWJj");
}

// Characters are gathered into groups of four after skipping foreign ones, and the result is the
// number of bytes decoded. In "YWJjY=Jj" the first group gives three bytes and the second, "Y=Jj",
// adds none, so the answer is 3.
TEST(Base64, DecodeIsTolerant) {
    struct Case {
        std::string in;
        int result;
        std::string out;
    } cases[] = {
        {"YWJj", 3, "abc"},
        {"YW\nJj", 3, "abc"},
        {"YWI", 2, "ab"},
        {"YQ", 1, "a"},
        {"YQ==YWJj", 1, "a"}, // stops at the first padding
        {"Y", 0, ""},         // a single leftover character gives nothing
        {"", 0, ""},
        {" Y W J j \r\n*Z A = = ", 4, "abcd"}, // anything outside the alphabet is skipped
        {"w6l0w6kg4oKs", 9, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"YW=j", 0, ""}, // "=" before an alphabet character: the group is worth nothing
        {"YWJjY=Jj", 3, "abc"},
        {"\xC3\xA9YWJj", 3, "abc"}, // non-ASCII bytes are skipped like any other character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        unsigned char out[32] = {};
        int n = Base64Decode(c.in.c_str(), out, sizeof out);
        EXPECT_EQ(n, c.result);
        // A negative count cast to size_t would become a huge length.
        if (n >= 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.out);
        }
    }
}

// The second call fills three of the four bytes, then fails because the next group needs three
// more. Only the real bytes of a group need room: "YQ==" fits in a buffer of one.
TEST(Base64, DecodeAnswersMinusOneWhenRoomRunsOutKeepingWhatWasWritten) {
    unsigned char out[4] = {};
    EXPECT_EQ(Base64Decode("YWJj", out, 2), -1);
    EXPECT_EQ(Base64Decode("YWJjYWJj", out, 4), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
    EXPECT_EQ(Base64Decode("YQ==", out, 1), 1);
}

// Padding and characters outside the alphabet have the value -1. A group needs two leading
// characters to make a byte: 'Y' is 24 and 'Q' is 16, so "YQ==" gives 24 * 4 + 16 / 16 = 97, which
// is 'a'.
TEST(Base64, QuantumAndCharacterValues) {
    EXPECT_EQ(Base64CharValue('A'), 0);
    EXPECT_EQ(Base64CharValue('/'), 63);
    EXPECT_EQ(Base64CharValue('='), -1);
    EXPECT_EQ(Base64CharValue('\0'), -1);
    EXPECT_EQ(Base64CharValue('-'), -1);
    unsigned char out[3];
    EXPECT_EQ(Base64DecodeQuantum("====", out), 0);
    EXPECT_EQ(Base64DecodeQuantum("Y===", out), 0);
    EXPECT_EQ(Base64DecodeQuantum("YQ==", out), 1);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(Base64DecodeQuantum("=WJj", out), 0);
}

} // namespace
