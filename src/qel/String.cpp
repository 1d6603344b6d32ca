// The String value itself: blocks and their life cycle, the platform string cache, the code point
// rules and the character classes.

#include "qel/String.h"

#include "qel/StringBlock.h"
#include "qel/Utf.h"
#include "text/Hex.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Qel {

namespace {

// Lets a null string hand out a readable, terminated buffer without allocating a block.
constexpr char16_t kEmptyUnits[2] = {0, 0};

void ReleaseBlock(Internal::StringBlock* block) noexcept {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (block && block->referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1) {
        delete block->cachedPlatformString.load(std::memory_order_acquire);
        // The block was built by placement new in raw memory, so it is destroyed by hand and the
        // memory is returned separately.
        block->~StringBlock();
        ::operator delete(block);
    }
}

} // namespace

namespace Internal {

// One allocation holds the header, the units and a terminator. For a count of 3 there is room for
// 4 units and the stored size is 6 bytes, terminator excluded. The units are not initialised: the
// caller must fill all of them before the string is shared. The count must not be negative.
String StringAccess::Allocate(std::int32_t count, char16_t** units) {
    void* memory = ::operator new(sizeof(StringBlock) + (static_cast<std::size_t>(count) + 1) * sizeof(char16_t));
    auto* block = new (memory) StringBlock{{nullptr}, {1}, static_cast<std::uint32_t>(count) * 2u};
    block->Units()[count] = 0;
    *units = block->Units();
    return String(block);
}

String StringAccess::Copy(const char16_t* units, std::int32_t count) {
    // Empty text is the null string and gets no block; the source pointer is not read in that
    // case.
    if (count <= 0)
        return String();
    char16_t* out;
    String result = Allocate(count, &out);
    std::memcpy(out, units, static_cast<std::size_t>(count) * sizeof(char16_t));
    return result;
}

// Works in place and keeps the length: each bad unit becomes one U+FFFD.
void RepairUtf16(char16_t* units, std::int32_t count) noexcept {
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        // The quick path for ordinary units. It leaves out surrogates, U+FDD0 to U+FDEF, U+FFFE
        // and U+FFFF; a zero is replaced so that it cannot pass for the terminator.
        if (u < 0xD800 || (u > 0xDFFF && u < 0xFDD0) || (u > 0xFDEF && u <= 0xFFFD)) {
            if (u == 0)
                units[i] = 0xFFFD;
            continue;
        }
        // A well-formed pair may still encode a noncharacter: D83F DFFE is U+1FFFE. Its high half
        // is then replaced here and its low half, now alone, in the next round.
        if (String::IsHighSurrogate(u) && i + 1 < count && String::IsLowSurrogate(units[i + 1]) &&
            !String::IsNoncharacter(String::CombineSurrogates(u, units[i + 1]))) {
            ++i;
            continue;
        }
        units[i] = 0xFFFD;
    }
}

} // namespace Internal

// ---- Life cycle ----

String::String(const String& other) noexcept : block_(other.block_) {
    if (block_)
        block_->referenceCount.fetch_add(1, std::memory_order_seq_cst);
}

