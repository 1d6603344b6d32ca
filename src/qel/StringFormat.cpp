// Splitting, joining, %1..%9 formatting and wildcard matching of Strings.

#include "qel/String.h"

#include "qel/StringBlock.h"

#include <cstring>

namespace Qel {

using Internal::StringAccess;

namespace {

// The shared splitting loop: find(position) answers the next separator at or after the position
// and where the next part starts, or -1 when there is none.
template <typename Find> std::vector<String> SplitWith(const String& s, std::uint32_t flags, Find find) {
    std::vector<String> parts;
    std::int32_t position = 0;
    // The part after the last separator is added as well, so n separators make n + 1 parts before
    // empty ones are removed: "a,,b" gives "a", "" and "b". Empty text gives one empty part.
    for (;;) {
        std::int32_t next = 0;
        const std::int32_t at = find(position, &next);
        String part = at < 0 ? s.Substring(position) : s.Substring(position, at - position);
        // Trimming comes before the test for emptiness, so with both flags set a part made only of
        // white space is removed.
        if (flags & String::kSplitTrim)
            part = part.Trim();
        if (!(part.IsEmpty() && (flags & String::kSplitRemoveEmpty)))
            parts.push_back(std::move(part));
        if (at < 0)
            return parts;
        // find has to set next beyond position whenever it reports a match, or the loop would not
        // advance. After a miss next is not read.
        position = next;
    }
}

String JoinUnits(const char16_t* separator, std::int32_t separatorLength, const String* items, std::int32_t count) {
    // A null array or a count below one gives an empty String, which also keeps count - 1 below
    // from going negative.
    if (!items || count <= 0)
        return String();
    // Separators stand between items, one fewer than there are items. Three items of 1, 2 and 3
    // units joined by ", " need 2 * 2 + 6 = 10 units. The 64-bit sum is checked before it is
    // narrowed.
    std::int64_t total = std::int64_t(separatorLength) * (count - 1);
    for (std::int32_t i = 0; i < count; ++i)
        total += items[i].GetLength();
    if (total <= 0 || total > INT32_MAX)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(static_cast<std::int32_t>(total), &out);
    for (std::int32_t i = 0; i < count; ++i) {
        // Writing the separator ahead of every item but the first keeps one from trailing at the
        // end and matches the count - 1 used in the size.
        if (i > 0) {
            std::memcpy(out, separator, static_cast<std::size_t>(separatorLength) * sizeof(char16_t));
            out += separatorLength;
        }
        const std::int32_t n = items[i].GetLength();
        std::memcpy(out, items[i].GetBuffer(), static_cast<std::size_t>(n) * sizeof(char16_t));
        out += n;
    }
    return result;
}

} // namespace

std::vector<String> String::Split(std::uint32_t separator, std::uint32_t flags) const {
    const std::int32_t length = GetUtf16EncodedLength(separator);
    return SplitWith(*this, flags, [&](std::int32_t position, std::int32_t* next) {
        // A separator with no UTF-16 form has length 0 and is not searched for, so the text comes
        // back as one part.
        const std::int32_t at = length == 0 ? -1 : IndexOfChar(separator, position);
        *next = at + length;
        return at;
    });
}

std::vector<String> String::Split(const String& separator, std::uint32_t flags) const {
    return SplitWith(*this, flags, [&](std::int32_t position, std::int32_t* next) {
        // The next part begins behind the whole separator, so matches do not overlap: "aaa" split
        // at "aa" gives "" and "a".
        const std::int32_t at = IndexOf(separator, position);
        *next = at + separator.GetLength();
        return at;
    });
}

std::vector<String> String::SplitLines(std::uint32_t flags) const {
    return SplitWith(*this, flags, [&](std::int32_t position, std::int32_t* next) {
        // The length of the break is asked for at each position because breaks can differ in
        // length within one text.
        const std::int32_t at = IndexOfLineBreak(position);
        *next = at + GetLineBreakLength(at);
        return at;
    });
}

std::vector<String> String::SplitAtWhiteSpace(std::uint32_t flags) const {
    // The trim flag is masked out because these parts hold no white space to trim.
    return SplitWith(*this, flags & ~kSplitTrim, [&](std::int32_t position, std::int32_t* next) {
        const std::int32_t at = IndexOfWhiteSpace(position);
        if (at >= 0) {
            // A whole run of white space counts as one separator. If the run reaches the end, the
            // next part starts at the end and is empty, so " a  b " gives "", "a", "b" and ""
            // unless empty parts are removed.
            const std::int32_t after = IndexOfNonWhiteSpace(at);
            *next = after < 0 ? GetLength() : after;
        }
        return at;
    });
}

String String::JoinWithString(const String& separator, const String* items, std::int32_t count) {
    return JoinUnits(separator.GetBuffer(), separator.GetLength(), items, count);
}

String String::JoinWithString(const String& separator, const std::vector<String>& items) {
    return JoinWithString(separator, items.data(), static_cast<std::int32_t>(items.size()));
}

String String::Join(std::uint32_t separator, const String* items, std::int32_t count) {
    // Two units are enough for any code point, as the largest ones take a surrogate pair.
    char16_t units[2] = {0, 0};
    std::int32_t length = 0;
    // 0 means that nothing goes between the items. A separator that cannot be encoded is
    // different: it makes the whole result empty.
    if (separator != 0) {
        length = Internal::EncodeCodePoint(separator, units);
        if (length == 0)
            return String();
    }
    return JoinUnits(units, length, items, count);
}

String String::Join(std::uint32_t separator, const std::vector<String>& items) {
    return Join(separator, items.data(), static_cast<std::int32_t>(items.size()));
}

// Puts arguments in place of %1 to %9 and turns %% into a percent sign. A malformed sequence makes
// the whole result empty. Inserted arguments are not scanned again, so a % inside one is kept as
// text.
String String::Format(const String& format, const String* arguments, std::int32_t count) {
    if (format.IsEmpty())
        return String();
    // A null array with a count other than 0 returns the format with its placeholders untouched.
    // Null with a count of 0 is accepted, and the placeholders then vanish.
    if (!arguments && count != 0)
        return format;
    const char16_t* units = format.GetBuffer();
    const std::int32_t n = format.GetLength();
    // One scan with the same rules for counting (out == nullptr) and writing. Answers the length, or
    // -1 for a malformed "%" sequence.
    auto scan = [&](char16_t* out) -> std::int64_t {
        std::int64_t length = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            if (units[i] != u'%') {
                if (out)
                    out[length] = units[i];
                ++length;
                continue;
            }
            if (i + 1 == n)
                return -1;
            // Advancing i here consumes the character after the percent sign, so the second half
            // of %% is not taken for the start of another sequence.
            const char16_t next = units[++i];
            if (next == u'%') {
                if (out)
                    out[length] = u'%';
                ++length;
            } else if (next >= u'1' && next <= u'9') {
                // One digit is read and no more: "%12" is the first argument followed by the
                // character 2.
                const std::int32_t index = next - u'1';
                // A placeholder beyond the given arguments adds nothing and is not an error. With
                // two arguments, "a%3b" becomes "ab".
                if (index < count) {
                    const String& argument = arguments[index];
                    if (out)
                        std::memcpy(out + length, argument.GetBuffer(),
                                    static_cast<std::size_t>(argument.GetLength()) * sizeof(char16_t));
                    length += argument.GetLength();
                }
            } else {
                return -1;
            }
        }
        return length;
    };
    // Text without a percent sign is returned as it is and shares its block, so neither scan is
    // run.
    if (format.IndexOfChar(u'%') < 0)
        return format;
    const std::int64_t length = scan(nullptr);
    // Catches the -1 of a malformed sequence together with empty and overlong results; all three
    // give an empty String.
    if (length <= 0 || length > INT32_MAX)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(static_cast<std::int32_t>(length), &out);
    // Needs no check, because the same scan over the same input has just succeeded without
    // writing.
    scan(out);
    return result;
}

