/*
 * Converts the leaf values of a message tree between their member structs and their XML text. Each
 * type has functions to allocate, free, write and read a member, gathered in a table indexed by
 * type id. Writers return the bytes produced, and in length-only mode go through the same calls
 * with the flag set. Readers return false for text the type cannot take, except that enumerations
 * accept unknown text as value 0. String and Blob members own a second heap block, released
 * together with the member. The enumerations share one implementation, stamped out from a single
 * list, and compile-time checks tie the table's order to the ids.
 */
#include "hnap/core/ZekValueTypes.h"

#include "hnap/core/ZekCodecs.h"
#include "hnap/core/ZekTime.h"
#include "text/MacAddressText.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Zeroed memory matters: a new String or Blob starts with a null pointer, which its free and read
// functions may pass to free. Gives null when memory runs out.
template <typename M> Zek_Member* allocMember() {
    return static_cast<M*>(std::calloc(1, sizeof(M)));
}

int32_t& int32Of(Zek_Member* member) {
    return static_cast<Zek_Int32Member*>(member)->value;
}
int32_t int32Of(const Zek_Member* member) {
    return static_cast<const Zek_Int32Member*>(member)->value;
}

// The white space that a scanf conversion skips in the C locale.
bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One integer conversion as scanf's %d or %u reads it: white space, an optional sign and at least
// one digit. The magnitude saturates at limit + 1 so that a caller's range check refuses it.
bool scanInteger(const char*& p, bool& negative, uint64_t& magnitude, uint64_t limit) {
    while (isScanSpace(*p))
        ++p;
    negative = false;
    // Tests the sign and steps past it in one go. White space is not skipped after the sign, so "-
    // 5" fails at the digit check.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Past the limit the remaining digits are still consumed, so that p ends behind the number
        // and the caller can check what follows.
        if (magnitude > limit)
            continue;
        // The first branch avoids wrapping around in 64 bits. With limit 4294967295, the text
        // 99999999999 ends as 4294967296, which a caller sees as out of range.
        magnitude = magnitude > (UINT64_MAX - 9) / 10 ? limit + 1 : magnitude * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (magnitude > limit)
        magnitude = limit + 1;
    return true;
}

// "%d%c" (or "%lld%c") with exactly one field: the whole text is the number. Numbers outside the
// type's range are refused rather than wrapped.
template <typename T> bool scanWholeSigned(const char* text, T& out) {
    const char* p = text;
    bool negative = false;
    uint64_t magnitude = 0;
    // The magnitude of the type's lowest value, one more than its highest: 2147483648 for 32 bits.
    const uint64_t maxMagnitude = static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1;
    if (!scanInteger(p, negative, magnitude, maxMagnitude) || *p != '\0')
        return false;
    // For 32 bits this refuses 2147483648, while -2147483648 passes the next check. On each
    // refusal out keeps its old value.
    if (!negative && magnitude > maxMagnitude - 1)
        return false;
    if (negative && magnitude > maxMagnitude)
        return false;
    // Negating magnitude - 1 and then subtracting 1 reaches the lowest value without overflow:
    // 2147483648 gives -2147483647 - 1. For -0 the unsigned subtraction wraps, the cast makes it
    // -1, and the result is 0 again.
    out = negative ? static_cast<T>(-static_cast<int64_t>(magnitude - 1) - 1) : static_cast<T>(magnitude);
    return true;
}

// A fixed text (null writes nothing); counted the same in length-only mode.
size_t writeText(void* stream, Zek_WriteFn writer, bool lengthOnly, const char* text) {
    return Zek_WriteString(stream, writer, lengthOnly, text);
}

const Zek_EnumNames* enumNames(int32_t type) {
    if (static_cast<uint32_t>(type) >= Zek_TypeCount || Zek_EnumNameTable[type].count == 0)
        return nullptr;
    return &Zek_EnumNameTable[type];
}

// A value without a name gives null text, so the element comes out empty.
size_t serializeEnum(int32_t type, void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    return writeText(stream, writer, lengthOnly, Zek_EnumName(type, int32Of(member)));
}

