#include "mac/Format.h"

#include "mac/Value.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string viaVaList(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = mac::formatV(fmt, ap);
    va_end(ap);
    return s;
}

std::string appendedVia(std::string start, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    mac::appendFormatV(start, fmt, ap);
    va_end(ap);
    return start;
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

TEST(Format, ALocalizedTextThatDoesNotFitItsArgumentsStandsAsItIs) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Join %@ now", "Join Den now"},
        {"%@ of %@", "%@ of %@"},       // a missing argument is never read
        {"Signal %d%%", "Signal %d%%"}, // a number conversion given a text
        {"100%", "100%"},               // a percent sign at the end
        {"%@ at 50%% and %x", "%@ at 50%% and %x"},
        {"no conversions", "no conversions"},
        {"%%@ stays literal", "%@ stays literal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mac::formatLocalized(c.text, std::string("Den")), c.expected);
    }
    EXPECT_EQ(mac::formatLocalized("%d routers", 3), "3 routers");
}

// The narrow and the wide formatter given a field case's arguments: the "*" arguments, then the value (7, or
// 7.0 for a real conversion).
struct FieldCase {
    std::string text;
    bool fits;                   // formatted, else the narrow formatter answers the text and the wide one nothing
    std::vector<int> taken = {}; // the "*" arguments before the value
    bool real = false;           // the value is 7.0
    bool numbered = false;       // "%m$": only the wide formatter reads it; the narrow one writes the text as it stands
    std::string wideGives = {};  // when numbered and it fits, what the wide formatter writes (empty: not looked at)
};

std::string narrowWith(const FieldCase& c) {
    switch (c.taken.size()) {
    case 0:
        return c.real ? mac::formatLocalized(c.text, 7.0) : mac::formatLocalized(c.text, 7);
    case 1:
        return c.real ? mac::formatLocalized(c.text, c.taken[0], 7.0) : mac::formatLocalized(c.text, c.taken[0], 7);
    default:
        return c.real ? mac::formatLocalized(c.text, c.taken[0], c.taken[1], 7.0)
                      : mac::formatLocalized(c.text, c.taken[0], c.taken[1], 7);
    }
}

// What the C library's printf writes for a case it reads as the narrow formatter does.
std::string printfWith(const FieldCase& c) {
    std::vector<char> out(4 * mac::kMaximumFormatWidth);
    const char* f = c.text.c_str();
    switch (c.taken.size()) {
    case 0:
        c.real ? std::snprintf(out.data(), out.size(), f, 7.0) : std::snprintf(out.data(), out.size(), f, 7);
        break;
    case 1:
        c.real ? std::snprintf(out.data(), out.size(), f, c.taken[0], 7.0)
               : std::snprintf(out.data(), out.size(), f, c.taken[0], 7);
        break;
    default:
        c.real ? std::snprintf(out.data(), out.size(), f, c.taken[0], c.taken[1], 7.0)
               : std::snprintf(out.data(), out.size(), f, c.taken[0], c.taken[1], 7);
    }
    return out.data();
}

std::wstring wideWith(std::size_t capacity, const FieldCase& c) {
    const std::wstring format = text::utf8ToWide(c.text);
    switch (c.taken.size()) {
    case 0:
        return c.real ? wideBounded(capacity, format.c_str(), 7.0) : wideBounded(capacity, format.c_str(), 7);
    case 1:
        return c.real ? wideBounded(capacity, format.c_str(), c.taken[0], 7.0)
                      : wideBounded(capacity, format.c_str(), c.taken[0], 7);
    default:
        return c.real ? wideBounded(capacity, format.c_str(), c.taken[0], c.taken[1], 7.0)
                      : wideBounded(capacity, format.c_str(), c.taken[0], c.taken[1], 7);
    }
}

