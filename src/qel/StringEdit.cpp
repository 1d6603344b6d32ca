// Substrings and editing of Strings: trimming, insertion, replacement, ASCII case mapping,
// pseudo-localisation and the URL and XML escapes. Results equal to the input share its block;
// new results are measured first and allocated once.

#include "qel/String.h"

#include "qel/StringBlock.h"
#include "text/XmlEscape.h"

#include <cstring>
#include <string_view>

namespace Qel {

using Internal::StringAccess;

namespace {

// A new String of the pieces given to the writer, measured by a first run of the same writer.
template <typename Writer> String Build(Writer write) {
    // The total is 64-bit because a writer may put several pieces whose 32-bit counts together
    // exceed INT32_MAX; a narrower sum could wrap before the range check below sees it.
    struct Counter {
        std::int64_t n = 0;
        void Put(char16_t) { ++n; }
        void Put(const char16_t*, std::int32_t count) { n += count; }
    } counter;
    // The writer runs twice, first into the counter and then into the filler, so it must put
    // exactly the same units both times. A writer that changed state it captured could run past
    // the block allocated from the first count.
    write(counter);
    // An empty result and one too long for a 32-bit length both come back as an empty String, so
    // callers cannot tell the two apart.
    if (counter.n <= 0 || counter.n > INT32_MAX)
        return String();
    // Has the same Put overloads as Counter, which lets one generic lambda serve both passes. It
    // does no bounds checking and relies wholly on the measured size.
    struct Filler {
        char16_t* out;
        void Put(char16_t u) { *out++ = u; }
        void Put(const char16_t* units, std::int32_t count) {
            std::memcpy(out, units, static_cast<std::size_t>(count) * sizeof(char16_t));
            out += count;
        }
    } filler{nullptr};
    // Allocate points filler.out at the new block's units, so this has to come before the second
    // run of the writer.
    String result = StringAccess::Allocate(static_cast<std::int32_t>(counter.n), &filler.out);
    write(filler);
    return result;
}

// Moves an insertion point that falls on a low surrogate one unit later.
std::int32_t InsertionIndex(const String& s, std::int32_t index) {
    const std::int32_t length = s.GetLength();
    if (index <= 0)
        return 0;
    if (index >= length)
        return length;
    // Keeps a surrogate pair whole. With a pair at units 1 and 2, index 2 becomes 3 and the
    // insertion lands after the pair. The two checks above leave index within 1 to length - 1, so
    // the read is in range and index + 1 is at most length.
    return String::IsLowSurrogate(s.GetCharAt(index)) ? index + 1 : index;
}

} // namespace

// Out-of-range arguments are clamped rather than rejected, and a negative count means up to the
// end. With length 5, start 3 and count 10 the count becomes 2. Surrogate pairs cut by either edge
// are dropped, so the result can be shorter than asked for.
String String::Substring(std::int32_t start, std::int32_t count) const {
    const std::int32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (start > length)
        start = length;
    if (count < 0 || count > length - start)
        count = length - start;
    // A start on a low surrogate would keep half a pair. Stepping over it also lowers count, so
    // the end of the range stays where the caller put it.
    if (count > 0 && IsLowSurrogate(GetCharAt(start))) {
        ++start;
        --count;
    }
    // A high surrogate in last place has its partner outside the range, so it is left out too.
    // This is tested after the start was adjusted because count may have changed.
    if (count > 0 && IsHighSurrogate(GetCharAt(start + count - 1)))
        --count;
    if (count <= 0)
        return String();
    // count can equal length only when start is still 0, so this is the whole text and the block
    // can be shared.
    if (count == length)
        return *this;
    return StringAccess::Copy(GetBuffer() + start, count);
}

// Going through Substring means that a cut through a surrogate pair removes the whole pair, one
// unit more than count.
String String::RemoveFromEnd(std::int32_t count) const {
    const std::int32_t length = GetLength();
    if (count > length)
        return String();
    return Substring(0, length - count);
}

// The first search runs forwards from the start, the second backwards from the end. Once the first
// has found something the second must as well, so last needs no check. With first 2 and last 4 the
// count is 3.
String String::Trim() const {
    const std::int32_t first = IndexOfNonWhiteSpace(0);
    if (first < 0)
        return String();
    const std::int32_t last = IndexOfNonWhiteSpace(-1, true);
    return Substring(first, last - first + 1);
}

String String::TrimStart() const {
    const std::int32_t first = IndexOfNonWhiteSpace(0);
    return first < 0 ? String() : Substring(first);
}

String String::TrimEnd() const {
    const std::int32_t last = IndexOfNonWhiteSpace(-1, true);
    return last < 0 ? String() : Substring(0, last + 1);
}

// Inserting nothing, or inserting into nothing, returns one of the operands as it is. Otherwise
// the index is clamped to the text and moved off the middle of a surrogate pair before the three
// pieces are put together.
String String::Insert(const String& text, std::int32_t index) const {
    if (text.IsEmpty())
        return *this;
    if (IsEmpty())
        return text;
    const std::int32_t at = InsertionIndex(*this, index);
    return Build([&](auto& out) {
        out.Put(GetBuffer(), at);
        out.Put(text.GetBuffer(), text.GetLength());
        out.Put(GetBuffer() + at, GetLength() - at);
    });
}

// An invalid code point leaves the text unchanged instead of inserting a replacement character.
String String::InsertChar(std::uint32_t codePoint, std::int32_t index) const {
    if (!IsValidCodePoint(codePoint))
        return *this;
    return Insert(FromCodePoint(codePoint), index);
}

// Matches are taken from left to right and do not overlap, and inserted text is not searched
// again: replacing "aa" with "a" in "aaaa" gives "aa". An empty with deletes the matches.
String String::Replace(const String& find, const String& with) const {
    const std::int32_t m = find.GetLength();
    if (m == 0 || find.Equals(with))
        return *this;
    // Finding the first match before Build lets text without a match share its block, and both
    // passes of the writer start from this result.
    std::int32_t first = IndexOf(find, 0);
    if (first < 0)
        return *this;
    return Build([&](auto& out) {
        // from is local to the writer, so the second pass starts again at the beginning of the
        // text.
        std::int32_t from = 0;
        for (std::int32_t at = first; at >= 0; at = IndexOf(find, from)) {
            out.Put(GetBuffer() + from, at - from);
            out.Put(with.GetBuffer(), with.GetLength());
            from = at + m;
        }
        out.Put(GetBuffer() + from, GetLength() - from);
    });
}

// A with of 0 stands for deletion, which is why it is exempt from the validity check and becomes
// an empty String below.
String String::ReplaceChar(std::uint32_t find, std::uint32_t with) const {
    if (!IsValidCodePoint(find) || (with != 0 && !IsValidCodePoint(with)) || find == with)
        return *this;
    return Replace(FromCodePoint(find), with == 0 ? String() : FromCodePoint(with));
}

namespace {

// Maps unit by unit, so the length stays the same and no counting pass is needed. The map must
// give the same answer for the same unit, because the unit at first is mapped once in the search
// and again in the copy.
template <typename Map> String MapUnits(const String& s, Map map) {
    const std::int32_t n = s.GetLength();
    const char16_t* units = s.GetBuffer();
    std::int32_t first = 0;
    while (first < n && map(units[first]) == units[first])
        ++first;
    if (first == n)
        return s;
    char16_t* out;
    String result = StringAccess::Allocate(n, &out);
    // The units before first were found to map to themselves, so they are copied in bulk.
    std::memcpy(out, units, static_cast<std::size_t>(first) * sizeof(char16_t));
    for (std::int32_t i = first; i < n; ++i)
        out[i] = map(units[i]);
    return result;
}

} // namespace

String String::ToUpperAscii() const {
    // The cast to a 32-bit value selects the overload that takes a character; without an argument
    // the name would mean this member.
    return MapUnits(*this, [](char16_t u) { return static_cast<char16_t>(ToUpperAscii(std::uint32_t(u))); });
}

String String::ToLowerAscii() const {
    return MapUnits(*this, [](char16_t u) { return static_cast<char16_t>(ToLowerAscii(std::uint32_t(u))); });
}

// Puts the text in brackets, swaps some letters for accented ones and pads the end with # signs.
// "Open" becomes "[Òpêñ##]". Empty text stays empty, without brackets.
String String::PseudoLocalize() const {
    const std::int32_t n = GetLength();
    if (n == 0)
        return String();
    const char16_t* units = GetBuffer();
    std::int32_t letters = 0;
    for (std::int32_t i = 0; i < n; ++i)
        letters += IsAsciiLetter(units[i]) ? 1 : 0;
    // Padding grows with the number of ASCII letters: none for "123", 2 for one to eight letters,
    // and a third of the count beyond that, so 9 letters give 3 and 12 give 4.
    const std::int32_t fill = letters == 0 ? 0 : (letters > 8 ? letters / 3 : 2);
    // Each table is indexed by the unit's position modulo its number of characters, 7, 4 or 6, so
    // the same text gives the same result every time. A table that changes length needs its
    // modulus below changed as well.
    static constexpr char16_t kUpperA[] = u"\u00C0\u00C1\u00C2\u00C2\u00C3\u00C4\u00C5";
    static constexpr char16_t kLowerA[] = u"\u00E0\u00E1\u00E2\u00E2\u00E3\u00E4\u00E5";
    static constexpr char16_t kUpperE[] = u"\u00C8\u00C9\u00CA\u00CB";
    static constexpr char16_t kUpperI[] = u"\u00CC\u00CD\u00CE\u00CF";
    static constexpr char16_t kUpperU[] = u"\u00D9\u00DA\u00DB\u00DC";
    static constexpr char16_t kLowerE[] = u"\u00E8\u00E9\u00EA\u00EB";
    static constexpr char16_t kLowerI[] = u"\u00EC\u00ED\u00EE\u00EF";
    static constexpr char16_t kLowerU[] = u"\u00F9\u00FA\u00FB\u00FC";
    static constexpr char16_t kUpperO[] = u"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8";
    static constexpr char16_t kLowerO[] = u"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8";
    // Summed in 64 bits so that the 32-bit addition in the allocation below cannot overflow.
    if (std::int64_t(n) + fill + 2 > INT32_MAX)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(n + fill + 2, &out);
    *out++ = u'[';
    for (std::int32_t i = 0; i < n; ++i) {
        const char16_t u = units[i];
        switch (u) {
        case u'A':
            *out++ = kUpperA[i % 7];
            break;
        case u'a':
            *out++ = kLowerA[i % 7];
            break;
        case u'E':
            *out++ = kUpperE[i % 4];
            break;
        case u'I':
            *out++ = kUpperI[i % 4];
            break;
        case u'U':
            *out++ = kUpperU[i % 4];
            break;
        case u'e':
            *out++ = kLowerE[i % 4];
            break;
        case u'i':
            *out++ = kLowerI[i % 4];
            break;
        case u'u':
            *out++ = kLowerU[i % 4];
            break;
        case u'O':
            *out++ = kUpperO[i % 6];
            break;
        case u'o':
            *out++ = kLowerO[i % 6];
            break;
        case u'C':
            *out++ = u'\u00C7';
            break;
        case u'N':
            *out++ = u'\u00D1';
            break;
        case u'c':
            *out++ = u'\u00E7';
            break;
        case u'n':
            *out++ = u'\u00F1';
            break;
        // Everything else is copied as it stands, surrogates included, so one unit in gives one
        // unit out and the allocated size holds.
        default:
            *out++ = u;
            break;
        }
    }
    for (std::int32_t k = 0; k < fill; ++k)
        *out++ = u'#';
    *out = u']';
    return result;
}

// Writes the UTF-8 bytes of a character that is not unreserved as % and two hex digits per byte.
// U+20AC gives the bytes E2 82 AC and so nine units of output.
String String::UrlEncode() const {
    const std::int32_t n = GetLength();
    const char16_t* units = GetBuffer();
    std::int32_t first = 0;
    while (first < n && IsUriUnreservedCharacter(units[first]))
        ++first;
    if (first == n)
        return *this;
    return Build([&](auto& out) {
        out.Put(units, first);
        for (std::int32_t i = first; i < n; ++i) {
            std::uint32_t c = units[i];
            if (IsUriUnreservedCharacter(c)) {
                out.Put(static_cast<char16_t>(c));
                continue;
            }
            // A pair must be joined first, since UTF-8 encodes the code point and not its halves.
            // The extra step of i skips the low half, and the bound keeps the read of the next
            // unit inside the text.
            if (IsHighSurrogate(c) && i + 1 < n) {
                c = CombineSurrogates(c, units[i + 1]);
                ++i;
            }
            std::uint8_t bytes[4];
            std::int32_t k = 0;
            // The ranges pick one to four bytes. The lead byte carries the top bits and the length
            // mark, and each following byte carries six bits under 0x80. For U+1F600 this gives F0
            // 9F 98 80.
            if (c < 0x80) {
                bytes[k++] = static_cast<std::uint8_t>(c);
            } else if (c < 0x800) {
                bytes[k++] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
                bytes[k++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                bytes[k++] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
                bytes[k++] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
                bytes[k++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            } else {
                bytes[k++] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
                bytes[k++] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
                bytes[k++] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
                bytes[k++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            }
            for (std::int32_t b = 0; b < k; ++b) {
                out.Put(u'%');
                out.Put(HexDigitCharacter(bytes[b] >> 4));
                out.Put(HexDigitCharacter(bytes[b] & 15));
            }
        }
    });
}

// The five entities; line feeds, carriage returns and no-break spaces as numeric references.
String String::XmlEscape() const {
    const std::u16string escaped =
        text::escapeXml(std::u16string_view(GetBuffer(), static_cast<size_t>(GetLength())),
                        text::XmlEscapes::FiveEntities | text::XmlEscapes::LineFeed | text::XmlEscapes::CarriageReturn |
                            text::XmlEscapes::NoBreakSpace);
    if (escaped.size() == static_cast<size_t>(GetLength()))
        return *this; // every reference is longer than its character: nothing was escaped
    // The cast to a 32-bit count below is valid only up to this limit; longer output gives an
    // empty String.
    if (escaped.size() > INT32_MAX)
        return String();
    return Build([&](auto& out) { out.Put(escaped.data(), static_cast<std::int32_t>(escaped.size())); });
}

} // namespace Qel
