/*
 * Checks the conversion between UTF-8 and wide text in both directions: the text, the reported
 * length and the refusal of bad input. Both functions take an explicit length, which may or may
 * not include the terminator, and return a buffer the caller releases with free. Bad input gives
 * null and a count of 0. The last test feeds one function's result to the other to show that
 * nothing is lost on the way.
 */
#include "hnap/text/WideText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The buffers belong to the C heap, so the default deleter of unique_ptr, which calls delete,
// would not match.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using WidePtr = std::unique_ptr<wchar_t, FreeDeleter>;
using Utf8Ptr = std::unique_ptr<char, FreeDeleter>;

TEST(ZekWideText, Utf8ToWideCarriesTheTerminatorAndCountsUtf16Units) {
    // wide and utf16 differ because a wchar_t holds a whole character here, while the count is in
    // UTF-16 units. U+1F600 is one wchar_t but a surrogate pair, so utf16 is 2 and out becomes 3
    // with the terminator. A leading U+FEFF is kept and counted like other characters.
    struct Case {
        std::string utf8; // without terminator
        std::wstring wide;
        size_t utf16;
    } cases[] = {
        {"", L"", 0},
        {"\xC3\xA9", L"\u00E9", 1},
        {"abc", L"abc", 3},
        {"\xE2\x82\xAC 1", L"\u20AC 1", 3},
        {"\xF0\x9F\x98\x80", L"\U0001F600", 2},
        {"\xEF\xBB\xBFx", L"\uFEFFx", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.utf8);
        // Starts at a value no case expects, so a call that leaves out untouched fails.
        size_t out = 99;
        WidePtr wide(Zek_UTF8ToWide(c.utf8.c_str(), c.utf8.size() + 1, &out));
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide.get()), c.wide);
        EXPECT_EQ(wide.get()[c.wide.size()], L'\0');
        EXPECT_EQ(out, c.utf16 + 1); // the NUL is a character too
    }
}

TEST(ZekWideText, Utf8ToWideRefusesInvalidUtf8IncludingSplitSequences) {
    const std::string invalid[] = {
        "\xC3",             // lead byte without its continuation
        "ab\xE2\x82",       // sequence cut at the end
        "\xE2\x82x",        // sequence interrupted
        "\x80",             // stray continuation byte
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF",
    };
    for (const auto &text : invalid) {
        SCOPED_TRACE(testing::PrintToString(text));
        size_t out = 99;
        EXPECT_EQ(Zek_UTF8ToWide(text.data(), text.size(), &out), nullptr);
        EXPECT_EQ(out, 0u);
    }
    // A split sequence is refused even when its first half is followed by the terminator.
    const char split[] = {'\xC3', '\0'};
    // Both bytes are passed, so the NUL stands where a continuation byte is due. The count pointer
    // may be null.
    EXPECT_EQ(Zek_UTF8ToWide(split, 2, nullptr), nullptr);
}

TEST(ZekWideText, WideToUtf8WritesEachCharacterAndTheTerminator) {
    const wchar_t emoji[] = {0x1F600, 0};
    size_t out = 0;
    Utf8Ptr utf8(Zek_WideToUTF8(emoji, 2, &out));
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8.get()), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8.get()[4], '\0');
    EXPECT_EQ(out, 5u);

    const wchar_t mixed[] = L"a\u00E9\u20AC";
    // Length 4 is three characters and the terminator; they take 1, 2 and 3 bytes before the final
    // NUL.
    Utf8Ptr mixedUtf8(Zek_WideToUTF8(mixed, 4, nullptr));
    ASSERT_NE(mixedUtf8, nullptr);
    EXPECT_EQ(std::string(mixedUtf8.get()), "a\xC3\xA9\xE2\x82\xAC");
}

TEST(ZekWideText, WideToUtf8RefusesNonScalarValues) {
    // Both ends of the surrogate range and the first value past U+10FFFF. The valid 'a' in front
    // must not come back as a partial result.
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000)}) {
        SCOPED_TRACE(static_cast<long>(bad));
        const wchar_t text[] = {L'a', bad, 0};
        size_t out = 99;
        EXPECT_EQ(Zek_WideToUTF8(text, 3, &out), nullptr);
        EXPECT_EQ(out, 0u);
    }
}

TEST(ZekWideText, RoundTripsWithoutTerminatorToo) {
    // The e is written as \x65 because a plain e after \x9F would be read as one more hex digit of
    // that escape.
    const std::string text = "Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80";
    size_t units = 0;
    WidePtr wide(Zek_UTF8ToWide(text.data(), text.size(), &units));
    ASSERT_NE(wide, nullptr);
    std::wstring w(wide.get());
    // The input has no terminator, so the extra unit comes from the surrogate pair: w holds 7
    // characters, units is 8.
    EXPECT_EQ(units, w.size() + 1); // one character outside the BMP counts twice
    Utf8Ptr back(Zek_WideToUTF8(w.data(), w.size(), nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back.get()), text);
}

} // namespace
