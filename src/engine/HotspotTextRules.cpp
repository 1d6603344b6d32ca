/*
 * Checks names and passwords against length and character rules, and builds device names and
 * display texts. Each validity function hands one constant Rule to textSatisfies or
 * trimmedSatisfies, which both end in satisfies; the refusal sentences take their limits from the
 * same Rule objects. The string makers edit the caller's string in place and do nothing when it is
 * null. The only state kept between calls is the classification locale and the cached
 * unnamed-device text, both created on first use.
 */
#include "engine/HotspotTextRules.h"

#include "engine/ResourceStrings.h"
#include "platform/shims/SetupShims.h"
#include "text/Utf8.h"

#include <locale.h>
#include <mutex>
#include <wctype.h>

namespace {

constexpr int kUnnamedDeviceStringId = 10032;
constexpr std::size_t kDeviceNameLength = 15;

// The one locale whose character classes the rules use. C.UTF-8 classifies all of Unicode; were it
// missing, the POSIX locale (ASCII classes only) stands in, still independent of the environment.
locale_t classificationLocale() {
    // Created once, thread-safely, on first use and never freed, since later calls keep using the
    // handle. newlocale gives null on failure, which selects the fallback.
    static const locale_t locale = [] {
        locale_t chosen = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return chosen ? chosen : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

bool isPrintableAscii(wchar_t c) {
    return c >= 0x20 && c <= 0x7E;
}

bool isForbiddenInPassword(wchar_t c) {
    return c == L'/' || c == L'<' || c == L'>';
}

bool isAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool isAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// A rule is data: inclusive length limits plus a test applied to each character. A new kind of
// text needs only a new constant and its two wrappers.
struct Rule {
    std::size_t minLength;
    std::size_t maxLength;
    bool (*allowed)(wchar_t);
};

bool ssidCharacter(wchar_t c) {
    return isPrintableAscii(c);
}

bool passwordCharacter(wchar_t c) {
    return isPrintableAscii(c) && !isForbiddenInPassword(c);
}

bool alphanumericCharacter(wchar_t c) {
    return iswalnum_l(static_cast<wint_t>(c), classificationLocale()) != 0;
}

constexpr Rule kSSIDRule{1, 32, ssidCharacter};
constexpr Rule kWirelessPasswordRule{8, 63, passwordCharacter};
constexpr Rule kAdminPasswordRule{1, 63, passwordCharacter};
constexpr Rule kAlphanumericRule{4, 32, alphanumericCharacter};

bool satisfies(const std::wstring& text, const Rule& rule) {
    // Lengths are compared first, so a text of the wrong size is refused without looking at its
    // characters.
    if (text.size() < rule.minLength || text.size() > rule.maxLength)
        return false;
    for (wchar_t c : text)
        if (!rule.allowed(c))
            return false;
    return true;
}

bool textSatisfies(const wchar_t* text, const Rule& rule) {
    return text && satisfies(std::wstring(text), rule);
}

bool trimmedSatisfies(const wchar_t* text, const Rule& rule) {
    if (!text)
        return false;
    // The trimming works on a copy, so a true answer speaks of the trimmed text and not of the
    // string the caller still holds. "abcdefg " has 8 characters and passes the wireless text
    // form, but trims to 7 and fails here.
    std::wstring trimmed(text);
    TrimWhitespaceW(&trimmed);
    return satisfies(trimmed, rule);
}

} // namespace

bool IsValidSSIDText(const wchar_t* text) {
    return textSatisfies(text, kSSIDRule);
}

bool IsValidSSID(const wchar_t* text) {
    return trimmedSatisfies(text, kSSIDRule);
}

bool IsValidWirelessPasswordText(const wchar_t* text) {
    return textSatisfies(text, kWirelessPasswordRule);
}

bool IsValidWirelessPassword(const wchar_t* text) {
    return trimmedSatisfies(text, kWirelessPasswordRule);
}

bool IsValidAdminPasswordText(const wchar_t* text) {
    return textSatisfies(text, kAdminPasswordRule);
}

bool IsValidAdminPassword(const wchar_t* text) {
    return trimmedSatisfies(text, kAdminPasswordRule);
}

bool IsValidAlphanumericText(const wchar_t* text) {
    return textSatisfies(text, kAlphanumericRule);
}

bool IsValidAlphanumeric(const wchar_t* text) {
    return trimmedSatisfies(text, kAlphanumericRule);
}

namespace {

// The limits come from the rule itself, but the character description is separate text and must be
// changed by hand together with the rule's character test.
std::string describe(const char* what, const Rule& rule, const char* characters) {
    return std::string(what) + " has " + std::to_string(rule.minLength) + " to " + std::to_string(rule.maxLength) +
           " characters: " + characters + ".";
}

constexpr const char* kPrintableAscii = "ASCII letters, digits, spaces and signs";
constexpr const char* kPasswordAscii = "ASCII letters, digits, spaces and signs other than /, < and >";

} // namespace

std::string SSIDRuleText() {
    return describe("A network name", kSSIDRule, kPrintableAscii);
}

std::string WirelessPasswordRuleText() {
    return describe("A wireless password", kWirelessPasswordRule, kPasswordAscii);
}

std::string AdminPasswordRuleText() {
    return describe("An administrator password", kAdminPasswordRule, kPasswordAscii);
}

bool IsPrintableAndNotBlank(const wchar_t* text) {
    if (!text)
        return false;
    std::wstring copy(text);
    // Tested before trimming, so a control character such as a tab at either end makes the text
    // fail instead of being trimmed away.
    for (wchar_t c : copy)
        if (!iswprint_l(static_cast<wint_t>(c), classificationLocale()))
            return false;
    TrimWhitespaceW(&copy);
    return !copy.empty();
}

void MakeDeviceNameFromSSID(const wchar_t* ssid, std::wstring* name) {
    if (!ssid || !name)
        return;
    // Cleared before the SSID is read, so ssid must not point into *name.
    name->clear();
    for (const wchar_t* c = ssid; *c && name->size() < kDeviceNameLength; ++c) {
        // An empty name doubles as the sign that no letter has been seen, so anything before the
        // first letter is dropped. Replacements are not merged: "5G-Café 7" becomes "G-Caf--7".
        if (name->empty()) {
            if (isAsciiLetter(*c))
                name->push_back(*c);
        } else if (isAsciiLetter(*c) || isAsciiDigit(*c) || *c == L'-') {
            name->push_back(*c);
        } else {
            name->push_back(L'-');
        }
    }
}

void WrapLeftToRightOverride(std::wstring* text) {
    if (!text)
        return;
    text->insert(text->begin(), L'\u202D');
    text->push_back(L'\u202C');
}

void TruncateForDisplay(std::wstring* text, std::size_t maxLength) {
    if (!text || text->size() <= maxLength)
        return;
    if (maxLength < 4) {
        text->resize(maxLength);
        return;
    }
    // Leaves room for the dots, so the result is exactly maxLength long: "LivingRoom" with 8 keeps
    // "Livin" and becomes "Livin...".
    text->resize(maxLength - 3);
    text->append(L"...");
}

void TruncateAndWrapForDisplay(std::wstring* text, std::size_t maxLength) {
    // Truncating first keeps the closing mark from being cut off. The two marks come on top, so
    // the result can be maxLength + 2 characters long.
    TruncateForDisplay(text, maxLength);
    WrapLeftToRightOverride(text);
}

std::wstring GetUnnamedDeviceText() {
    static std::mutex lock;
    static std::wstring kept;
    std::lock_guard<std::mutex> guard(lock);
    // A lookup that fails or gives an empty text leaves kept empty, so the next call tries again.
    // The lock covers the lookup and the copy made for the return value.
    if (kept.empty()) {
        if (const std::optional<std::string> text = LocalizedResourceString(kUnnamedDeviceStringId))
            kept = text::utf8ToWide(*text);
    }
    return kept;
}
