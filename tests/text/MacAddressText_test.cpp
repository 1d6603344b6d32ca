/*
 * Checks formatting and parsing of six-byte addresses written as hex fields with colons. One table
 * runs its texts through three syntaxes, in narrow and wide characters, and says for each syntax
 * whether the text is read. A second test builds random texts and compares the two scanf syntaxes
 * with sscanf itself, so these are held to the library's own behaviour and not just to the table.
 */
#include "text/MacAddressText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cwchar>
#include <random>
#include <string>

namespace {

using Bytes = std::array<uint8_t, 6>;

TEST(MacAddressText, FormatsSixUpperCaseFields) {
    const uint8_t bytes[6] = {0x00, 0x1b, 0x63, 0xaf, 0x0a, 0xff};
    EXPECT_EQ(text::formatMacAddress(bytes), "00:1B:63:AF:0A:FF");
    char buffer[text::kMacAddressTextSize];
    text::formatMacAddress(bytes, buffer);
    EXPECT_STREQ(buffer, "00:1B:63:AF:0A:FF");
}

struct ParseCase {
    const char* text;
    bool plain;      // fields of one or two digits, the rest ignored
    bool scanf;      // the C library's fields, the rest ignored
    bool scanfWhole; // the C library's fields, nothing after
    Bytes bytes;     // when read
};

// A scanf field takes at most two characters, and a sign or 0x counts among them. So "+F" is 15
// and "0x" alone is 0, while in "0x5" the field ends before the 5, which is no colon. "-1" becomes
// a huge unsigned number and is refused for being above 255.
const ParseCase kParseCases[] = {
    {"00:1B:63:af:0a:FF", true, true, true, {0x00, 0x1B, 0x63, 0xAF, 0x0A, 0xFF}},
    {"0:1b:63:a:b:c", true, true, true, {0x00, 0x1B, 0x63, 0x0A, 0x0B, 0x0C}},
    {" 1:\t2:3:4:5:6", true, true, true, {1, 2, 3, 4, 5, 6}},
    {"1:2:3:4:5:6 trailing", true, true, false, {1, 2, 3, 4, 5, 6}},
    {"1:2:3:4:5:67", true, true, true, {1, 2, 3, 4, 5, 0x67}},
    {"1:2:3:4:5:678", true, true, false, {1, 2, 3, 4, 5, 0x67}},
    {"+F:1:2:3:4:5", false, true, true, {15, 1, 2, 3, 4, 5}},
    {"-0:1:2:3:4:5", false, true, true, {0, 1, 2, 3, 4, 5}},
    {"-1:1:2:3:4:5", false, false, false, {}},
    {"0x:1:2:3:4:5", false, true, true, {0, 1, 2, 3, 4, 5}},
    {"0x5:1:2:3:4:5", false, false, false, {}},
    {"1 :2:3:4:5:6", false, false, false, {}},
    {"123:1:2:3:4:5", false, false, false, {}},
    {"1:2:3:4:5", false, false, false, {}},
    {"g1:2:3:4:5:6", false, false, false, {}},
    {"", false, false, false, {}},
};

TEST(MacAddressText, ParsesUnderEachSyntax) {
    const text::MacAddressSyntax plain{};
    const text::MacAddressSyntax scanf{.scanfFields = true};
    const text::MacAddressSyntax scanfWhole{.scanfFields = true, .wholeText = true};
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.text);
        for (const auto& [syntax, expected] :
             {std::pair{plain, c.plain}, std::pair{scanf, c.scanf}, std::pair{scanfWhole, c.scanfWhole}}) {
            Bytes out;
            // A value that no row expects, so that a byte written before a later field fails shows
            // up.
            out.fill(0x99);
            EXPECT_EQ(text::parseMacAddress(c.text, syntax, out.data()), expected);
            const Bytes untouched{0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
            if (expected) {
                EXPECT_EQ(out, c.bytes);
            } else {
                EXPECT_EQ(out, untouched) << "written on failure";
            }
            // The rows are plain ASCII, so widening char by char gives the same text.
            std::wstring wide(c.text, c.text + std::string(c.text).size());
            Bytes wideOut{};
            EXPECT_EQ(text::parseMacAddress(wide.c_str(), syntax, wideOut.data()), expected);
            if (expected) {
                EXPECT_EQ(wideOut, c.bytes);
            }
        }
    }
    Bytes out{};
    EXPECT_FALSE(text::parseMacAddress(static_cast<const char*>(nullptr), plain, out.data()));
}

// The C library's own reading of the same fields, as the kit's address values use it.
bool scanfRead(const std::string& text, bool whole, Bytes& out) {
    unsigned int f[6];
    char extra;
    // The trailing %c is the test for the end: a character left over makes the count 7 and the
    // read fails. Without it a count of 6 says nothing about what follows.
    int read =
        whole ? std::sscanf(text.c_str(), "%02X:%02X:%02X:%02X:%02X:%02X%c", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                            &extra)
              : std::sscanf(text.c_str(), "%02X:%02X:%02X:%02X:%02X:%02X", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    if (read != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        // %X accepts a minus sign, so "-1" arrives as the largest unsigned int and is refused
        // here; "-0" is 0 and passes.
        if (f[i] > 255)
            return false;
        out[i] = static_cast<uint8_t>(f[i]);
    }
    return true;
}

TEST(MacAddressText, ScanfFieldsReadWhatTheCLibraryReads) {
    const char* const fields[] = {"0",  "F",  "1f", "aB", "+1",  "+",   "-0", "-1",
                                  "0x", "0X", "x",  " 5", "\t5", "123", "",   "g"};
    // With the colon at four places of six, about one candidate in eight, (4/6)^5, has five good
    // separators. " :" fails because the format skips white space before a number but not before a
    // colon.
    const char* const separators[] = {":", ":", ":", ":", " :", "."};
    const char* const endings[] = {"", "", " ", "x", "1", "\n"};
    // A fixed seed, so that a failing candidate comes up again on the next run.
    std::mt19937 random(7);
    auto pick = [&random](const auto& list) { return std::string(list[random() % std::size(list)]); };
    for (int round = 0; round < 20000; ++round) {
        std::string candidate = pick(fields);
        for (int i = 1; i < 6; ++i)
            candidate += pick(separators) + pick(fields);
        candidate += pick(endings);
        for (bool whole : {false, true}) {
            SCOPED_TRACE(candidate + (whole ? " (whole)" : ""));
            Bytes expected{};
            Bytes actual{};
            const bool expectedRead = scanfRead(candidate, whole, expected);
            ASSERT_EQ(
                text::parseMacAddress(candidate.c_str(), {.scanfFields = true, .wholeText = whole}, actual.data()),
                expectedRead);
            if (expectedRead) {
                ASSERT_EQ(actual, expected);
            }
        }
    }
}

} // namespace
