/*
 * Exercises the small helpers that setup code leans on: result codes and their logging, wide
 * version numbers, wide text edits, the millisecond clock, and conversions between UTF-8 and
 * wchar_t. Most tests run tables of inputs through one function. The logging test needs a
 * temporary root in place first, since it reads the log file back from there, and the time tests
 * switch to virtual time so that sleeping moves the counter without waiting. The conversion tests
 * also fix who owns the returned memory: the caller frees each buffer.
 */
#include "platform/shims/SetupShims.h"

#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Zero stays success. From 1 to 6 the code is 0x82BD0300 plus the input less one, so 5 gives
// 0x82BD0304. The far larger 0x8000 gets the same code as 6.
TEST(ZekErrorToHResult, MapsClientResults) {
    struct Case {
        unsigned in;
        unsigned out;
    } cases[] = {{0, 0}, {1, 0x82BD0300}, {3, 0x82BD0302}, {5, 0x82BD0304}, {6, 0x82BD0305}, {0x8000, 0x82BD0305}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(static_cast<unsigned>(ZekErrorToHResult(c.in)), c.out);
    }
}

// An HRESULT is a failure when its top bit is set, so 1 is a success like 0 and must leave no line
// in the log.
TEST(CheckFailedHResult, LogsOnlyFailuresAndNeverChangesTheCode) {
    testsupport::TempRoot root;
    // The log is opened after the temporary root exists, and at the verbose level, so a missing
    // line cannot be put down to filtering.
    TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
    TeskLogSetLevel(kTeskLogVerbose);
    EXPECT_FALSE(CheckFailedHResult(0, "engine.cpp", 10));
    EXPECT_FALSE(CheckFailedHResult(1, "engine.cpp", 11));
    SetupResultCode hr = static_cast<SetupResultCode>(0x82BD0111);
    EXPECT_TRUE(CheckFailedHResult(hr, "src/engine/Wan.cpp", 42));
    EXPECT_EQ(static_cast<unsigned>(hr), 0x82BD0111u);
    std::string log =
        root.readFile("/Users/tester/Library/Logs/Tarvolk/TarvolkRurarud/tarvolk.tarvolkrurarud.setup.log");
    // This prefix matches both engine.cpp(10) and engine.cpp(11), so one search covers the two
    // successes.
    EXPECT_EQ(log.find("engine.cpp(1"), std::string::npos);
    EXPECT_NE(log.find("[Error] src/engine/Wan.cpp(42) : ** FAILED HRESULT 0x82bd0111! **\r\n\n"), std::string::npos);
}

// Text between numbers only separates them: "2.0.1 build 1234" fills the fourth part with 1234,
// while "1.0 B12" puts 12 in the third, the next one free. Parts not given compare as 0. The
// 4294967295 case needs unsigned parts, since as a signed number it would fall below 1.
TEST(VersionNumber, ParsesAndComparesNumerically) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int order; // sign of a - b
    } cases[] = {
        {L"10.6.1", L"10.6.1.0", 0}, {L"10.10", L"10.9", 1},
        {L"1.0.0.1", L"1.0", 1},     {L"2.0.1 build 1234", L"2.0.1.1234", 0},
        {L"1.0 B12", L"1.0.12", 0},  {L"4294967295", L"1", 1},
        {L" 3.2", L"3.2", 0},
    };
    for (const auto& c : cases) {
        VersionNumber a, b;
        ASSERT_TRUE(VersionNumber::ParseBuildString(c.a, a));
        ASSERT_TRUE(VersionNumber::ParseBuildString(c.b, b));
        // All five operators are checked against the one expected sign, so they cannot disagree
        // with each other.
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        EXPECT_EQ(a <= b, c.order <= 0);
    }
}