// Looks for an exact, case-sensitive match. Unknown text is no error: it stores 0, the value
// without a name, so an unfamiliar word does not make the read fail.
bool deserializeEnum(int32_t type, Zek_Member* member, const char* text) {
    int32_t value = 0;
    // Starts at 1 because names[0] is null and must not reach strcmp.
    if (const Zek_EnumNames* list = enumNames(type))
        for (uint32_t index = 1; index < list->count; ++index)
            if (std::strcmp(list->names[index], text) == 0) {
                value = static_cast<int32_t>(index);
                break;
            }
    int32Of(member) = value;
    return true;
}

// The seconds of a parsed dateTime, or 0 when they cannot be converted or leave the 32-bit range.
int32_t secondsOrZero(int64_t seconds) {
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return 0;
    return static_cast<int32_t>(seconds);
}

} // namespace

const char* Zek_EnumName(int32_t type, int32_t value) {
    const Zek_EnumNames* list = enumNames(type);
    // The unsigned comparison also refuses negative values. Value 0 passes it when the list exists
    // and yields the null at index 0.
    if (!list || static_cast<uint32_t>(value) >= list->count)
        return nullptr;
    return list->names[value];
}

const char* Zek_ResultName(int32_t value) {
    return Zek_EnumName(Zek_Type_Result, value);
}

// Unlike Zek_ResultName this replaces a missing name with a fixed text, so a log format can print
// the result directly.
const char* Zek_ResultLogName(int32_t value) {
    const char* name = Zek_ResultName(value);
    return name ? name : Zek_UnnamedResultText;
}

void Zek_Blank_Free(Zek_Member* member) {
    std::free(member);
}

// IPAddress

Zek_Member* Zek_IPAddress_Alloc() {
    return allocMember<Zek_IPAddressMember>();
}

void Zek_IPAddress_Free(Zek_Member* member) {
    std::free(member);
}

size_t Zek_IPAddress_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    const _Zek_IPAddress& ip = static_cast<const Zek_IPAddressMember*>(member)->value;
    return Zek_WriteFormat(stream, writer, lengthOnly, "%u.%u.%u.%u", ip.a, ip.b, ip.c, ip.d);
}

// Empty text is accepted and means 0.0.0.0. The octets are collected locally and stored only after
// the whole text has passed, so a refused text leaves the member unchanged.
bool Zek_IPAddress_Deserialize(Zek_Member* member, const char* text) {
    _Zek_IPAddress& ip = static_cast<Zek_IPAddressMember*>(member)->value;
    if (*text == '\0') {
        ip = {0, 0, 0, 0};
        return true;
    }
    // "%u.%u.%u.%u%c" with exactly four fields, each at most 255.
    uint8_t octets[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        // scanInteger stops at the first character that is no digit, which must be the dot between
        // two fields. For "10.0.0" the fourth round meets the NUL here and fails.
        if (i > 0 && *p++ != '.')
            return false;
        bool negative = false;
        uint64_t magnitude = 0;
        if (!scanInteger(p, negative, magnitude, UINT32_MAX))
            return false;
        // %u takes a minus sign as negation modulo 2^32: only -0 stays in range.
        if (magnitude > 255 || (negative && magnitude != 0))
            return false;
        octets[i] = static_cast<uint8_t>(magnitude);
    }
    if (*p != '\0')
        return false;
    ip = {octets[0], octets[1], octets[2], octets[3]};
    return true;
}

// MACAddress

Zek_Member* Zek_MACAddress_Alloc() {
    return allocMember<Zek_MACAddressMember>();
}

void Zek_MACAddress_Free(Zek_Member* member) {
    std::free(member);
}

size_t Zek_MACAddress_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    char buffer[text::kMacAddressTextSize];
    text::formatMacAddress(static_cast<const Zek_MACAddressMember*>(member)->value.bytes, buffer);
    return Zek_WriteString(stream, writer, lengthOnly, buffer);
}

