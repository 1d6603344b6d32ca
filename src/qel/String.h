#pragma once
// Qel::String: the foundation library's text value. An immutable, reference-counted sequence of
// UTF-16 code units that is cheap to copy, safe to share between threads and always well formed (no
// zero unit, no unpaired surrogate, no noncharacter). The empty string holds no block at all.
// Operations never throw and report no errors: unusable input gives the empty string, bad characters
// become U+FFFD, and results equal to their input share the input's block.

#include "qel/ByteArray.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Qel {

namespace Internal {
struct StringBlock;
struct StringAccess;
} // namespace Internal

// The encodings Strings read and write.
enum TextEncoding : std::int32_t {
    TextEncodingNone = 0,
    TextEncodingAscii = 1,
    TextEncodingUtf8 = 2,
    TextEncodingUtf16LittleEndian = 3,
    TextEncodingUtf16BigEndian = 4,
    TextEncodingUtf32LittleEndian = 5,
    TextEncodingUtf32BigEndian = 6,
};

enum class ByteOrder { LittleEndian, BigEndian };

class String;
class Locale;

template <typename... Args>
concept StringArguments = sizeof...(Args) >= 1 && sizeof...(Args) <= 9 &&
                          (std::is_convertible_v<const Args&, const String&> && ...);

class String {
public:
    // Conversion flags of the To... conversions into bytes.
    static constexpr std::uint32_t kWriteByteOrderMark = 1;
    static constexpr std::uint32_t kNoTerminator = 2;
    // Split flags.
    static constexpr std::uint32_t kSplitTrim = 1;
    static constexpr std::uint32_t kSplitRemoveEmpty = 2;

