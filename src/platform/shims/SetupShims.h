#pragma once
// The thin layer under the shared set-up logic: result codes, four-part versions, wide-text
// helpers, a millisecond counter and sleep, and the UTF-8 / wide / platform-string bridge.

#include <cstddef>
#include <cstdint>
#include <string>

using SetupResultCode = std::int32_t;

SetupResultCode ZekErrorToHResult(unsigned clientResult);
bool CheckFailedHResult(SetupResultCode hr, const char* file, int line);

class VersionNumber {
public:
    VersionNumber() = default;
    VersionNumber(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) : parts_{a, b, c, d} {}

    VersionNumber& Set(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    VersionNumber& Clear();
    bool Parse(const wchar_t* text);
    bool Parse(const std::wstring& text) { return Parse(text.c_str()); }
    static bool ParseBuildString(const wchar_t* text, VersionNumber& out);

    std::uint32_t Part(int i) const { return parts_[i]; }

    bool operator==(const VersionNumber& o) const;
    bool operator>(const VersionNumber& o) const;
    bool operator<(const VersionNumber& o) const { return o > *this; }
    bool operator>=(const VersionNumber& o) const { return *this == o || *this > o; }
    bool operator<=(const VersionNumber& o) const { return *this == o || *this < o; }

private:
    std::uint32_t parts_[4] = {0, 0, 0, 0};
};

bool IsNewerVersionString(const wchar_t* current, const wchar_t* candidate);

void TrimWhitespaceW(std::wstring* string);
void ReplaceAllW(std::wstring* string, const std::wstring* find, const std::wstring* replacement);
bool UnsignedToDecimalString(std::uint32_t value, std::string* out);

std::uint32_t GetMillisecondCounter();
void SleepMilliseconds(std::uint32_t ms);

// Returned buffers come from malloc; the caller frees them with free.
wchar_t* Utf8ToWchar(const char* utf8, std::size_t byteCount, std::size_t* outLength);
char* WcharToUtf8(const wchar_t* wide, std::size_t count, std::size_t* outLength);
// The platform string class is UTF-8 std::string here.
std::string WcharToNSString(const wchar_t* wide);
std::string WcharToNSStringWithLength(const wchar_t* wide, std::size_t count);
wchar_t* NSStringToWchar(const std::string* string);
