// Percent-encoding of query values, narrow and wide.

#include "platform/codec/UrlEncode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only ASCII letters and digits pass through; even "-._~" is escaped. Each other byte gets its own
// escape, so a two-byte UTF-8 character becomes two.
TEST(UrlEncode, NarrowTable) {
    struct Case {
        const char* in;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // Old content shows that the output is replaced, not appended to, and that null input
        // empties it.
        std::string out = "stale";
        UrlEncode(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

const wchar_t kLoneSurrogate[] = {static_cast<wchar_t>(0xD800), 0};

// Up to U+00FF a character is escaped by its code value, so é gives %E9 here but %C3%A9 in the
// narrow form.
TEST(UrlEncode, WideTable) {
    struct Case {
        const wchar_t* in;
        std::wstring out;
    } cases[] = {
        {L"a b&c=1", L"a%20b%26c%3D1"},
        {L"caf\u00E9", L"caf%E9"},
        {L"\u00FF.", L"%FF%2E"},
        // Above U+00FF: the character's UTF-8 bytes.
        {L"\u0100", L"%C4%80"},
        {L"\u20AC", L"%E2%82%AC"},
        {L"\U0001F600", L"%F0%9F%98%80"},
        {L"\u0141x", L"%C5%81x"},
        {L"\uFFFF", L"%EF%BF%BF"},
        {kLoneSurrogate, L"%EF%BF%BD"}, // no character: U+FFFD
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.out));
        std::wstring out = L"stale";
        UrlEncodeW(c.in, out);
        EXPECT_EQ(out, c.out);
    }
    // Characters that share their low byte keep escapes of their own.
    std::wstring a, b, c;
    // The low byte is 0x41 in all three: the first gives %C5%81, the second %C9%81, and the plain
    // letter stays as it is.
    UrlEncodeW(L"\u0141", a);
    UrlEncodeW(L"\u0241", b);
    UrlEncodeW(L"A", c);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
}

} // namespace