// A translator's text with a width or precision no screen needs ("%999999999d") would make printf build a
// string of gigabytes: past the bound it is a format error, and the localized text stands as it is. The wide
// formatter (the C library's, which also takes arguments by number) formats nothing at once for the same cases,
// whether the field is written in the text or taken from the arguments, in turn or by number.
TEST(Format, AHugeWidthOrPrecisionIsAFormatError) {
    const std::string bound = std::to_string(mac::kMaximumFormatWidth);
    const std::string pastBound = std::to_string(mac::kMaximumFormatWidth + 1);
    const int huge = 999999999;
    const FieldCase cases[] = {
        {"%999999999d", false},
        {"%.999999999f", false, {}, true},
        {"%2147483647d", false},
        {"%99999999999999999999d", false}, // more digits than an int holds
        {"%" + pastBound + "d", false},
        {"%." + pastBound + "f", false, {}, true},
        {"%1." + pastBound + "x", false},
        {"%" + bound + "d", true},
        {"%." + bound + "f", true, {}, true},
        // Taken from the arguments ("*").
        {"%*d", false, {huge}},
        {"%*d", false, {-huge}},
        {"%*d", false, {2147483647}},
        {"%*d", false, {mac::kMaximumFormatWidth + 1}},
        {"%.*f", false, {huge}, true},
        {"%*.*d", false, {4, huge}},
        {"%*d", true, {mac::kMaximumFormatWidth}},
        {"%*d", true, {-mac::kMaximumFormatWidth}},
        {"%*d|", true, {4}},
        {"%.*f", true, {2}, true},
        {"%.*f", true, {-huge}, true}, // a negative precision is none
        // Taken by number ("%m$", "*m$"): the narrow formatter has no numbered arguments.
        {"%1$999999999d", false, {}, false, true},
        {"%1$." + pastBound + "d", false, {}, false, true},
        {"%1$-" + pastBound + "d", false, {}, false, true},
        {"%2$*1$d", false, {huge}, false, true},
        {"%2$*1$d", false, {-huge}, false, true},
        {"%2$.*1$f", false, {huge}, true, true},
        {"%3$*1$.*2$d", false, {4, huge}, false, true},
        {"%1$d %2$*1$d", false, {huge}, false, true},
        {"%1$" + bound + "d", true, {}, false, true},
        {"%2$*1$d|", true, {4}, false, true, "   7|"},
        {"%2$*1$d|", true, {-4}, false, true, "7   |"},
        {"%3$*1$.*2$d", true, {4, 2}, false, true, "  07"},
        {"%2$d %1$d", true, {4}, false, true, "7 4"},
        // Nothing tells how such arguments would be read.
        {"%1$*d", false, {4}, false, true},
        {"%2$*d", false, {4}, false, true},
        {"%*3$d", false, {4, 5}, false, true},
        {"%*5d", false, {4}, false, true}, // "*" then digits with no "$"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " given " + testing::PrintToString(c.taken));
        const std::string narrow = narrowWith(c);
        if (c.fits && !c.numbered)
            EXPECT_EQ(narrow, printfWith(c));
        else
            EXPECT_EQ(narrow, c.text);
        const std::wstring wide = wideWith(2 * mac::kMaximumFormatWidth, c);
        if (!c.fits)
            EXPECT_EQ(wide, L"");
        else if (!c.numbered)
            EXPECT_EQ(text::wideToUtf8(wide), narrow);
        else if (!c.wideGives.empty())
            EXPECT_EQ(text::wideToUtf8(wide), c.wideGives);
        else
            EXPECT_GE(wide.size(), static_cast<std::size_t>(mac::kMaximumFormatWidth));
    }
    EXPECT_EQ(mac::formatLocalized("%" + bound + "d", 7).size(), static_cast<std::size_t>(mac::kMaximumFormatWidth));
    EXPECT_EQ(mac::formatLocalized("%-" + pastBound + "@", 7), "%-" + pastBound + "@");
    // A width or precision taken from the arguments ("*") is bounded alike.
    EXPECT_THROW(mac::format("%*d", 999999999, 7), mac::FormatError);
    EXPECT_THROW(mac::format("%*d", -999999999, 7), mac::FormatError);
    EXPECT_THROW(mac::format("%.*f", 999999999, 7.0), mac::FormatError);
    EXPECT_THROW(viaVaList("%*d", 2147483647, 7), mac::FormatError);
    EXPECT_THROW(viaVaList("%2147483647d", 7), mac::FormatError);
    EXPECT_EQ(mac::format("%.*s|", -1, "all"), "all|") << "a negative precision is none";
    // Wide formats with such a field in their text format nothing, at once.
    for (const wchar_t* format : {L"%999999999d", L"%.999999999f", L"%-2147483647ls", L"%1.4097d"}) {
        SCOPED_TRACE(text::wideToUtf8(format));
        EXPECT_EQ(wideBounded(4096, format, 7), L"");
    }
    EXPECT_EQ(wideBounded(8, L"%4096d", 7), L"       ");
    EXPECT_EQ(wideBounded(16, L"%%999999999d %d", 7), L"%999999999d 7");
    // Arguments before a taken width are read by their own types on the way to it.
    EXPECT_EQ(wideBounded(64, L"%ls %.1f %lld %*d|", L"w", 2.5, 9LL, 3, 7), L"w 2.5 9   7|");
    EXPECT_EQ(wideBounded(64, L"%ls %.1f %lld %*d|", L"w", 2.5, 9LL, 999999999, 7), L"");
    EXPECT_EQ(wideBounded(64, L"%3$*2$d|%1$ls", L"w", 3, 7), L"  7|w");
    EXPECT_EQ(wideBounded(64, L"%3$*2$d|%1$ls", L"w", 999999999, 7), L"");
}