bool Zek_MACAddress_Deserialize(Zek_Member* member, const char* text) {
    // The C library's "%02X" fields, and nothing after the sixth.
    constexpr text::MacAddressSyntax kSyntax{.scanfFields = true, .wholeText = true};
    return text::parseMacAddress(text, kSyntax, static_cast<Zek_MACAddressMember*>(member)->value.bytes);
}

// Blob

Zek_Member* Zek_Blob_Alloc() {
    return allocMember<Zek_BlobMember>();
}

void Zek_Blob_Free(Zek_Member* member) {
    if (!member)
        return;
    std::free(static_cast<Zek_BlobMember*>(member)->value.data);
    std::free(member);
}

// Encodes in two steps that share phase and carry: the main call handles the data, and the
// finishing call emits what is still pending. Both counts belong to the length, so leaving out the
// second would lose the end of the text.
size_t Zek_Blob_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    const Zek_Blob& blob = static_cast<const Zek_BlobMember*>(member)->value;
    if (!blob.data || blob.size <= 0)
        return 0;
    // Carries the length-only switch to the emit callback, so counting and writing use the same
    // encoder calls.
    Zek_EmitContext context{stream, lengthOnly};
    int phase = 0;
    int carry = 0;
    size_t total =
        Zek_Base64Encode(Zek_EmitToStream, &context, writer, blob.data, static_cast<size_t>(blob.size), &phase, &carry);
    return total + Zek_Base64EncodeFinish(Zek_EmitToStream, &context, writer, &phase, &carry);
}

// Decodes twice: the first pass, without a writer, checks the text and counts the bytes; the
// second fills a block of exactly that size. "TWFu", for example, counts 3, allocates 3 and then
// stores 3.
bool Zek_Blob_Deserialize(Zek_Member* member, const char* text) {
    size_t length = std::strlen(text);
    int phase = 0;
    int carry = 0;
    long count = Zek_Base64Decode(nullptr, nullptr, text, length, &phase, &carry);
    // The upper bound is there because the blob's size is a 32-bit signed field.
    if (count < 0 || Zek_Base64DecodeCheck(phase) != 0 || count > INT32_MAX)
        return false;
    unsigned char* data = nullptr;
    // Text that decodes to nothing leaves data null with size 0, which the writer turns back into
    // an empty element.
    if (count > 0) {
        data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(count)));
        if (!data)
            return false;
        // The writer is given the address of this copy, so that data keeps pointing at the start
        // of the block.
        unsigned char* position = data;
        // The counting pass has changed both, and the second pass must start from the same state
        // as the first.
        phase = 0;
        carry = 0;
        Zek_Base64Decode(Zek_MemoryWriter, &position, text, length, &phase, &carry);
    }
    Zek_Blob& blob = static_cast<Zek_BlobMember*>(member)->value;
    // The old block is released only once the new one is ready. A failed read therefore keeps the
    // previous value, and reading twice into one member does not leak.
    std::free(blob.data);
    blob.data = data;
    blob.size = static_cast<int32_t>(count);
    return true;
}

// Bool

Zek_Member* Zek_Bool_Alloc() {
    return allocMember<Zek_Int32Member>();
}

void Zek_Bool_Free(Zek_Member* member) {
    std::free(member);
}

size_t Zek_Bool_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    // Every value other than 0 is written as true.
    return writeText(stream, writer, lengthOnly, int32Of(member) ? "true" : "false");
}

// Only these two lower-case words are read; "1" or "True" is refused and the member keeps its
// value.
bool Zek_Bool_Deserialize(Zek_Member* member, const char* text) {
    if (std::strcmp(text, "true") == 0)
        int32Of(member) = 1;
    else if (std::strcmp(text, "false") == 0)
        int32Of(member) = 0;
    else
        return false;
    return true;
}

// DateTime

Zek_Member* Zek_DateTime_Alloc() {
    return allocMember<Zek_Int32Member>();
}

void Zek_DateTime_Free(Zek_Member* member) {
    std::free(member);
}

