#include "mac/Format.h"

#include "mac/Value.h"

#include <gtest/gtest.h>

#include <cstdarg>

namespace {

std::string viaVaList(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = mac::formatV(fmt, ap);
    va_end(ap);
    return s;
}

std::wstring wideBounded(std::size_t cap, const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::wstring s = mac::formatWideBounded(cap, fmt, ap);
    va_end(ap);
    return s;
}

TEST(Format, PrintfConversionsAndObjects) {
    mac::Value dict = mac::Value::dictionary({{"k", 1}});
    struct Case {
        std::string got, want;
    } cases[] = {
        {mac::format("%d|%5d|%-4d|%05d", 42, 7, 3, -12), "42|    7|3   |-0012"},
        {mac::format("%u %x %X %o", 4294967295u, 255, 255u, 8), "4294967295 ff FF 10"},
        {mac::format("%d", -1LL), "-1"},
        {mac::format("%lld %llu", -5LL, 18446744073709551615ULL), "-5 18446744073709551615"},
        {mac::format("%s and %@", "text", std::string("object")), "text and object"},
        {mac::format("%@ / %@ / %@", 12, 2.5, mac::Value("v")), "12 / 2.5 / v"},
        {mac::format("%.2f %g %e", 3.14159, 0.5, 1000.0), "3.14 0.5 1.000000e+03"},
        {mac::format("%c%c", 'o', 'k'), "ok"},
        {mac::format("100%% sure"), "100% sure"},
        {mac::format("%ls", L"wide ✓"), "wide ✓"},
        {mac::format("%*d|%.*s", 4, 1, 2, "abcdef"), "   1|ab"},
        {mac::format("%@", dict["k"]), "1"},
        {mac::format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {mac::format("trailing %"), "trailing %"},
        {mac::format("%hhd %hd", 300, 70000), "44 4464"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, MismatchedOrMissingArgumentsThrow) {
    EXPECT_THROW(mac::format("%d", "text"), mac::FormatError);
    EXPECT_THROW(mac::format("%s", 3), mac::FormatError);
    EXPECT_THROW(mac::format("%d %d", 1), mac::FormatError);
    EXPECT_THROW(mac::format("%@", static_cast<const void*>(&mac::Value::null())), mac::FormatError);
}

TEST(Format, VaListSourceHonoursLengthModifiers) {
    mac::Value v("obj");
    EXPECT_EQ(viaVaList("%d %ld %lld %u %s %@ %.1f", -3, -4L, -5LL, 6u, "s", &v, 2.25), "-3 -4 -5 6 s obj 2.2");
    EXPECT_EQ(viaVaList("%zu %%", static_cast<size_t>(9)), "9 %");
}

TEST(Format, WideFormattingIsCutNotDropped) {
    std::wstring longArg(5000, L'x');
    std::wstring s = wideBounded(4096, L"%ls", longArg.c_str());
    EXPECT_EQ(s.size(), 4095u);
    EXPECT_EQ(wideBounded(16, L"%d-%ls", 5, L"ab"), L"5-ab");
}

TEST(Format, Utf8WideConversionsRejectInvalidInput) {
    bool ok = true;
    EXPECT_EQ(mac::utf8ToWide("a\xC3\xA9\xF0\x9F\x98\x80", &ok), std::wstring(L"a\u00e9\U0001F600"));
    EXPECT_TRUE(ok);
    for (const char* bad : {"\xC3", "\xE2\x82", "\xC0\x80", "\xED\xA0\x80", "\xFF"}) {
        SCOPED_TRACE(bad);
        mac::utf8ToWide(bad, &ok);
        EXPECT_FALSE(ok);
    }
    mac::wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)), &ok);
    EXPECT_FALSE(ok);
}

} // namespace