TEST(Format, VaListSourceHonoursLengthModifiers) {
    mac::Value v("obj");
    EXPECT_EQ(viaVaList("%d %ld %lld %u %s %@ %.1f", -3, -4L, -5LL, 6u, "s", &v, 2.25), "-3 -4 -5 6 s obj 2.2");
    EXPECT_EQ(viaVaList("%zu %%", static_cast<size_t>(9)), "9 %");
}

// Appending keeps what the text held, long or short, and adds exactly what formatting alone gives.
TEST(Format, AppendingKeepsTheTextBeforeIt) {
    const std::string longStart(300, 'x');
    struct Case {
        std::string start;
        std::string got, alone;
    } cases[] = {
        {"", appendedVia("", "%s %d", "a", 1), viaVaList("%s %d", "a", 1)},
        {"2011-05-03 [Info] ", appendedVia("2011-05-03 [Info] ", "%p|%u%%", nullptr, 7u),
         viaVaList("%p|%u%%", nullptr, 7u)},
        {longStart, appendedVia(longStart, "%.2f %s", 1.5, "tail"), viaVaList("%.2f %s", 1.5, "tail")},
        {"kept", appendedVia("kept", nullptr), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.start + c.alone) << c.start.substr(0, 20);
}

std::string printed(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* fmt, ...) {
    char buffer[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    va_end(ap);
    return buffer;
}

// Integer and pointer conversions without flags, width or precision are written without printf; each
// comes out exactly as printf writes it, beside ones that still go through printf.
TEST(Format, PlainConversionsWriteWhatPrintfWrites) {
    int local = 0;
    const void* pointer = &local;
    const void* high = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0xfedcba9876543210ULL));
#define RS_BOTH(...)                                                                                                   \
    { viaVaList(__VA_ARGS__), printed(__VA_ARGS__), #__VA_ARGS__ }
    struct Case {
        std::string got, want;
        const char* call;
    } cases[] = {
        RS_BOTH("%d %d %d %i", 0, -1, 2147483647, -2147483647 - 1),
        RS_BOTH("%ld %lld %lld", -9L, 9223372036854775807LL, -9223372036854775807LL - 1),
        RS_BOTH("%u %u %lu %llu %zu", 0u, 4294967295u, 123456789UL, 18446744073709551615ULL, static_cast<size_t>(77)),
        RS_BOTH("%x %X %o %llx %llX %llo", 0xbeefu, 0xbeefu, 8u, 18446744073709551615ULL, 0xabcULL, 0ULL),
        RS_BOTH("%hhd %hd %hhu %hu %hhx", 300, 70000, 511, 65537, 0x1ff),
        RS_BOTH("%p %p %p", static_cast<const void*>(nullptr), pointer, high),
        RS_BOTH("HTTP request %p completed with STATUS %d\n", pointer, 200),
        RS_BOTH("%s: %d%%, %u of %x", "text", -42, 7u, 255u),
        RS_BOTH("%5d|%-5u|%05x|%.3d|%+d|% d|%#x|%#o", 1, 2u, 3u, 4, 5, 6, 255u, 8u),
        RS_BOTH("%20p|%-20p|", pointer, static_cast<const void*>(nullptr)),
        RS_BOTH("%s", "no conversion at the end"),
    };
#undef RS_BOTH
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.call;
}

TEST(Format, WideFormattingIsCutNotDropped) {
    std::wstring longArg(5000, L'x');
    std::wstring s = wideBounded(4096, L"%ls", longArg.c_str());
    EXPECT_EQ(s.size(), 4095u);
    EXPECT_EQ(wideBounded(16, L"%d-%ls", 5, L"ab"), L"5-ab");
}

} // namespace