// Writes the stored seconds in UTC with a closing Z, whatever zone the text once had: 0 gives
// 1970-01-01T00:00:00Z.
size_t Zek_DateTime_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    struct tm fields = {};
    if (!Zek_GmTime(static_cast<time_t>(int32Of(member)), &fields))
        return 0;
    // struct tm counts years from 1900 and months from 0, hence the two corrections.
    return Zek_WriteFormat(stream, writer, lengthOnly, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900,
                           fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

// The number of fields sscanf filled tells the form: 9 with a numeric offset, 7 with Z, 6 without
// a zone. The extra field catches a character after a full offset, which makes 10 and is refused.
bool Zek_DateTime_Deserialize(Zek_Member* member, const char* text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
    char zone = 0;
    char extra = 0;
    int fields = std::sscanf(text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d%c", &year, &month, &day, &hour, &minute,
                             &second, &zone, &offsetHours, &offsetMinutes, &extra);
    int64_t seconds = 0;
    if (fields == 9 && (zone == '+' || zone == '-')) {
        int64_t offset = static_cast<int64_t>(offsetHours) * 3600 + static_cast<int64_t>(offsetMinutes) * 60;
        // A plus offset is ahead of UTC, so it is taken away: 02:00:00+02:00 has an offset of 7200
        // seconds and becomes 00:00:00 UTC.
        seconds = Zek_UTCFieldsToSeconds(year, month, day, hour, minute, second) + (zone == '+' ? -offset : offset);
    } else if (fields == 7 && zone == 'Z') {
        seconds = Zek_UTCFieldsToSeconds(year, month, day, hour, minute, second);
    } else if (fields == 6) {
        // Without a zone the fields are taken as local time of the host, so the same text can give
        // different seconds on hosts in different zones.
        time_t local = Zek_MakeTime(year, month, day, hour, minute, second, false);
        seconds = local == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(local);
    } else {
        return false;
    }
    // A date outside the 32-bit range, such as one in 2040, is stored as 0 and the read still
    // succeeds.
    int32Of(member) = secondsOrZero(seconds);
    return true;
}

// Int and Long

Zek_Member* Zek_Int_Alloc() {
    return allocMember<Zek_Int32Member>();
}

void Zek_Int_Free(Zek_Member* member) {
    std::free(member);
}

size_t Zek_Int_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    return Zek_WriteFormat(stream, writer, lengthOnly, "%d", int32Of(member));
}

bool Zek_Int_Deserialize(Zek_Member* member, const char* text) {
    // Writes straight into the member, which is fine because scanWholeSigned assigns only on
    // success.
    return scanWholeSigned(text, int32Of(member));
}

Zek_Member* Zek_Long_Alloc() {
    return allocMember<Zek_LongMember>();
}

void Zek_Long_Free(Zek_Member* member) {
    std::free(member);
}

size_t Zek_Long_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    // The cast makes the argument match %lld on platforms where int64_t is a plain long.
    return Zek_WriteFormat(stream, writer, lengthOnly, "%lld",
                           static_cast<long long>(static_cast<const Zek_LongMember*>(member)->value));
}

bool Zek_Long_Deserialize(Zek_Member* member, const char* text) {
    return scanWholeSigned(text, static_cast<Zek_LongMember*>(member)->value);
}

// String

Zek_Member* Zek_String_Alloc() {
    return allocMember<Zek_StringMember>();
}

void Zek_String_Free(Zek_Member* member) {
    if (!member)
        return;
    std::free(static_cast<Zek_StringMember*>(member)->value);
    std::free(member);
}

size_t Zek_String_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {
    const char* text = static_cast<const Zek_StringMember*>(member)->value;
    // A null string writes nothing, just as an empty one does, so the two look the same in the
    // XML.
    if (!text)
        return 0;
    Zek_EmitContext context{stream, lengthOnly};
    return Zek_EscapeXML(Zek_EmitToStream, &context, writer, text, std::strlen(text));
}