TEST(VersionNumber, UnreadPartsKeepTheirValues) {
    VersionNumber v(9, 9, 9, 9);
    EXPECT_TRUE(v.Parse(L"10.6"));
    EXPECT_EQ(v, VersionNumber(10, 6, 9, 9));
    EXPECT_FALSE(v.Parse(L"abc"));
    EXPECT_FALSE(v.Parse(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(v.Clear(), VersionNumber());
}

TEST(IsNewerVersionString, Cases) {
    EXPECT_FALSE(IsNewerVersionString(L"1.0", L"garbage"));
    EXPECT_TRUE(IsNewerVersionString(L"garbage", L"0.0.0.1"));
    EXPECT_FALSE(IsNewerVersionString(L"1.2.3", L"1.2.3"));
    EXPECT_TRUE(IsNewerVersionString(L"1.2.3", L"1.2.3 build 4"));
    EXPECT_FALSE(IsNewerVersionString(L"1.10", L"1.9"));
}

TEST(WideText, TrimAndReplace) {
    std::wstring s = L" \t\n\r\v\f ";
    TrimWhitespaceW(&s);
    EXPECT_EQ(s, L"");
    s = L"  name\u00a0";
    TrimWhitespaceW(&s);
    // The no-break space U+00A0 is not trimmed; the ASCII blanks, tabs and line ends above are.
    EXPECT_EQ(s, L"name\u00a0");
    TrimWhitespaceW(nullptr);

    // Replacing goes on until the searched text is gone: "abb" becomes "ab", which matches again
    // and becomes "a". An empty search text changes nothing.
    struct Case {
        std::wstring text, find, repl, want;
    } cases[] = {
        {L"abb", L"ab", L"a", L"a"},
        {L"http://{redirdomain}/x/{redirdomain}", L"{redirdomain}", L"r.tarvolk.test",
         L"http://r.tarvolk.test/x/r.tarvolk.test"},
        // A replacement holding the searched text is made once per occurrence instead of for ever.
        {L"a-a", L"a", L"aa", L"aa-aa"},
        {L"x", L"", L"y", L"x"},
    };
    for (const auto& c : cases) {
        std::wstring t = c.text;
        ReplaceAllW(&t, &c.find, &c.repl);
        EXPECT_EQ(t, c.want);
    }
    // A null text is accepted and ignored, as in TrimWhitespaceW above.
    ReplaceAllW(nullptr, &cases[0].find, &cases[0].repl);
}

TEST(Time, MillisecondCounterAndSleepFollowTheClock) {
    mac::ScopedClockMode virt(mac::ClockMode::Virtual);
    std::uint32_t first = GetMillisecondCounter();
    SleepMilliseconds(250);
    EXPECT_EQ(GetMillisecondCounter() - first, 250u);
    // Five minutes pass on the virtual clock alone, so the test does not wait for them.
    SleepMilliseconds(5 * 60 * 1000);
    EXPECT_EQ(GetMillisecondCounter() - first, 250u + 300000u);
}

TEST(Time, MillisecondCounterReadsEverySleepExactly) {
    // Each switch to virtual time starts from a fresh point of the counter, and a difference of two
    // readings must be the sleep however far the counter has run.
    for (int round = 0; round < 20; ++round) {
        mac::ScopedClockMode virt(mac::ClockMode::Virtual);
        for (std::uint32_t ms : {1u, 7u, 100u, 249u, 250u, 999u, 1000u, 3001u, 65537u}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << ms << " ms");
            const std::uint32_t before = GetMillisecondCounter();
            SleepMilliseconds(ms);
            // Both readings are unsigned 32-bit values, so their difference stays right even if
            // the counter wraps between them.
            ASSERT_EQ(GetMillisecondCounter() - before, ms);
        }
    }
}

TEST(Bridge, ConversionsAndTheFreeRule) {
    const char* text = "Wi-Fi ✓ \xF0\x9F\x98\x80";
    std::size_t units = 0;
    // The length passed in includes the terminator, but the count that comes back does not:
    // "Wi-Fi" is 5, two blanks and the tick make 8, and the emoji adds 2.
    wchar_t* w = Utf8ToWchar(text, std::strlen(text) + 1, &units);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::wstring(w), L"Wi-Fi ✓ \U0001F600");
    EXPECT_EQ(units, 10u); // the emoji counts as two UTF-16 units
    char* back = WcharToUtf8(w, std::wcslen(w) + 1, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    // The buffers come from malloc, so the caller releases them with free and not with delete.
    std::free(w);
    std::free(back);

    // The byte \xC3 opens a two-byte sequence and '(' cannot continue it. Bad input gives a null
    // pointer and sets the count to 0, clearing the 10 left from before.
    EXPECT_EQ(Utf8ToWchar("\xC3(", 3, &units), nullptr);
    EXPECT_EQ(units, 0u);
    // A surrogate on its own is no character and cannot be written as UTF-8.
    wchar_t bad[] = {0xD800, 0};
    EXPECT_EQ(WcharToUtf8(bad, 2, nullptr), nullptr);

    // A null string still gives an allocated empty text, so the result can be read without a check
    // and must be freed like the others.
    wchar_t* empty = NSStringToWchar(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    std::free(empty);
    EXPECT_EQ(WcharToNSString(nullptr), "");
    std::string round = "Straße \U0001F600";
    wchar_t* wr = NSStringToWchar(&round);
    EXPECT_EQ(WcharToNSString(wr), round);
    EXPECT_EQ(WcharToNSStringWithLength(wr, 3), "Str");
    std::free(wr);
    std::string out;
    // The largest 32-bit value would print as -1 if it were handled as signed.
    EXPECT_TRUE(UnsignedToDecimalString(4294967295u, &out));
    EXPECT_EQ(out, "4294967295");
    EXPECT_FALSE(UnsignedToDecimalString(1, nullptr));
}

} // namespace
