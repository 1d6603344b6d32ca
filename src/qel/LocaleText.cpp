/*
 * Turns numbers into locale text, compares strings by collation and changes case, handing ICU the
 * raw UTF-16 units of a String. Where ICU fails, the functions fall back rather than report it: to
 * plain number text, ordinal order or, for upper and lower casing, the input itself. Those two
 * share MapCase, which maps the whole text into a scratch buffer, while title casing edits a copy
 * character by character. Newly built cased text passes through RepairUtf16 before it is returned.
 */
#include "qel/LocaleText.h"

#include "qel/StringBlock.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <vector>

namespace Qel::Internal {

namespace {

// Views the units without copying them, so the pointer must not outlive s.
const UChar* IcuUnits(const String& s) {
    return reinterpret_cast<const UChar*>(s.GetBuffer());
}

// The ICU case mapping of the whole text, repaired into a String.
template <typename Map> String MapCase(const String& text, const char* localeName, Map map) {
    if (text.IsEmpty())
        return text;
    // The 16 spare units absorb small growth: the 6 units of "straße" become the 7 of "STRASSE",
    // which fit the 22 available on the first attempt.
    std::vector<UChar> out(static_cast<std::size_t>(text.GetLength()) + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            map(out.data(), static_cast<int32_t>(out.size()), IcuUnits(text), text.GetLength(), localeName, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow n is the full length needed, so the second attempt fits exactly; the
            // missing terminator is then only a warning, which U_FAILURE does not count.
            out.resize(static_cast<std::size_t>(n));
            continue;
        }
        if (U_FAILURE(status))
            return text;
        char16_t* units;
        if (n <= 0)
            return String();
        String result = StringAccess::Allocate(n, &units);
        std::copy(out.begin(), out.begin() + n, units);
        RepairUtf16(units, n);
        return result;
    }
    return text;
}

} // namespace

String FormatIntegerLocalized(std::int32_t value, const char* localeName) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, localeName, nullptr, &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            unum_close(format);
        return String::FromInteger(value, 1);
    }
    UChar buffer[64];
    const int32_t n = unum_format(format, value, buffer, 64, nullptr, &status);
    unum_close(format);
    // An n above 64 would be the length ICU wanted, not what it wrote, so it must not reach the
    // conversion below.
    if (U_FAILURE(status) || n <= 0 || n > 64)
        return String::FromInteger(value, 1);
    return String::FromUtf16LittleEndian(reinterpret_cast<const std::uint16_t*>(buffer), n);
}

int CompareLocalized(const String& a, const String& b, const char* localeName, bool ignoreCase) {
    if (StringAccess::Block(a) == StringAccess::Block(b))
        return 0;
    if (a.IsEmpty())
        return -1;
    if (b.IsEmpty())
        return 1;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeName, &status);
    if (U_FAILURE(status) || !collator) {
        if (collator)
            ucol_close(collator);
        const int ordinal = a.CompareOrdinal(b);
        return ordinal;
    }
    // Secondary strength still tells base letters and accents apart but drops the tertiary level,
    // where case differs.
    if (ignoreCase)
        ucol_setStrength(collator, UCOL_SECONDARY);
    const UCollationResult result = ucol_strcoll(collator, IcuUnits(a), a.GetLength(), IcuUnits(b), b.GetLength());
    ucol_close(collator);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

String ToUpperLocalized(const String& text, const char* localeName) {
    return MapCase(text, localeName, u_strToUpper);
}

String ToLowerLocalized(const String& text, const char* localeName) {
    return MapCase(text, localeName, u_strToLower);
}

String ToTitleCaseLocalized(const String& text, const char* localeName) {
    const std::int32_t n = text.GetLength();
    if (n == 0)
        return text;
    char16_t* units;
    String result = StringAccess::Allocate(n, &units);
    std::copy(text.GetBuffer(), text.GetBuffer() + n, units);
    bool wordStart = true;
    for (std::int32_t i = 0; i < n;) {
        const std::int32_t width = String::IsHighSurrogate(units[i]) && i + 1 < n ? 2 : 1;
        if (width == 1 && String::IsWhiteSpace(units[i])) {
            wordStart = true;
            ++i;
            continue;
        }
        UChar mapped[8];
        UErrorCode status = U_ZERO_ERROR;
        const auto* source = reinterpret_cast<const UChar*>(units + i);
        // Mapping one character alone hides its neighbours from ICU, so a capital sigma at the end
        // of a word becomes the ordinary small sigma, not the final form.
        const int32_t length = wordStart ? u_strToUpper(mapped, 8, source, width, localeName, &status)
                                         : u_strToLower(mapped, 8, source, width, localeName, &status);
        if (U_SUCCESS(status) && length == width) {
            std::copy(mapped, mapped + width, units + i);
        } else {
            // At a word start "ß" maps to the 2 units "SS" against a width of 1; its simple
            // mapping is "ß" itself, so it stays.
            const UChar32 c = width == 2 ? UChar32(String::CombineSurrogates(units[i], units[i + 1])) : units[i];
            const UChar32 simple = wordStart ? u_toupper(c) : u_tolower(c);
            if (U16_LENGTH(simple) == width) {
                if (width == 2) {
                    units[i] = U16_LEAD(simple);
                    units[i + 1] = U16_TRAIL(simple);
                } else {
                    units[i] = static_cast<char16_t>(simple);
                }
            }
        }
        wordStart = false;
        i += width;
    }
    RepairUtf16(units, n);
    return result;
}

} // namespace Qel::Internal