namespace {

// Greedy matching that only ever returns to the most recent any-run wildcard: an earlier one never
// needs another length, because the later one absorbs whatever the earlier one would. Time is bounded
// by text length times pattern length, with no recursion and no memory of its own.
bool MatchUnits(const char16_t* t, std::int32_t n, const char16_t* p, std::int32_t m, char16_t oneUnitWildcard,
                char16_t anyRunWildcard, const char16_t* excluded, std::int32_t excludedCount, bool ignoreCase) {
    // Compares single UTF-16 units, so a surrogate pair in the text takes two one-unit wildcards.
    // The excluded units limit that wildcard alone; literals and the any-run wildcard can still
    // match them.
    auto matchesUnit = [&](char16_t patternUnit, char16_t textUnit) {
        if (patternUnit == oneUnitWildcard) {
            for (std::int32_t k = 0; k < excludedCount; ++k) {
                if (excluded[k] == textUnit)
                    return false;
            }
            return true;
        }
        if (ignoreCase)
            return String::ToLowerAscii(std::uint32_t(patternUnit)) == String::ToLowerAscii(std::uint32_t(textUnit));
        return patternUnit == textUnit;
    };
    std::int32_t ti = 0;
    std::int32_t pi = 0;
    // The place to return to after a mismatch: the pattern position just behind the latest any-run
    // wildcard and the text position where its match was last tried. -1 means that no such
    // wildcard has been met.
    std::int32_t resumePattern = -1;
    std::int32_t resumeText = 0;
    while (ti < n) {
        if (pi < m && p[pi] == anyRunWildcard) {
            // Adjacent any-run wildcards mean the same as one. If they end the pattern, they take
            // the rest of the text and the match is complete.
            while (pi < m && p[pi] == anyRunWildcard)
                ++pi;
            if (pi == m)
                return true;
            resumePattern = pi;
            resumeText = ti;
        } else if (pi < m && matchesUnit(p[pi], t[ti])) {
            ++pi;
            ++ti;
        } else if (resumePattern >= 0) {
            // Lets the wildcard take one more unit and tries the rest again. For "aab" against
            // "*ab", the first try from text position 0 fails at the second a; resuming at
            // position 1 matches "ab". This branch also covers a pattern that is used up while
            // text remains.
            pi = resumePattern;
            ti = ++resumeText;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may consist only of any-run wildcards,
    // which can match nothing. Empty text comes straight here.
    while (pi < m && p[pi] == anyRunWildcard)
        ++pi;
    return pi == m;
}

} // namespace

bool String::MatchesPattern(const String& pattern) const {
    static constexpr char16_t kDot = u'.';
    // The dot is excluded for ? but not for *, so "a.c" matches "a*c" and does not match "a?c".
    // Case is significant.
    return MatchUnits(GetBuffer(), GetLength(), pattern.GetBuffer(), pattern.GetLength(), u'?', u'*', &kDot, 1, false);
}

// Leaves both wildcards, the excluded units and case handling to the caller. There is no escape,
// so a unit chosen as a wildcard cannot be matched as a literal in the pattern. If both wildcards
// are the same unit, it acts as the any-run one, which is tested first.
bool String::MatchWildcards(const String& text, const String& pattern, char16_t oneUnitWildcard,
                            char16_t anyRunWildcard, const String& excludedSet, bool ignoreCase) {
    return MatchUnits(text.GetBuffer(), text.GetLength(), pattern.GetBuffer(), pattern.GetLength(), oneUnitWildcard,
                      anyRunWildcard, excludedSet.GetBuffer(), excludedSet.GetLength(), ignoreCase);
}

} // namespace Qel
