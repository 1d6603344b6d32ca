// Comparison, hashing, search and the whole-string character tests of Strings.

#include "qel/String.h"

#include "qel/StringBlock.h"

#include <cstring>
#include <string_view>

namespace Qel {

using Internal::EncodeCodePoint;

namespace {

// Index arguments of the searches: below 0 the beginning (forward) or the last unit (reverse); at
// or past the end nothing is found (-1).
std::int32_t ClampSearchStart(std::int32_t start, std::int32_t length, bool reverse) {
    // With 5 units, start 5 gives -1 in both directions, -1 gives 0 forward or 4 in reverse, and 3
    // stays 3. In reverse an empty string yields 0 - 1 = -1, which already means not found.
    if (start >= length)
        return -1;
    if (start < 0)
        return reverse ? length - 1 : 0;
    return start;
}

std::u16string_view View(const String& s) {
    return std::u16string_view(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
}

// Stops at the first unit that fails. An empty string has none and passes, so a caller that needs
// text checks the length itself, as IsValidFileName does. The halves of a surrogate pair are
// judged separately.
template <typename Test> bool EveryUnit(const String& s, Test test) {
    const char16_t* units = s.GetBuffer();
    const std::int32_t n = s.GetLength();
    for (std::int32_t i = 0; i < n; ++i) {
        if (!test(units[i]))
            return false;
    }
    return true;
}

template <typename Test> std::int32_t FindUnit(const String& s, std::int32_t start, bool reverse, Test test) {
    const std::int32_t n = s.GetLength();
    std::int32_t i = ClampSearchStart(start, n, reverse);
    if (i < 0)
        return -1;
    const char16_t* units = s.GetBuffer();
    if (reverse) {
        for (; i >= 0; --i) {
            if (test(units[i]))
                return i;
        }
    } else {
        for (; i < n; ++i) {
            if (test(units[i]))
                return i;
        }
    }
    return -1;
}

// First (last) index whose code point passes the test; low surrogates are skipped, a pair is tested
// once at its high surrogate.
template <typename Test> std::int32_t FindCodePoint(const String& s, std::int32_t start, bool reverse, Test test) {
    const std::int32_t n = s.GetLength();
    std::int32_t i = ClampSearchStart(start, n, reverse);
    if (i < 0)
        return -1;
    // Single steps work in both directions because low halves are passed over: for a pair at 3 and
    // 4, a reverse walk skips 4 and tests the whole code point at 3.
    for (; reverse ? i >= 0 : i < n; i += reverse ? -1 : 1) {
        if (String::IsLowSurrogate(s.GetCharAt(i)))
            continue;
        if (test(s.GetCodePointAt(i)))
            return i;
    }
    return -1;
}

} // namespace

// ---- Comparison and hashing ----

bool String::Equals(const String& other) const noexcept {
    // A shared block, or no block on either side, settles equality without reading units. Past
    // this test a missing block can only be on one side, which makes the strings unequal.
    if (block_ == other.block_)
        return true;
    if (!block_ || !other.block_)
        return false;
    return block_->byteLength == other.block_->byteLength &&
           std::memcmp(block_->Units(), other.block_->Units(), block_->byteLength) == 0;
}

namespace {

// The first differing pair of folded units decides; if one string is a prefix of the other, the
// shorter comes first, so "ab" against "abc" gives -1. The order is by UTF-16 unit, not code
// point: U+FF61 sorts after U+10000, whose first unit is 0xD800.
template <typename Fold> int CompareUnits(const String& a, const String& b, Fold fold) {
    if (Internal::StringAccess::Block(a) == Internal::StringAccess::Block(b))
        return 0;
    const std::int32_t na = a.GetLength();
    const std::int32_t nb = b.GetLength();
    const char16_t* ua = a.GetBuffer();
    const char16_t* ub = b.GetBuffer();
    const std::int32_t n = na < nb ? na : nb;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t x = fold(ua[i]);
        const std::uint32_t y = fold(ub[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

} // namespace

int String::CompareOrdinal(const String& other) const noexcept {
    return CompareUnits(*this, other, [](char16_t u) { return std::uint32_t(u); });
}

// Folding to lower case also moves letters relative to the characters between the cases: 'Z'
// (0x5A) comes before '_' (0x5F) in CompareOrdinal, but after it here, where it counts as 'z'
// (0x7A).
int String::CompareIgnoreCase(const String& other) const noexcept {
    return CompareUnits(*this, other, [](char16_t u) { return String::ToLowerAscii(std::uint32_t(u)); });
}

// Two running hashes take the words in turn and are mixed at the end, with all arithmetic wrapping
// modulo 2^32. Strings equal by Equals hash alike; those equal only by CompareIgnoreCase generally
// do not.
std::uint32_t String::GetHashCode() const noexcept {
    std::int32_t n = GetLength();
    // The constant is what the final mix gives when no word is read: 0x15051505 + 0x15051505 *
    // 1566083941 modulo 2^32.
    if (n == 0)
        return 0x2D2816FEu;
    // The units read as little-endian 32-bit words, two units to a word; the terminator completes an
    // odd last word.
    const char16_t* units = GetBuffer();
    auto word = [&](std::int32_t index) {
        return std::uint32_t(units[index]) | (std::uint32_t(units[index + 1]) << 16);
    };
    std::uint32_t h1 = 0x15051505u;
    std::uint32_t h2 = h1;
    std::int32_t next = 0;
    // With 5 units, h1 takes units 0-1, h2 takes 2-3 and n falls to 1; h1 then takes unit 4 with
    // the terminator, and the break keeps h2 from reading past it.
    while (n > 0) {
        h1 = (h1 * 33u + (h1 >> 27)) ^ word(next);
        next += 2;
        if (n <= 2)
            break;
        h2 = (h2 * 33u + (h2 >> 27)) ^ word(next);
        next += 2;
        n -= 4;
    }
    return h1 + h2 * 1566083941u;
}

bool String::StartsWith(const String& prefix) const noexcept {
    if (prefix.IsEmpty())
        return true;
    return View(*this).starts_with(View(prefix));
}

bool String::EndsWith(const String& suffix) const noexcept {
    if (suffix.IsEmpty())
        return true;
    return View(*this).ends_with(View(suffix));
}

// When the code point has no encoding n is 0; without the n > 0 test its empty view would count as
// a prefix of every string.
bool String::StartsWithChar(std::uint32_t codePoint) const noexcept {
    char16_t units[2] = {0, 0};
    const std::int32_t n = EncodeCodePoint(codePoint, units);
    return n > 0 && View(*this).starts_with(std::u16string_view(units, static_cast<std::size_t>(n)));
}

bool String::EndsWithChar(std::uint32_t codePoint) const noexcept {
    char16_t units[2] = {0, 0};
    const std::int32_t n = EncodeCodePoint(codePoint, units);
    return n > 0 && View(*this).ends_with(std::u16string_view(units, static_cast<std::size_t>(n)));
}

// ---- Search ----

std::int32_t String::IndexOfChar(std::uint32_t codePoint, std::int32_t start, bool reverse) const noexcept {
    char16_t units[2] = {0, 0};
    const std::int32_t n = EncodeCodePoint(codePoint, units);
    if (n == 0)
        return -1;
    if (n == 1)
        return FindUnit(*this, start, reverse, [u = units[0]](char16_t x) { return x == u; });
    const std::int32_t length = GetLength();
    std::int32_t i = ClampSearchStart(start, length, reverse);
    if (i < 0)
        return -1;
    const char16_t* text = GetBuffer();
    if (reverse) {
        // The last place a pair can begin is length - 2. For a one-unit string that is -1, and the
        // loop does not run.
        if (i > length - 2)
            i = length - 2;
        for (; i >= 0; --i) {
            if (text[i] == units[0] && text[i + 1] == units[1])
                return i;
        }
    } else {
        // A pair has to begin at or after the start, so a start on its low half does not find it.
        for (; i + 1 < length; ++i) {
            if (text[i] == units[0] && text[i + 1] == units[1])
                return i;
        }
    }
    return -1;
}

// Empty text is never found here, although StartsWith and EndsWith accept it. In reverse, start
// limits where a match may begin, not where it ends: "ab" in "abab" from 2 is found at 2.
std::int32_t String::IndexOf(const String& text, std::int32_t start, bool reverse) const noexcept {
    const std::int32_t length = GetLength();
    const std::int32_t m = text.GetLength();
    if (m == 0 || length == 0)
        return -1;
    std::int32_t i = ClampSearchStart(start, length, reverse);
    if (i < 0)
        return -1;
    const std::u16string_view haystack = View(*this);
    if (reverse) {
        if (i > length - m)
            i = length - m;
        // Text longer than the string makes i negative, which the cast to std::size_t would turn
        // into a huge position.
        if (i < 0)
            return -1;
        const std::size_t found = haystack.rfind(View(text), static_cast<std::size_t>(i));
        return found == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(found);
    }
    const std::size_t found = haystack.find(View(text), static_cast<std::size_t>(i));
    return found == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(found);
}

std::int32_t String::IndexOfAnyIn(const String& set, std::int32_t start, bool reverse) const noexcept {
    if (set.IsEmpty())
        return -1;
    return FindCodePoint(*this, start, reverse, [&](std::uint32_t c) { return set.IndexOfChar(c) >= 0; });
}

std::int32_t String::IndexOfAnyNotIn(const String& set, std::int32_t start, bool reverse) const noexcept {
    if (set.IsEmpty())
        return ClampSearchStart(start, GetLength(), reverse);
    return FindCodePoint(*this, start, reverse, [&](std::uint32_t c) { return set.IndexOfChar(c) < 0; });
}

std::int32_t String::CountChar(std::uint32_t codePoint) const noexcept {
    std::int32_t count = 0;
    const std::int32_t step = GetUtf16EncodedLength(codePoint);
    // A step of 0 could never move the loop on.
    if (step == 0)
        return 0;
    for (std::int32_t i = IndexOfChar(codePoint, 0); i >= 0; i = IndexOfChar(codePoint, i + step))
        ++count;
    return count;
}

// Matches do not overlap, since each search resumes behind the previous match: "aa" in "aaaaa" is
// found at 0 and 2, and the single unit left at 4 ends the count at 2.
std::int32_t String::CountString(const String& text) const noexcept {
    const std::int32_t m = text.GetLength();
    if (m == 0)
        return 0;
    std::int32_t count = 0;
    for (std::int32_t i = IndexOf(text, 0); i >= 0; i = IndexOf(text, i + m))
        ++count;
    return count;
}

std::int32_t String::IndexOfLineBreak(std::int32_t start, bool reverse) const noexcept {
    const std::int32_t i = FindUnit(*this, start, reverse, [](char16_t u) { return u == u'\r' || u == u'\n'; });
    // A reverse search meets the '\n' of a "\r\n" first. Stepping back returns the beginning of
    // the break, where GetLineBreakLength answers 2: in "a\r\nb" a search from 3 hits 2 and
    // returns 1.
    if (reverse && i > 0 && GetCharAt(i) == u'\n' && GetCharAt(i - 1) == u'\r')
        return i - 1;
    return i;
}

// At the '\n' of a "\r\n" the answer is 1, so the index of the '\r' is needed to step over the
// whole break. 0 means that no break begins here.
std::int32_t String::GetLineBreakLength(std::int32_t index) const noexcept {
    if (index < 0)
        index = 0;
    const std::int32_t length = GetLength();
    if (index >= length)
        return 0;
    const char16_t u = GetCharAt(index);
    if (u == u'\r')
        return index + 1 < length && GetCharAt(index + 1) == u'\n' ? 2 : 1;
    return u == u'\n' ? 1 : 0;
}

std::int32_t String::IndexOfWhiteSpace(std::int32_t start, bool reverse) const noexcept {
    return FindUnit(*this, start, reverse, [](char16_t u) { return IsWhiteSpace(u); });
}

std::int32_t String::IndexOfNonWhiteSpace(std::int32_t start, bool reverse) const noexcept {
    return FindUnit(*this, start, reverse, [](char16_t u) { return !IsWhiteSpace(u); });
}

// ---- Whole-string tests ----

bool String::IsWhiteSpaceOnly() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsWhiteSpace(u); });
}
bool String::IsDigits() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return UnicodeDigitValue(u) >= 0; });
}
bool String::IsAsciiDigits() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return DecimalDigitValue(u) >= 0; });
}
bool String::IsHexDigits() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsHexDigitCharacter(u); });
}
bool String::IsBinaryDigits() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return BinaryDigitValue(u) >= 0; });
}
bool String::IsAscii() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsAsciiCharacter(u); });
}
bool String::IsPrintableAscii() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsPrintableAsciiCharacter(u); });
}
bool String::IsLowerAscii() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsLowerAsciiLetter(u); });
}
bool String::IsUpperAscii() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsUpperAsciiLetter(u); });
}
bool String::IsAsciiLetters() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsAsciiLetter(u); });
}
bool String::IsAlphanumeric() const noexcept {
    return EveryUnit(*this, [](char16_t u) { return IsAsciiLetter(u) || UnicodeDigitValue(u) >= 0; });
}

// Unlike the tests above, this one refuses empty text. The limit of 255 counts UTF-16 units, not
// bytes.
bool String::IsValidFileName() const noexcept {
    const std::int32_t n = GetLength();
    return n > 0 && n <= 255 && EveryUnit(*this, [](char16_t u) { return IsFileNameCharacter(u); });
}

} // namespace Qel