    // ---- Life cycle and access ----
    String() noexcept = default;
    String(const String& other) noexcept;
    String(String&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    ~String();

    bool IsEmpty() const noexcept { return block_ == nullptr; }
    std::int32_t GetLength() const noexcept;
    // The units followed by a 0 terminator; never null (a static 0 unit for the empty string).
    const char16_t* GetBuffer() const noexcept;
    // The caller keeps 0 <= index < length.
    char16_t GetCharAt(std::int32_t index) const noexcept { return GetBuffer()[index]; }
    // A high surrogate combined with the unit after it; a low surrogate gives 0.
    std::uint32_t GetCodePointAt(std::int32_t index) const noexcept;

    // The platform string (UTF-8) of the same characters, made once per block and kept with it; valid
    // while this String or a copy lives.
    const std::string& ToCFString() const;
    // A copy of the platform string, for callers that keep it.
    std::string ToNSString() const { return ToCFString(); }

    // ---- Construction ----
    // A length of -1 means up to the first zero character.
    static String FromAscii(const char* text, std::int32_t length = -1);
    static String FromUtf8(const char* text, std::int32_t byteCount = -1);
    static String FromUtf16(const char16_t* units, std::int32_t count, ByteOrder order);
    static String FromUtf16BigEndian(const char16_t* units, std::int32_t count = -1);
    static String FromUtf16LittleEndian(const char16_t* units, std::int32_t count = -1);
    static String FromUtf16LittleEndian(const std::uint16_t* units, std::int32_t count = -1);
    static String FromUtf32(const char32_t* values, std::int32_t count, ByteOrder order);
    static String FromUtf32BigEndian(const char32_t* values, std::int32_t count = -1);
    static String FromUtf32LittleEndian(const char32_t* values, std::int32_t count = -1);
    static String FromUtf32LittleEndian(const std::uint32_t* values, std::int32_t count = -1);
    static String FromUtf32LittleEndian(const wchar_t* values, std::int32_t count = -1);
    // Text in one of the five Unicode encodings, chosen by its byte-order mark (not part of the text).
    static String FromBytesWithBom(const char* data, std::int32_t length, TextEncoding* encoding = nullptr);
    // From the platform string (UTF-8); a well-formed one is kept as the block's platform string.
    static String FromCFString(const std::string& text);
    static String FromCodePoint(std::uint32_t codePoint);
    static String FromInteger(std::int32_t value, std::int32_t minimumDigits = 1);
    static String FromHex(std::uint32_t value, std::int32_t minimumDigits = 1);
    static String FromBinary(std::uint32_t value, std::int32_t minimumDigits = 1);
    // The value in the locale's decimal style; empty for the null locale.
    static String FromIntegerLocalized(std::int32_t value, const Locale& locale);

    // ---- Conversion to bytes ----
    ByteArray ToUtf8(std::uint32_t flags = 0) const;
    ByteArray ToAscii(std::uint32_t flags = 0) const;
    ByteArray ToUtf16(std::uint32_t flags, ByteOrder order) const;
    ByteArray ToUtf16LittleEndian(std::uint32_t flags = 0) const { return ToUtf16(flags, ByteOrder::LittleEndian); }
    ByteArray ToUtf16BigEndian(std::uint32_t flags = 0) const { return ToUtf16(flags, ByteOrder::BigEndian); }
    ByteArray ToUtf32(std::uint32_t flags, ByteOrder order) const;
    ByteArray ToUtf32LittleEndian(std::uint32_t flags = 0) const { return ToUtf32(flags, ByteOrder::LittleEndian); }
    ByteArray ToUtf32BigEndian(std::uint32_t flags = 0) const { return ToUtf32(flags, ByteOrder::BigEndian); }
    ByteArray ToBytes(TextEncoding encoding, std::uint32_t flags = 0) const;

    // ---- Numbers from text ----
    bool ParseIntegerAt(std::int32_t start, std::int32_t maximumCount, std::int32_t* value,
                        std::int32_t* consumed) const;
    bool ParseInteger(std::int32_t* value) const;

    // ---- Comparison and hashing ----
    bool Equals(const String& other) const noexcept;
    int CompareOrdinal(const String& other) const noexcept;
    int CompareIgnoreCase(const String& other) const noexcept;
    std::uint32_t GetHashCode() const noexcept;
    // The locale's collation: -1, 0 or 1; 0 for the null locale or one shared block, the empty string
    // first. Bit 0 of flags ignores case.
    int CompareLocalized(const String& other, const Locale& locale, std::uint32_t flags = 0) const;
    bool StartsWith(const String& prefix) const noexcept;
    bool EndsWith(const String& suffix) const noexcept;
    bool StartsWithChar(std::uint32_t codePoint) const noexcept;
    bool EndsWithChar(std::uint32_t codePoint) const noexcept;
    friend bool operator==(const String& a, const String& b) noexcept { return a.Equals(b); }

    // ---- Search ----
    // A start below 0 means the beginning (forward) or the last unit (reverse).
    std::int32_t IndexOfChar(std::uint32_t codePoint, std::int32_t start = -1, bool reverse = false) const noexcept;
    std::int32_t IndexOf(const String& text, std::int32_t start = -1, bool reverse = false) const noexcept;
    std::int32_t IndexOfAnyIn(const String& set, std::int32_t start = -1, bool reverse = false) const noexcept;
    std::int32_t IndexOfAnyNotIn(const String& set, std::int32_t start = -1, bool reverse = false) const noexcept;
    std::int32_t CountChar(std::uint32_t codePoint) const noexcept;
    std::int32_t CountString(const String& text) const noexcept;
    std::int32_t IndexOfLineBreak(std::int32_t start = -1, bool reverse = false) const noexcept;
    std::int32_t GetLineBreakLength(std::int32_t index) const noexcept;
    std::int32_t IndexOfWhiteSpace(std::int32_t start = -1, bool reverse = false) const noexcept;
    std::int32_t IndexOfNonWhiteSpace(std::int32_t start = -1, bool reverse = false) const noexcept;

    // ---- Whole-string tests (true for the empty string) ----
    bool IsWhiteSpaceOnly() const noexcept;
    bool IsDigits() const noexcept;
    bool IsAsciiDigits() const noexcept;
    bool IsHexDigits() const noexcept;
    bool IsBinaryDigits() const noexcept;
    bool IsAscii() const noexcept;
    bool IsPrintableAscii() const noexcept;
    bool IsLowerAscii() const noexcept;
    bool IsUpperAscii() const noexcept;
    bool IsAsciiLetters() const noexcept;
    bool IsAlphanumeric() const noexcept;
    bool IsValidFileName() const noexcept;

    // ---- Substrings and editing ----
    String Substring(std::int32_t start, std::int32_t count = -1) const;
    String SubstringFrom(std::int32_t start) const { return Substring(start, -1); }
    String RemoveFromEnd(std::int32_t count) const;
    String Trim() const;
    String TrimStart() const;
    String TrimEnd() const;
    String Insert(const String& text, std::int32_t index) const;
    String InsertChar(std::uint32_t codePoint, std::int32_t index) const;
    String Replace(const String& find, const String& with) const;
    String ReplaceChar(std::uint32_t find, std::uint32_t with) const;
    String ToUpperAscii() const;
    String ToLowerAscii() const;
    // The locale's case mappings of the whole text (the length may change); unchanged for the null locale.
    String ToUpper(const Locale& locale) const;
    String ToLower(const Locale& locale) const;
    // Every word's first character upper-cased and the others lower-cased, in place (same length).
    String ToTitleCase(const Locale& locale) const;
    String PseudoLocalize() const;
    String UrlEncode() const;
    String XmlEscape() const;

    // ---- Splitting and joining ----
    std::vector<String> Split(std::uint32_t separator, std::uint32_t flags = 0) const;
    std::vector<String> Split(const String& separator, std::uint32_t flags = 0) const;
    std::vector<String> SplitLines(std::uint32_t flags = 0) const;
    std::vector<String> SplitAtWhiteSpace(std::uint32_t flags = 0) const;

    static String JoinWithString(const String& separator, const String* items, std::int32_t count);
    static String JoinWithString(const String& separator, const std::vector<String>& items);
    template <typename... Args>
    requires StringArguments<Args...>
    static String JoinWithString(const String& separator, const Args&... items) {
        const String list[] = {items...};
        return JoinWithString(separator, list, sizeof...(Args));
    }
    // A one-character separator; 0 means none.
    static String Join(std::uint32_t separator, const String* items, std::int32_t count);
    static String Join(std::uint32_t separator, const std::vector<String>& items);
    template <typename... Args>
    requires StringArguments<Args...>
    static String Join(std::uint32_t separator, const Args&... items) {
        const String list[] = {items...};
        return Join(separator, list, sizeof...(Args));
    }

    // ---- Formatting with the placeholders %1 .. %9 and %% ----
    static String Format(const String& format, const String* arguments, std::int32_t count);
    template <typename... Args>
    requires StringArguments<Args...>
    static String Format(const String& format, const Args&... arguments) {
        const String list[] = {arguments...};
        return Format(format, list, sizeof...(Args));
    }

    // ---- Pattern matching ----
    // "?" is one unit other than ".", "*" any run of units; everything else matches itself exactly.
    bool MatchesPattern(const String& pattern) const;
    // The general matcher: the one-unit wildcard refuses the units of the excluded set, and literal
    // units compare with 'A'..'Z' folded when ignoreCase is set.
    static bool MatchWildcards(const String& text, const String& pattern, char16_t oneUnitWildcard,
                               char16_t anyRunWildcard, const String& excludedSet, bool ignoreCase);

    // ---- Code point rules ----
    static bool IsValidCodePoint(std::uint32_t c) noexcept;
    static bool IsNoncharacter(std::uint32_t c) noexcept;
    static std::int32_t GetUtf16EncodedLength(std::uint32_t c) noexcept;
    static std::int32_t GetUtf8EncodedLength(std::uint32_t c) noexcept;
    static bool IsHighSurrogate(std::uint32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLowSurrogate(std::uint32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }
    static bool IsSurrogate(std::uint32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }
    static bool IsSupplementary(std::uint32_t c) noexcept { return c >= 0x10000 && c <= 0x10FFFF; }
    static std::uint32_t CombineSurrogates(std::uint32_t high, std::uint32_t low) noexcept {
        return high * 0x400 + low - 0x35FDC00;
    }
    static char16_t GetHighSurrogate(std::uint32_t c) noexcept { return static_cast<char16_t>((c >> 10) + 0xD7C0); }
    static char16_t GetLowSurrogate(std::uint32_t c) noexcept { return static_cast<char16_t>(0xDC00 + (c & 0x3FF)); }
    // count -1: up to the first 0 unit.
    static bool IsValidUtf16(const char16_t* units, std::int32_t count) noexcept;

    // ---- Character classes ----
    static bool IsWhiteSpace(std::uint32_t c) noexcept;
    // 0..9 for a Unicode decimal digit, else -1.
    static int UnicodeDigitValue(std::uint32_t c) noexcept;
    static int DecimalDigitValue(std::uint32_t c) noexcept { return c >= '0' && c <= '9' ? int(c - '0') : -1; }
    static char16_t DecimalDigitCharacter(int value) noexcept {
        return value >= 0 && value <= 9 ? char16_t(u'0' + value) : char16_t(0);
    }
    static bool IsHexDigitCharacter(std::uint32_t c) noexcept { return HexDigitValue(c) >= 0; }
    static int HexDigitValue(std::uint32_t c) noexcept;
    static char16_t HexDigitCharacter(int nibble) noexcept;
    // Two upper-case hex digits, high nibble first.
    static void ByteToHexCharacters(std::uint8_t byte, char16_t* high, char16_t* low) noexcept {
        *high = HexDigitCharacter(byte >> 4);
        *low = HexDigitCharacter(byte & 15);
    }
    // The byte of two hex digits, or -1 when either is no hex digit.
    static int HexCharactersToByte(std::uint32_t high, std::uint32_t low) noexcept;
    static int BinaryDigitValue(std::uint32_t c) noexcept { return c == '0' ? 0 : c == '1' ? 1 : -1; }
    static char16_t BinaryDigitCharacter(int value) noexcept {
        return value == 0 ? u'0' : value == 1 ? u'1' : char16_t(0);
    }
    static bool IsAsciiCharacter(std::uint32_t c) noexcept { return c >= 1 && c <= 127; }
    static bool IsPrintableAsciiCharacter(std::uint32_t c) noexcept { return c >= 32 && c <= 126; }
    static bool IsAsciiLetter(std::uint32_t c) noexcept { return IsLowerAsciiLetter(c) || IsUpperAsciiLetter(c); }
    static bool IsLowerAsciiLetter(std::uint32_t c) noexcept { return c >= 'a' && c <= 'z'; }
    static bool IsUpperAsciiLetter(std::uint32_t c) noexcept { return c >= 'A' && c <= 'Z'; }
    static std::uint32_t ToLowerAscii(std::uint32_t c) noexcept { return IsUpperAsciiLetter(c) ? c + 32 : c; }
    static std::uint32_t ToUpperAscii(std::uint32_t c) noexcept { return IsLowerAsciiLetter(c) ? c - 32 : c; }
    static bool IsFileNameCharacter(std::uint32_t c) noexcept { return c != '/' && c != ':' && IsValidCodePoint(c); }
    static bool IsUriReservedCharacter(std::uint32_t c) noexcept;
    static bool IsUriUnreservedCharacter(std::uint32_t c) noexcept;

private:
    friend struct Internal::StringAccess;
    explicit String(Internal::StringBlock* block) noexcept : block_(block) {}

    Internal::StringBlock* block_ = nullptr;
};

// The ordering of the library's maps keyed by String.
struct StringComparer {
    bool operator()(const String& a, const String& b) const noexcept { return a.CompareOrdinal(b) < 0; }
};

} // namespace Qel
