/*
 * Checks the text codecs mostly through tables that pair an input with its exact output. Two
 * base64 implementations are covered: one writes into a caller's buffer and reports through its
 * return value, the other returns its result as a new object. They treat bad input differently,
 * since the first decoder skips foreign characters and the second gives an empty result. The URL
 * and HTML tests cover narrow and wide text along with null, absent or malformed input.
 */
#include "platform/codec/Base64.h"
#include "platform/codec/Base64Filter.h"
#include "platform/codec/HtmlEscape.h"
#include "platform/codec/UrlEncode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer has exactly the size the encoder asks for, so each use also checks that this size is
// accepted. Empty data still needs one byte, for the terminator.
std::string encode(const std::string &data) {
    std::vector<char> out(4 * ((data.size() + 2) / 3) + 1, '#');
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char *>(data.data()), data.size(), out.data(), out.size()),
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(encode(c.in), c.out);
    }
}

// The terminator counts towards the size: "YWJj" has four characters and needs five bytes. A
// refused call must leave no partial text behind.
TEST(Base64, EncodeRefusesAShortBufferAndLeavesItUntouched) {
    char out[5];
    std::memset(out, '#', sizeof out);
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Base64Encode(abc, 3, out, 4), 0);
    EXPECT_EQ(std::string(out, 5), "#####");
    EXPECT_EQ(Base64Encode(abc, 3, out, 5), 1);
    EXPECT_STREQ(out, "YWJj");
}

// Missing padding is accepted: two characters left at the end give one byte and three give two.
// Decoding ends after a padded group, so the "YWJj" behind "YQ==" is ignored.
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        unsigned char out[32] = {};
        int n = Base64Decode(c.in.c_str(), out, sizeof out);
        EXPECT_EQ(n, c.result);
        // -1 must not reach the cast, where it would turn into an enormous length.
        if (n >= 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), c.out);
        }
    }
}

// Failure is reported as -1, not as the number of bytes stored, so the caller can't learn from the
// result that "abc" was already written.
TEST(Base64, DecodeAnswersMinusOneWhenRoomRunsOutKeepingWhatWasWritten) {
    unsigned char out[4] = {};
    EXPECT_EQ(Base64Decode("YWJj", out, 2), -1);
    EXPECT_EQ(Base64Decode("YWJjYWJj", out, 4), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 3), "abc");
    EXPECT_EQ(Base64Decode("YQ==", out, 1), 1);
}

// A quantum is four characters and yields up to three bytes. One alphabet character carries only
// six bits, so "Y===" gives none, and a group that starts with padding gives none either.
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

// Escapes use upper-case hex with two digits, so byte 0x01 becomes %01. A space becomes %20, not a
// plus sign.
TEST(UrlEncode, NarrowTable) {
    struct Case {
        const char *in;
        std::string out;
    } cases[] = {
        {"a b&c=1", "a%20b%26c%3D1"},
        {"-._~", "%2D%2E%5F%7E"},
        {"AZaz09", "AZaz09"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"\x7F\x01/", "%7F%01%2F"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        // The stale text must be gone afterwards, for null input as well.
        std::string out = "stale";
        UrlEncode(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

// The escape has two forms. U+00FF is the last character written as one code value, %FF; U+0100 is
// the first written as UTF-8 bytes, %C4%80.
TEST(UrlEncode, WideTable) {
    struct Case {
        const wchar_t *in;
        std::wstring out;
    } cases[] = {
        {L"a b&c=1", L"a%20b%26c%3D1"}, {L"caf\u00E9", L"caf%E9"},        {L"\u00FF.", L"%FF%2E"},
        {L"\u0100", L"%C4%80"}, // above U+00FF: the UTF-8 bytes, never a shared low byte
        {L"\u20AC", L"%E2%82%AC"},      {L"\U0001F600", L"%F0%9F%98%80"}, {nullptr, L""},
    };
    for (const auto &c : cases) {
        // The expected text names the case, because the input can be null.
        SCOPED_TRACE(testing::PrintToString(c.out));
        std::wstring out = L"stale";
        UrlEncodeW(c.in, out);
        EXPECT_EQ(out, c.out);
    }
    std::wstring a, b;
    UrlEncodeW(L"\u0141", a); // Ł and A share a low byte (0x41)
    UrlEncodeW(L"A", b);
    EXPECT_NE(a, b);
}

// The first space of a run stays plain and the following ones become &nbsp;, so three spaces give
// " &nbsp;&nbsp;". Null input gives an empty string even with a count set.
TEST(HtmlEscape, WideTable) {
    struct Case {
        const wchar_t *in;
        size_t count;
        std::wstring out;
    } cases[] = {
        {L"a<b", 0, L"a&lt;b"},
        {L"   ", 0, L" &nbsp;&nbsp;"},
        {L"abcdefgh", 3, L"abc<wbr/>defg<wbr/>h"},
        {L"abc", 3, L"abc"},
        {L"&\"'>", 0, L"&amp;&quot;&#39;&gt;"},
        {L"a  b c", 0, L"a &nbsp;b c"},
        {L"ab cd ef", 2, L"ab<wbr/> cd<wbr/> ef"}, // the space is counted before it restarts the run
        {L"abcdef", 2, L"ab<wbr/>cde<wbr/>f"},
        {L"a&b&c", 2, L"a&amp;<wbr/>b&amp;c"},
        {L"\u00E9\u00E9\u00E9", 0, L"\u00E9\u00E9\u00E9"},
        {L"", 3, L""},
        {nullptr, 3, L""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.out));
        EXPECT_EQ(HtmlEscapeW(c.in, c.count), c.out);
    }
}

// Absent and empty text stay distinct. Text that is not valid UTF-8 is handed back as it came,
// without escaping.
TEST(HtmlEscape, StringKeepsAbsentEmptyAndUnconvertibleText) {
    EXPECT_EQ(HtmlEscapeString(std::nullopt, 0), std::nullopt);
    EXPECT_EQ(HtmlEscapeString(std::string(), 0), std::string());
    EXPECT_EQ(HtmlEscapeString(std::string("Caf\xC3\xA9 <b>"), 0), std::string("Caf\xC3\xA9 &lt;b&gt;"));
    EXPECT_EQ(HtmlEscapeString(std::string("<\xC3"), 0), std::string("<\xC3"));
}

// 48 bytes fill the first line of 64 characters; the other two bytes make "eHg=". Without line
// breaks the same characters follow on directly.
TEST(Base64Filter, EncodesWithAndWithoutLineBreaks) {
    std::vector<uint8_t> data(50, 'x');
    std::string line = "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4";
    EXPECT_EQ(Base64Encoding::encodeBase64(data), line + "\neHg=\n");
    EXPECT_EQ(Base64Encoding::encodeBase64WithNewLines(data, false), line + "eHg=");
    EXPECT_EQ(Base64Encoding::encodeBase64({}), "");
    EXPECT_EQ(Base64Encoding::encodeBase64WithNewLines({0xC3, 0xA9}, false), "w6k=");
}

// The byte values wrap at 256 (37 * 7 = 259 is stored as 3), which mixes low and high bytes. The
// flag for line breaks is the same when encoding and decoding in both round trips.
TEST(Base64Filter, DecodeTable) {
    auto text = [](const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); };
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
    // Bad input gives empty text, just as empty input does, so the result alone does not tell them
    // apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in + (c.newLines ? " lines" : " no lines"));
        EXPECT_EQ(text(Base64Decoding::decodeBase64WithNewLines(c.in, c.newLines)), c.out);
    }
}

} // namespace
