#pragma once
// The built-in value types of the element tree and their text forms. One row of Zek_TypeTable per
// type id gives the four functions through which the serialiser, the parser and the tree handle
// any value without knowing its type.

#include "hnap/core/ZekElementTree.h"
#include "hnap/core/ZekWriters.h"

#include <cstddef>
#include <cstdint>

// A new member of the type with every field zero, or null when memory is exhausted.
typedef Zek_Member* (*Zek_AllocFn)();
// Releases the member's text or bytes and the member.
typedef void (*Zek_FreeFn)(Zek_Member* member);
// Writes the value's text (unless lengthOnly); returns its length either way.
typedef size_t (*Zek_SerializeFn)(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member);
// Sets the value from a NUL-terminated UTF-8 text; false when the text is no form of the type.
typedef bool (*Zek_DeserializeFn)(Zek_Member* member, const char* text);

struct Zek_TypeInfo {
    Zek_AllocFn Alloc;
    Zek_FreeFn Free;
    Zek_SerializeFn Serialize;
    Zek_DeserializeFn Deserialize;
};

// Rows 0-2 (Body, Envelope, struct) are empty, row 3 (blank) has Free only, rows 4-39 all four.
extern const Zek_TypeInfo Zek_TypeTable[Zek_TypeCount];

// The row of a type id, or null for an id outside the table.
inline const Zek_TypeInfo* Zek_LookupType(int32_t type) {
    return static_cast<uint32_t>(type) < Zek_TypeCount ? &Zek_TypeTable[type] : nullptr;
}

// The name of a Result value; null for 0 and any value outside 1-54.
const char* Zek_ResultName(int32_t value);

// The name of a Result value for a log line: never null, so a value without a name (a text the
// router sent that matched no name, or none at all) cannot reach a "%s" as a null pointer.
const char* Zek_ResultLogName(int32_t value);
inline constexpr const char Zek_UnnamedResultText[] = "(unknown)";

// The name of any enumeration value, or null when the value has none.
const char* Zek_EnumName(int32_t type, int32_t value);

void Zek_Blank_Free(Zek_Member* member);

#define ZEK_DECLARE_TYPE_FUNCTIONS(Name)                                                                               \
    Zek_Member* Zek_##Name##_Alloc();                                                                                  \
    void Zek_##Name##_Free(Zek_Member* member);                                                                        \
    size_t Zek_##Name##_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member);        \
    bool Zek_##Name##_Deserialize(Zek_Member* member, const char* text);

ZEK_DECLARE_TYPE_FUNCTIONS(IPAddress)
ZEK_DECLARE_TYPE_FUNCTIONS(MACAddress)
ZEK_DECLARE_TYPE_FUNCTIONS(Blob)
ZEK_DECLARE_TYPE_FUNCTIONS(Bool)
ZEK_DECLARE_TYPE_FUNCTIONS(DateTime)
ZEK_DECLARE_TYPE_FUNCTIONS(Int)
ZEK_DECLARE_TYPE_FUNCTIONS(Long)
ZEK_DECLARE_TYPE_FUNCTIONS(String)
ZEK_ENUMERATIONS(ZEK_DECLARE_TYPE_FUNCTIONS)
