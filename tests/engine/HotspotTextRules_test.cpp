/*
 * Pins down the limits of the hotspot text helpers: validity rules for SSIDs and passwords, the
 * device name derived from an SSID, shortening for display, and the cached text for unnamed
 * devices. The rule functions come in pairs, one that trims first and a Text form that judges the
 * string as given. Two tests touch process-wide state: the C locale, which is put back, and the
 * resource string lookup, which is cleared at the end although the text it supplied stays cached.
 */
#include "engine/HotspotTextRules.h"

#include "engine/ResourceStrings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using RuleFn = bool (*)(const wchar_t*);

// The rows bracket the limits of the four rules after trimming. An SSID takes 1 to 32 printable
// ASCII characters, a wireless password needs at least 8, an administrator password at least 1.
// Alphanumeric text stops at 32 and accepts letters outside ASCII, so four CJK letters pass there
// and fail the other three rules.
struct RuleCase {
    const char* name;
    const wchar_t* text;
    bool ssid;
    bool wirelessPassword;
    bool adminPassword;
    bool alphanumeric;
};

// Each row: what the trimmed form of each rule says of the text.
const RuleCase kTrimmedCases[] = {
    {"spaces around a short name", L"  HomeNet  ", true, false, true, true},
    {"32 characters", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", true, true, true, true},
    {"33 characters", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", false, true, true, false},
    {"only spaces", L"     ", false, false, false, false},
    {"empty", L"", false, false, false, false},
    {"7 characters", L"abcdefg", true, false, true, true},
    {"8 characters", L"abcdefgh", true, true, true, true},
    {"inner space counts", L"my home net", true, true, true, false},
    {"slash", L"a/b", true, false, false, false},
    {"angle bracket in a long password", L"abc<defgh", true, false, false, false},
    {"closing angle bracket", L"abcdefgh>", true, false, false, false},
    {"a single character", L"x", true, false, true, false},
    {"accented letter", L"Caf\u00e9Net1", false, false, false, true},
    {"CJK letters", L"\u4e2d\u6587\u540d\u5b57", false, false, false, true},
    {"tab inside", L"abc\tdefgh", false, false, false, false},
    {"DEL character", L"abcdefgh\x7f", false, false, false, false},
    {"punctuation", L"Net-2.4GHz!", true, true, true, false},
};

TEST(TextRules, TrimmedFormsTestLengthAndCharacters) {
    for (const auto& c : kTrimmedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidSSID(c.text), c.ssid);
        EXPECT_EQ(IsValidWirelessPassword(c.text), c.wirelessPassword);
        EXPECT_EQ(IsValidAdminPassword(c.text), c.adminPassword);
        EXPECT_EQ(IsValidAlphanumeric(c.text), c.alphanumeric);
    }
}

// Both password rules share the upper limit: 63 characters pass and 64 fail.
TEST(TextRules, PasswordLengthBoundaries) {
    const std::wstring of63(63, L'p');
    const std::wstring of64(64, L'p');
    EXPECT_TRUE(IsValidWirelessPassword(of63.c_str()));
    EXPECT_FALSE(IsValidWirelessPassword(of64.c_str()));
    EXPECT_TRUE(IsValidAdminPassword(of63.c_str()));
    EXPECT_FALSE(IsValidAdminPassword(of64.c_str()));
    // Spaces at the ends are not counted by the trimmed forms.
    const std::wstring padded = L" " + of63 + L" ";
    // The padded string has 65 characters. Trimming brings it back to 63, while the Text form
    // counts all 65 and refuses it.
    EXPECT_TRUE(IsValidWirelessPassword(padded.c_str()));
    EXPECT_FALSE(IsValidWirelessPasswordText(padded.c_str()));
}

TEST(TextRules, TextFormsTestTheStringUnchangedAndRefuseNull) {
    struct Case {
        const char* name;
        RuleFn text;
        RuleFn trimmed;
        const wchar_t* padded;
    } cases[] = {
        {"SSID", IsValidSSIDText, IsValidSSID, L" HomeNet "},
        {"wireless password", IsValidWirelessPasswordText, IsValidWirelessPassword, L"secret12 "},
        {"admin password", IsValidAdminPasswordText, IsValidAdminPassword, L" secret"},
        {"alphanumeric", IsValidAlphanumericText, IsValidAlphanumeric, L" Name1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.text(nullptr));
        EXPECT_FALSE(c.trimmed(nullptr));
        EXPECT_TRUE(c.trimmed(c.padded));
    }
    // A space is printable ASCII: the SSID and password text forms accept it at the ends...
    EXPECT_TRUE(IsValidSSIDText(L" HomeNet "));
    EXPECT_TRUE(IsValidAdminPasswordText(L" secret"));
    // ...but it is no letter or digit.
    EXPECT_FALSE(IsValidAlphanumericText(L" Name1 "));
    // Five characters pass and three fail; with the four CJK letters of the table above, this puts
    // the lower limit at four.
    EXPECT_TRUE(IsValidAlphanumericText(L"Name1"));
    EXPECT_FALSE(IsValidAlphanumericText(L"abc"));
}

TEST(TextRules, CharacterClassesDoNotFollowTheProcessLocale) {
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the loop changes the locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        // In the "C" locale the standard wide-character tests need not know the sharp s as a
        // letter, so a rule built on them could change its answer between the two rounds.
        EXPECT_TRUE(IsValidAlphanumeric(L"Stra\u00dfe"));
        EXPECT_TRUE(IsPrintableAndNotBlank(L"Caf\u00e9"));
        EXPECT_FALSE(IsPrintableAndNotBlank(L"bell\a"));
    }
    std::setlocale(LC_ALL, previous.c_str());
}

// One control character anywhere fails the text, and so does a text of nothing but ordinary
// spaces. A no-break space on its own still counts as content.
TEST(TextRules, PrintableAndNotBlank) {
    struct Case {
        const wchar_t* text;
        bool expected;
    } cases[] = {
        {L"Living room", true}, {L"  x  ", true},        {L"   ", false},       {L"", false},
        {L"a\nb", false},       {L"\u4e2d\u6587", true}, {L"tab\there", false}, {L"\u00a0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(IsPrintableAndNotBlank(c.text), c.expected);
    }
    EXPECT_FALSE(IsPrintableAndNotBlank(nullptr));
}

// Leading characters are dropped until the first ASCII letter, other characters that are not ASCII
// letters or digits become hyphens, and the result is cut to 15. "Net 2.4GHz and more text" thus
// ends in the hyphen made from the space after "and", which is the fifteenth character.
TEST(DeviceName, MadeFromTheSSID) {
    struct Case {
        const wchar_t* ssid;
        const wchar_t* name;
    } cases[] = {
        {L"2nd Floor_Net", L"nd-Floor-Net"},
        {L"12345", L""},
        {L"", L""},
        {L"abcdefghijklmnopqrstuvwxyzabcdefghijklmn", L"abcdefghijklmno"},
        {L"--Home-5G", L"Home-5G"},
        {L"\u00c9cole Wi-Fi", L"cole-Wi-Fi"},
        {L"A b\u00e9c", L"A-b-c"},
        {L"Net 2.4GHz and more text", L"Net-2-4GHz-and-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.ssid)));
        // Starting from "old" shows that an SSID without a usable letter clears the name, whereas
        // a null SSID leaves it alone.
        std::wstring name = L"old";
        MakeDeviceNameFromSSID(c.ssid, &name);
        EXPECT_EQ(name, c.name);
    }
    std::wstring untouched = L"old";
    MakeDeviceNameFromSSID(nullptr, &untouched);
    EXPECT_EQ(untouched, L"old");
    MakeDeviceNameFromSSID(L"Home", nullptr);
}

// The dots count towards n: with n = 8, five characters and three dots remain. At n = 3 the text
// is cut without dots, and a text that fits is unchanged.
TEST(Display, TruncateAndWrap) {
    struct Case {
        const wchar_t* text;
        std::size_t n;
        const wchar_t* truncated;
    } cases[] = {
        {L"ABCDEFGHIJ", 8, L"ABCDE..."},
        {L"ABCDEFGHIJ", 3, L"ABC"},
        {L"ABCDEFGHIJ", 10, L"ABCDEFGHIJ"},
        {L"ABCDEFGHIJ", 4, L"A..."},
        {L"ABCDEFGHIJ", 0, L""},
        {L"ABCDEFGHIJ", 9, L"ABCDEF..."},
        {L"", 2, L""},
        {L"ABC", 100, L"ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        std::wstring text = c.text;
        TruncateForDisplay(&text, c.n);
        EXPECT_EQ(text, c.truncated);
        std::wstring wrapped = c.text;
        TruncateAndWrapForDisplay(&wrapped, c.n);
        // The two direction marks come on top of n, so the text cut to 8 is 10 characters long
        // once wrapped, and an empty text still gets both marks.
        EXPECT_EQ(wrapped, L"\u202D" + std::wstring(c.truncated) + L"\u202C");
    }
    TruncateForDisplay(nullptr, 3);
    WrapLeftToRightOverride(nullptr);
    TruncateAndWrapForDisplay(nullptr, 3);
}

// The unnamed-device text is kept for the life of the process, so one test walks its whole life.
TEST(UnnamedDevice, ReadOnceThroughTheLookupAndKept) {
    // Counts the lookups made. This test must be the first in the process to obtain a non-empty
    // text, since a copy kept earlier would answer the calls below.
    int asked = 0;
    SetResourceStringLookup(nullptr);
    EXPECT_EQ(GetUnnamedDeviceText(), L"");

    // A table without the string leaves the kept copy empty, so the next call asks again.
    SetResourceStringLookup([&](int id) -> std::optional<std::string> {
        ++asked;
        EXPECT_EQ(id, 10032);
        return std::nullopt;
    });
    EXPECT_EQ(GetUnnamedDeviceText(), L"");
    EXPECT_EQ(asked, 1);

    SetResourceStringLookup([&](int id) -> std::optional<std::string> {
        ++asked;
        // The lookup supplies UTF-8, so the three bytes E2 80 94 must arrive as the single wide
        // character U+2014.
        return id == 10032 ? std::optional<std::string>("Appareil sans nom \xe2\x80\x94 1") : std::nullopt;
    });
    EXPECT_EQ(GetUnnamedDeviceText(), L"Appareil sans nom \u2014 1");
    EXPECT_EQ(asked, 2);

    // Once read, the text stays even when the language changes.
    SetResourceStringLookup([&](int) -> std::optional<std::string> {
        ++asked;
        return std::string("Unnamed device");
    });
    EXPECT_EQ(GetUnnamedDeviceText(), L"Appareil sans nom \u2014 1");
    EXPECT_EQ(asked, 2);
    // The lookup lambdas hold a reference to the local counter, so the last one must be removed
    // before the counter goes out of scope.
    SetResourceStringLookup(nullptr);
}

} // namespace
