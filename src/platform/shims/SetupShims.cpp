/*
 * Maps client errors to result codes, parses and compares four-part versions, edits wide strings,
 * keeps time and converts between UTF-8 and wide text. Version checks run in a chain:
 * IsNewerVersionString hands both texts to ParseBuildString, which rewrites the build marker as a
 * dot for Parse, and the parts are then compared from the left. The buffer converters refuse text
 * that does not convert without error and return malloc memory, while the string-returning ones
 * give an empty string in that case. The only state kept between calls is the start time of the
 * millisecond counter.
 */
#include "platform/shims/SetupShims.h"

#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "text/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

// Codes 1 to 5 become 0x82BD0300 to 0x82BD0304, so 3 gives 0x82BD0302, and anything above 5 shares
// 0x82BD0305. The top bit is set in all of them, which makes the signed result negative, as
// CheckFailedHResult expects of a failure.
SetupResultCode ZekErrorToHResult(unsigned clientResult) {
    if (clientResult == 0)
        return 0;
    if (clientResult >= 1 && clientResult <= 5)
        return static_cast<SetupResultCode>(0x82BD0300u + (clientResult - 1));
    return static_cast<SetupResultCode>(0x82BD0305u);
}

// True means failure: a negative code is logged with its place and reported, while zero and
// positive codes pass silently.
bool CheckFailedHResult(SetupResultCode hr, const char* file, int line) {
    if (hr >= 0)
        return false;
    std::wstring wfile = text::utf8ToWide(file ? file : "");
    TeskLogW(kTeskLogError, L"%ls(%d) : ** FAILED HRESULT 0x%x! **\r\n", wfile.c_str(), line,
             static_cast<unsigned>(hr));
    return true;
}

VersionNumber& VersionNumber::Set(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    parts_[0] = a;
    parts_[1] = b;
    parts_[2] = c;
    parts_[3] = d;
    return *this;
}

VersionNumber& VersionNumber::Clear() {
    return Set(0, 0, 0, 0);
}

// True as soon as one number was read, so "7.1" succeeds and changes only the first two parts.
// Clear the object first if old parts must not show through.
bool VersionNumber::Parse(const wchar_t* text) {
    if (!text)
        return false;
    // The "%lu.%lu.%lu.%lu" scan: a number (leading white space and a sign allowed), then a dot,
    // and so on; parts not read keep their values.
    const wchar_t* p = text;
    int read = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != L'.')
                break;
            ++p;
        }
        // The look-ahead makes sure a digit follows before wcstoul runs. The conversion itself
        // starts at p, because wcstoul skips the white space and takes the sign by itself.
        const wchar_t* q = p;
        while (*q == L' ' || (*q >= L'\t' && *q <= L'\r'))
            ++q;
        if (*q == L'+' || *q == L'-')
            ++q;
        if (!(*q >= L'0' && *q <= L'9'))
            break;
        wchar_t* end = nullptr;
        unsigned long v = std::wcstoul(p, &end, 10);
        parts_[i] = static_cast<std::uint32_t>(v);
        p = end;
        ++read;
    }
    return read > 0;
}

// Turns "7.1 build 42" or "7.1 B42" into "7.1.42", so that the build number becomes the next part.
// The " B" form is tried only when " build " is absent, and only the first marker is replaced.
bool VersionNumber::ParseBuildString(const wchar_t* text, VersionNumber& out) {
    if (!text)
        return false;
    std::wstring s = text;
    auto pos = s.find(L" build ");
    if (pos != std::wstring::npos) {
        s.replace(pos, 7, L".");
    } else if ((pos = s.find(L" B")) != std::wstring::npos) {
        s.replace(pos, 2, L".");
    }
    return out.Parse(s.c_str());
}

// Comparing bytes is enough because the parts are plain 32-bit integers with no padding between
// them.
bool VersionNumber::operator==(const VersionNumber& o) const {
    return std::memcmp(parts_, o.parts_, sizeof parts_) == 0;
}

bool VersionNumber::operator>(const VersionNumber& o) const {
    for (int i = 0; i < 4; ++i)
        if (parts_[i] != o.parts_[i])
            return parts_[i] > o.parts_[i];
    return false;
}

bool IsNewerVersionString(const wchar_t* current, const wchar_t* candidate) {
    VersionNumber cur, cand;
    VersionNumber::ParseBuildString(current, cur);
    if (!VersionNumber::ParseBuildString(candidate, cand))
        return false;
    return cand > cur;
}

void TrimWhitespaceW(std::wstring* string) {
    if (!string)
        return;
    auto space = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
    std::size_t b = 0;
    while (b < string->size() && space((*string)[b]))
        ++b;
    string->erase(0, b);
    while (!string->empty() && space(string->back()))
        string->pop_back();
}