String& String::operator=(const String& other) noexcept {
    // Covers self-assignment and two strings that already share a block; neither needs the count
    // touched.
    if (block_ == other.block_)
        return *this;
    Internal::StringBlock* old = block_;
    block_ = other.block_;
    if (block_)
        block_->referenceCount.fetch_add(1, std::memory_order_seq_cst);
    ReleaseBlock(old);
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        ReleaseBlock(block_);
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

String::~String() {
    ReleaseBlock(block_);
}

std::int32_t String::GetLength() const noexcept {
    return block_ ? block_->Length() : 0;
}

const char16_t* String::GetBuffer() const noexcept {
    return block_ ? block_->Units() : kEmptyUnits;
}

// The index must lie within the string. Reading one unit past a high surrogate is fine even at the
// end, where the terminator stands. For D83D DE00, index 0 gives 0x1F600 and index 1 gives 0,
// which is not a valid code point.
std::uint32_t String::GetCodePointAt(std::int32_t index) const noexcept {
    const char16_t* units = GetBuffer();
    const char16_t u = units[index];
    if (IsHighSurrogate(u))
        return CombineSurrogates(u, units[index + 1]);
    if (IsLowSurrogate(u))
        return 0;
    return u;
}

// The UTF-8 form is made on first use and kept in the block, so the returned reference is good
// only while some String still shares that block.
const std::string& String::ToCFString() const {
    // Never deleted, so it can still be used while other statics are being destroyed at exit.
    static const std::string* const empty = new std::string();
    if (!block_)
        return *empty;
    std::string* cached = block_->cachedPlatformString.load(std::memory_order_acquire);
    if (cached)
        return *cached;
    const std::int32_t n = block_->Length();
    auto* made = new std::string(static_cast<std::size_t>(Internal::Utf8LengthOfUnits(block_->Units(), n)), '\0');
    Internal::EncodeUtf8(block_->Units(), n, reinterpret_cast<std::uint8_t*>(made->data()));
    std::string* expected = nullptr;
    // Threads may convert at the same time, but only one result is stored. The loser deletes its
    // own copy and returns the winner's, which the failed exchange has put into expected.
    if (block_->cachedPlatformString.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *expected;
}

// ---- Code point rules ----

bool String::IsValidCodePoint(std::uint32_t c) noexcept {
    // The last test drops the two final code points of each plane: 0x1FFFE and 0x1FFFF both give
    // 0xFFFE under the mask. Zero is invalid as well.
    return c >= 1 && c <= 0x10FFFD && !IsSurrogate(c) && !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
}

bool String::IsNoncharacter(std::uint32_t c) noexcept {
    return (c <= 0x10FFFF && (c & 0xFFFF) > 0xFFFD) || (c >= 0xFDD0 && c <= 0xFDEF);
}

std::int32_t String::GetUtf16EncodedLength(std::uint32_t c) noexcept {
    if (!IsValidCodePoint(c))
        return 0;
    return c >= 0x10000 ? 2 : 1;
}

std::int32_t String::GetUtf8EncodedLength(std::uint32_t c) noexcept {
    if (!IsValidCodePoint(c))
        return 0;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

bool String::IsValidUtf16(const char16_t* units, std::int32_t count) noexcept {
    // Comes before the pointer check, so a null pointer with a count of 0 is valid.
    if (count == 0)
        return true;
    if (!units)
        return false;
    // A negative count means the text runs to its terminating zero.
    if (count < 0)
        count = Internal::TerminatedLength(units);
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (IsHighSurrogate(u)) {
            if (i + 1 >= count || !IsLowSurrogate(units[i + 1]) || IsNoncharacter(CombineSurrogates(u, units[i + 1])))
                return false;
            ++i;
            continue;
        }
        // A low surrogate gets here only when unpaired, because a good pair has skipped both its
        // units above.
        if (u == 0 || u > 0xFFFD || (u >= 0xFDD0 && u <= 0xFDEF) || IsSurrogate(u))
            return false;
    }
    return true;
}

// ---- Character classes ----

bool String::IsWhiteSpace(std::uint32_t c) noexcept {
    if (c <= 32)
        return c == 32 || (c >= 9 && c <= 13);
    // Settles the rest of ASCII early, before the switch.
    if (c < 133)
        return false;
    switch (c) {
    case 133:
    case 160:
    case 5760:
    case 6158:
    case 8232:
    case 8233:
    case 8239:
    case 8287:
    case 12288:
        return true;
    default:
        // The range ends at 8202, so the zero-width space, 8203, is not white space here.
        return c >= 8192 && c <= 8202;
    }
}

int String::UnicodeDigitValue(std::uint32_t c) noexcept {
    // Each entry starts a run of ten consecutive digits. The list must stay ascending, because the
    // loop stops at the first start above the character. For 0x663 the run at 0x660 gives 3.
    static constexpr std::uint32_t kRunStarts[] = {
        0x30,   0x660,  0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,  0xB66,  0xBE6,  0xC66,
        0xCE6,  0xD66,  0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0, 0x1810, 0x1946, 0x19D0,
        0x1A80, 0x1A90, 0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0, 0xA900, 0xA9D0, 0xAA50,
        0xABF0, 0xFF10, 0x104A0, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6};
    static_assert(std::size(kRunStarts) == 41);
    for (std::uint32_t start : kRunStarts) {
        if (c < start)
            break;
        if (c < start + 10)
            return static_cast<int>(c - start);
    }
    // A lone digit one just after the run that starts at 0x19D0, so the table cannot express it.
    return c == 0x19DA ? 1 : -1;
}

int String::HexDigitValue(std::uint32_t c) noexcept {
    return text::hexDigitValue(static_cast<char32_t>(c));
}

char16_t String::HexDigitCharacter(int nibble) noexcept {
    return nibble >= 0 && nibble <= 15 ? static_cast<char16_t>(text::hexDigit(static_cast<unsigned>(nibble)))
                                       : char16_t(0);
}

int String::HexCharactersToByte(std::uint32_t high, std::uint32_t low) noexcept {
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    // The pair '4', '1' gives 4 * 16 + 1 = 65. Since a byte is 0 to 255, -1 is free to mark a bad
    // digit.
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// The percent sign counts as reserved here. A character such as the space is neither reserved nor
// unreserved, so one test is not the negation of the other.
bool String::IsUriReservedCharacter(std::uint32_t c) noexcept {
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
    case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

bool String::IsUriUnreservedCharacter(std::uint32_t c) noexcept {
    return c == '-' || c == '.' || c == '_' || c == '~' || (c >= '0' && c <= '9') || IsAsciiLetter(c);
}

// ---- Numbers ----

namespace {

String DigitsOf(std::uint32_t magnitude, std::uint32_t base, std::int32_t minimumDigits, std::int32_t maximumDigits,
                bool negative) {
    // Keeps the padding within the 32-unit buffer, which also fits the longest number, 32 binary
    // digits.
    minimumDigits = std::clamp(minimumDigits, 1, maximumDigits);
    char16_t digits[32];
    std::int32_t n = 0;
    // The loop runs at least once, so zero still gets a digit. Digits come out lowest first and
    // are copied in reverse below: -5 with a minimum of 3 collects 5, 0, 0 and becomes -005, the
    // sign not counting as a digit.
    do {
        digits[n++] = String::HexDigitCharacter(static_cast<int>(magnitude % base));
        magnitude /= base;
    } while (magnitude != 0);
    while (n < minimumDigits)
        digits[n++] = u'0';
    const std::int32_t total = n + (negative ? 1 : 0);
    char16_t* out;
    String result = Internal::StringAccess::Allocate(total, &out);
    std::int32_t k = 0;
    if (negative)
        out[k++] = u'-';
    while (n > 0)
        out[k++] = digits[--n];
    return result;
}

} // namespace

String String::FromInteger(std::int32_t value, std::int32_t minimumDigits) {
    // Negating as unsigned avoids overflow for INT32_MIN, whose magnitude 2147483648 does not fit
    // a signed 32-bit integer.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return DigitsOf(magnitude, 10, minimumDigits, 10, value < 0);
}

String String::FromHex(std::uint32_t value, std::int32_t minimumDigits) {
    return DigitsOf(value, 16, minimumDigits, 8, false);
}

String String::FromBinary(std::uint32_t value, std::int32_t minimumDigits) {
    return DigitsOf(value, 2, minimumDigits, 32, false);
}

String String::FromCodePoint(std::uint32_t codePoint) {
    char16_t units[2];
    return Internal::StringAccess::Copy(units, Internal::EncodeCodePoint(codePoint, units));
}

// Reads the longest number that fits at the start position and reports how many units it took. A
// negative start counts as 0 and a negative maximum as no limit. Either output may be null; on
// failure both are set to 0.
bool String::ParseIntegerAt(std::int32_t start, std::int32_t maximumCount, std::int32_t* value,
                            std::int32_t* consumed) const {
    auto fail = [&] {
        if (value)
            *value = 0;
        if (consumed)
            *consumed = 0;
        return false;
    };
    const std::int32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length || maximumCount == 0)
        return fail();
    const std::int32_t remaining = length - start;
    const std::int32_t limit = maximumCount < 0 || maximumCount > remaining ? remaining : maximumCount;
    const char16_t* units = GetBuffer() + start;
    std::int32_t i = 0;
    const bool negative = units[0] == u'-';
    if (negative) {
        // Refuses a lone minus sign and any minus followed by zero, such as -0 or -05.
        if (limit < 2 || units[1] == u'0')
            return fail();
        i = 1;
    }
    std::int64_t accumulated = 0;
    std::int32_t digits = 0;
    while (i < limit) {
        const int d = DecimalDigitValue(units[i]);
        if (d < 0)
            break;
        // Negative numbers are built downwards, so INT32_MIN is reached without passing through
        // its unrepresentable positive.
        const std::int64_t next = negative ? accumulated * 10 - d : accumulated * 10 + d;
        // A digit that would overflow ends the number and stays unread: 2147483648 gives 214748364
        // with 9 units consumed.
        if (next > INT32_MAX || next < INT32_MIN)
            break;
        accumulated = next;
        ++i;
        ++digits;
        // A leading zero is a whole number by itself: 007 gives 0 with one unit consumed.
        if (!negative && digits == 1 && d == 0)
            break;
    }
    if (digits == 0)
        return fail();
    if (value)
        *value = static_cast<std::int32_t>(accumulated);
    if (consumed)
        *consumed = i;
    return true;
}

bool String::ParseInteger(std::int32_t* value) const {
    std::int32_t parsed = 0;
    std::int32_t consumed = 0;
    // Requiring every unit to be consumed turns the partial results above into failures, so 12x,
    // 007 and 2147483648 are all refused.
    const bool ok = ParseIntegerAt(0, -1, &parsed, &consumed) && consumed == GetLength();
    if (value)
        *value = ok ? parsed : 0;
    return ok;
}

} // namespace Qel