// Copies before it frees, so a failed allocation keeps the old string. Empty text gives an
// allocated empty string, not null.
bool Zek_String_Deserialize(Zek_Member* member, const char* text) {
    char* copy = strdup(text);
    if (!copy)
        return false;
    char*& value = static_cast<Zek_StringMember*>(member)->value;
    std::free(value);
    value = copy;
    return true;
}

// Enumerations: one set of four per enumeration, all sharing the 32-bit member.

#define ZEK_DEFINE_ENUM_FUNCTIONS(Name)                                                                                \
    Zek_Member* Zek_##Name##_Alloc() {                                                                                 \
        return allocMember<Zek_Int32Member>();                                                                         \
    }                                                                                                                  \
    void Zek_##Name##_Free(Zek_Member* member) {                                                                       \
        std::free(member);                                                                                             \
    }                                                                                                                  \
    size_t Zek_##Name##_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member) {       \
        return serializeEnum(Zek_Type_##Name, stream, writer, lengthOnly, member);                                     \
    }                                                                                                                  \
    bool Zek_##Name##_Deserialize(Zek_Member* member, const char* text) {                                              \
        return deserializeEnum(Zek_Type_##Name, member, text);                                                         \
    }
// The type id each pair passes on selects its name list in Zek_EnumNameTable. A name added to the
// list gains its functions here and its table row below.
ZEK_ENUMERATIONS(ZEK_DEFINE_ENUM_FUNCTIONS)
#undef ZEK_DEFINE_ENUM_FUNCTIONS

namespace {

// The enumerations occupy the ids from Result on, one after another, in the order of the list.
constexpr bool enumerationsAreContiguous() {
    int32_t expected = Zek_Type_Result;
    bool contiguous = true;
// Each step compares one id with the running number and then advances it; a gap, a repeat or a
// swapped pair makes the result false.
#define ZEK_CHECK_ENUM_ID(Name) contiguous = contiguous && Zek_Type_##Name == expected++;
    ZEK_ENUMERATIONS(ZEK_CHECK_ENUM_ID)
#undef ZEK_CHECK_ENUM_ID
    return contiguous && expected == Zek_Type_Blob;
}
// The table below is positional. If the list and the ids drifted apart, a member would be handled
// by the functions of another type.
static_assert(enumerationsAreContiguous(), "the type table lists the enumerations between Result and Blob");
static_assert(Zek_Type_Blank == 3 && Zek_Type_IPAddress == 4 && Zek_Type_MACAddress == 5 && Zek_Type_Blob == 34 &&
                  Zek_Type_Bool == 35 && Zek_Type_DateTime == 36 && Zek_Type_Int == 37 && Zek_Type_Long == 38 &&
                  Zek_Type_String == 39 && Zek_TypeCount == 40,
              "the type table's rows follow the type ids");

} // namespace

// The trailing comma belongs to the row, so that the enumeration list can expand to rows without
// separators.
#define ZEK_TYPE_ROW(Name) {Zek_##Name##_Alloc, Zek_##Name##_Free, Zek_##Name##_Serialize, Zek_##Name##_Deserialize},

// Null entries mark operations a type does not have, so callers must test a pointer before using
// it, as writeValue in the serializer does.
const Zek_TypeInfo Zek_TypeTable[Zek_TypeCount] = {
    {nullptr, nullptr, nullptr, nullptr},        // Body
    {nullptr, nullptr, nullptr, nullptr},        // Envelope and Header
    {nullptr, nullptr, nullptr, nullptr},        // struct: the tree handles it
    {nullptr, Zek_Blank_Free, nullptr, nullptr}, // blank
    ZEK_TYPE_ROW(IPAddress)                      //
    ZEK_TYPE_ROW(MACAddress)                     //
    ZEK_ENUMERATIONS(ZEK_TYPE_ROW)               //
    ZEK_TYPE_ROW(Blob)                           //
    ZEK_TYPE_ROW(Bool)                           //
    ZEK_TYPE_ROW(DateTime)                       //
    ZEK_TYPE_ROW(Int)                            //
    ZEK_TYPE_ROW(Long)                           //
    ZEK_TYPE_ROW(String)                         //
};

#undef ZEK_TYPE_ROW
