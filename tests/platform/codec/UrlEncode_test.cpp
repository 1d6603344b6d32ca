// Percent-encoding of query values, narrow and wide.

#include "platform/codec/UrlEncode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        std::string out = "stale";
        UrlEncode(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(UrlEncode, WideTable) {
    struct Case {
        const wchar_t* in;
        std::wstring out;
    } cases[] = {
        {L"a b&c=1", L"a%20b%26c%3D1"},
        {L"caf\u00E9", L"caf%E9"},
        {L"\u00FF.", L"%FF%2E"},
        {L"\u0100", L"%00"}, // above U+00FF: the low 8 bits only
        {L"\u20AC", L"%AC"},
        {L"\U0001F600", L"%00"},
        {L"\u0141", L"%41"},
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.out));
        std::wstring out = L"stale";
        UrlEncodeW(c.in, out);
        EXPECT_EQ(out, c.out);
    }
    std::wstring a, b;
    UrlEncodeW(L"\u0141", a); // Ł shares A's low byte (0x41) but is still escaped
    UrlEncodeW(L"A", b);
    EXPECT_NE(a, b);
}

} // namespace