void ReplaceAllW(std::wstring* string, const std::wstring* find, const std::wstring* replacement) {
    if (!string || !find || !replacement || find->empty())
        return;
    // Searching again from the start after each replacement never ends when the replacement
    // brings the searched text back; such a replacement is made once per original occurrence.
    if (replacement->find(*find) != std::wstring::npos) {
        // One pass that steps over the inserted text: replacing "a" by "aa" in "aba" gives
        // "aabaa".
        std::size_t pos = 0;
        while ((pos = string->find(*find, pos)) != std::wstring::npos) {
            string->replace(pos, find->size(), *replacement);
            pos += replacement->size();
        }
        return;
    }
    // Starting over from the front also catches matches formed by a replacement: removing "ab"
    // from "aabb" leaves "ab", which is then removed too.
    std::size_t pos;
    while ((pos = string->find(*find)) != std::wstring::npos)
        string->replace(pos, find->size(), *replacement);
}

bool UnsignedToDecimalString(std::uint32_t value, std::string* out) {
    if (!out)
        return false;
    *out = std::to_string(value);
    return true;
}

// Counts from the first call, not from system start. The value wraps to 0 after 2^32 ms, about
// 49.7 days, so compare readings by unsigned subtraction, which stays right across one wrap.
std::uint32_t GetMillisecondCounter() {
    // Whole microseconds, so that a sleep of N ms reads as exactly N ms more: a difference of two
    // floating-point second readings can fall a hair short and truncate to N - 1.
    static const std::uint64_t referenceUs = mac::Clock::monotonicUs();
    const std::uint64_t elapsedMs = (mac::Clock::monotonicUs() - referenceUs) / 1000;
    return static_cast<std::uint32_t>(elapsedMs & 0xFFFFFFFFu);
}

void SleepMilliseconds(std::uint32_t ms) {
    mac::Clock::sleepMs(ms);
}

wchar_t* Utf8ToWchar(const char* utf8, std::size_t byteCount, std::size_t* outLength) {
    if (outLength)
        *outLength = 0;
    if (!utf8)
        return nullptr;
    bool clean = false;
    const std::wstring wide = text::utf8ToWide(std::string_view(utf8, byteCount), &clean);
    if (!clean)
        return nullptr;
    // One wide element per input byte is enough, since no UTF-8 sequence yields more elements than
    // it has bytes; the extra one holds the terminator.
    auto* buf = static_cast<wchar_t*>(std::malloc((byteCount + 1) * sizeof(wchar_t)));
    if (!buf)
        return nullptr;
    std::memcpy(buf, wide.data(), wide.size() * sizeof(wchar_t));
    buf[wide.size()] = 0;
    if (outLength) {
        // The length is in UTF-16 units, not wchar_t elements, so a character above U+FFFF counts
        // as two. For "Hi" passed with its terminator as 3 bytes the result is 2.
        std::size_t units = text::utf16Length(wide);
        // The terminator the callers count in is not part of the text.
        if (!wide.empty() && wide.back() == 0)
            --units;
        *outLength = units;
    }
    return buf;
}

char* WcharToUtf8(const wchar_t* wide, std::size_t count, std::size_t* outLength) {
    if (outLength)
        *outLength = 0;
    if (!wide)
        return nullptr;
    bool clean = false;
    const std::string utf8 = text::wideToUtf8(std::wstring_view(wide, count), &clean);
    if (!clean)
        return nullptr;
    // A wide element needs at most 4 UTF-8 bytes, plus one for the terminator.
    auto* buf = static_cast<char*>(std::malloc(4 * count + 1));
    if (!buf)
        return nullptr;
    std::memcpy(buf, utf8.data(), utf8.size());
    buf[utf8.size()] = 0;
    // Counted in bytes; unlike in Utf8ToWchar, a terminator that lies within count is not
    // subtracted.
    if (outLength)
        *outLength = utf8.size();
    return buf;
}

std::string WcharToNSString(const wchar_t* wide) {
    if (!wide)
        return {};
    bool ok = false;
    std::string s = text::wideToUtf8(wide, &ok);
    return ok ? s : std::string();
}

// Takes exactly count elements, embedded zeros included, where WcharToNSString stops at the first
// zero.
std::string WcharToNSStringWithLength(const wchar_t* wide, std::size_t count) {
    if (!wide)
        return {};
    bool ok = false;
    std::string s = text::wideToUtf8(std::wstring_view(wide, count), &ok);
    return ok ? s : std::string();
}

// A null or unconvertible string gives an allocated empty string, so the caller gets null only
// when malloc fails, and frees the result in either case.
wchar_t* NSStringToWchar(const std::string* string) {
    wchar_t* result = nullptr;
    if (string)
        result = Utf8ToWchar(string->c_str(), string->size() + 1, nullptr);
    if (!result) {
        result = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t)));
        if (result)
            result[0] = 0;
    }
    return result;
}
