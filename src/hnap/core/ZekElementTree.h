#pragma once
// The in-memory form of every HNAP message: struct nodes holding an ordered list of members, and
// value members holding one typed value each. Elements and value kinds are the ids of the kit's
// tables; the tree itself never looks at the schema (the serialiser and the parser do).
//
// Every node and its text or bytes come from malloc and go back through free: value members are
// released by the Free function of their type (Zek_TypeTable), struct members by Zek_FreeMember.
// Root nodes belong to whoever made them; the tree never frees a root by itself.

#include "hnap/core/ZekTables.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

// The header every node starts with.
struct Zek_Member {
    Zek_Element element;
    int32_t type; // Zek_Type, 2-39 for nodes that exist
    Zek_Member* next;
};

struct Zek_Struct : Zek_Member {
    Zek_Member* head;
    Zek_Member* tail;
};

struct _Zek_IPAddress {
    uint8_t a, b, c, d; // a is the first octet of a.b.c.d
};

struct Zek_MACAddress {
    uint8_t bytes[6]; // in transmission (text) order
};

struct Zek_Blob {
    unsigned char* data;
    int32_t size;
};

// Value members, one per storage kind. Enumerations, bool and int share the 32-bit integer member;
// dateTime holds seconds since 1970-01-01 00:00 UTC.
struct Zek_IPAddressMember : Zek_Member {
    _Zek_IPAddress value;
};
struct Zek_MACAddressMember : Zek_Member {
    Zek_MACAddress value;
};
struct Zek_Int32Member : Zek_Member {
    int32_t value;
};
struct Zek_LongMember : Zek_Member {
    int64_t value;
};
struct Zek_BlobMember : Zek_Member {
    Zek_Blob value;
};
struct Zek_StringMember : Zek_Member {
    char* value; // NUL-terminated UTF-8, or null when a replacement could not be copied
};

// Struct nodes.
void Zek_Struct_Init(Zek_Struct* node);
void Zek_Struct_Clear(Zek_Struct* node);
// Frees a member by its type. With contentsOnly a struct's members are freed and its list emptied,
// but the node itself stays (embedded roots).
void Zek_FreeMember(Zek_Member* member, bool contentsOnly);
Zek_Struct* Zek_Get_Struct(Zek_Member* member);
Zek_Struct* Zek_GetMember_Struct(const Zek_Struct* node, Zek_Element element);
Zek_Struct* Zek_Set_Struct(Zek_Struct* node, Zek_Element element);
Zek_Struct* Zek_Append_Struct(Zek_Struct* node, Zek_Element element);
Zek_Member* Zek_Set_Blank(Zek_Struct* node, Zek_Element element);
Zek_Member* Zek_Append_Blank(Zek_Struct* node, Zek_Element element);
Zek_Member* Zek_GetMember(const Zek_Struct* node, Zek_Element element, int32_t type);
// Links a ready-made member (its next pointer is reset) at the tail of the list.
void Zek_LinkMember(Zek_Struct* node, Zek_Member* member);

// Typed value families. Get reads a member of the family's type (null for a null member or one of
// another type); Set replaces the value of the first member of (element, type) or appends one;
// Append always appends; GetMember reads the first member of (element, type); GetEx does the same
// with a default for a missing member or a null node.
const _Zek_IPAddress* Zek_Get_IPAddress(const Zek_Member* member);
Zek_Member* Zek_Set_IPAddress(Zek_Struct* node, Zek_Element element, const _Zek_IPAddress* value);
Zek_Member* Zek_Append_IPAddress(Zek_Struct* node, Zek_Element element, const _Zek_IPAddress* value);
const _Zek_IPAddress* Zek_GetMember_IPAddress(const Zek_Struct* node, Zek_Element element);
const _Zek_IPAddress* Zek_GetEx_IPAddress(const Zek_Struct* node, Zek_Element element, const _Zek_IPAddress* dflt);

const Zek_MACAddress* Zek_Get_MACAddress(const Zek_Member* member);
Zek_Member* Zek_Set_MACAddress(Zek_Struct* node, Zek_Element element, const Zek_MACAddress* value);
Zek_Member* Zek_Append_MACAddress(Zek_Struct* node, Zek_Element element, const Zek_MACAddress* value);
const Zek_MACAddress* Zek_GetMember_MACAddress(const Zek_Struct* node, Zek_Element element);
const Zek_MACAddress* Zek_GetEx_MACAddress(const Zek_Struct* node, Zek_Element element, const Zek_MACAddress* dflt);

// Blob: no GetEx. Get and GetMember return the data and store the size in *size (when given).
const unsigned char* Zek_Get_Blob(const Zek_Member* member, int32_t* size);
Zek_Member* Zek_Set_Blob(Zek_Struct* node, Zek_Element element, const void* data, int32_t size);
Zek_Member* Zek_Append_Blob(Zek_Struct* node, Zek_Element element, const void* data, int32_t size);
const unsigned char* Zek_GetMember_Blob(const Zek_Struct* node, Zek_Element element, int32_t* size);

#define ZEK_DECLARE_SCALAR_FAMILY(Name, ValueType, ArgType)                                                            \
    const ValueType* Zek_Get_##Name(const Zek_Member* member);                                                         \
    Zek_Member* Zek_Set_##Name(Zek_Struct* node, Zek_Element element, ArgType value);                                  \
    Zek_Member* Zek_Append_##Name(Zek_Struct* node, Zek_Element element, ArgType value);                               \
    const ValueType* Zek_GetMember_##Name(const Zek_Struct* node, Zek_Element element);                                \
    ValueType Zek_GetEx_##Name(const Zek_Struct* node, Zek_Element element, ValueType dflt);

ZEK_DECLARE_SCALAR_FAMILY(Bool, int32_t, int)
ZEK_DECLARE_SCALAR_FAMILY(DateTime, int32_t, time_t)
ZEK_DECLARE_SCALAR_FAMILY(Int, int32_t, int)
ZEK_DECLARE_SCALAR_FAMILY(Long, int64_t, int64_t)

// Enumerations: Zek_Set_Result, Zek_GetEx_HNAP1_SecurityType and so on. The value 0 (no value) is
// refused by Set and Append, which then return null and change nothing.
#define ZEK_DECLARE_ENUM_FAMILY(Name) ZEK_DECLARE_SCALAR_FAMILY(Name, int32_t, int)
ZEK_ENUMERATIONS(ZEK_DECLARE_ENUM_FAMILY)
#undef ZEK_DECLARE_ENUM_FAMILY

const char* Zek_Get_String(const Zek_Member* member);
// The text is copied; a null text is refused.
Zek_Member* Zek_Set_String(Zek_Struct* node, Zek_Element element, const char* text);
Zek_Member* Zek_Append_String(Zek_Struct* node, Zek_Element element, const char* text);
const char* Zek_GetMember_String(const Zek_Struct* node, Zek_Element element);
// The default also stands in for a member that holds no text.
const char* Zek_GetEx_String(const Zek_Struct* node, Zek_Element element, const char* dflt);

// Deep copy of source (and, for a struct, everything below it) into destination under element:
// like the Set of the source's type, or like Append with the append flag. Returns the new or reused
// member, or null. A struct copy stops at the first member whose copy fails and keeps what it made.
Zek_Member* Zek_CopyMember(Zek_Struct* destination, Zek_Element element, const Zek_Member* source, bool append);
Zek_Member* Zek_SetCopy(Zek_Struct* destination, Zek_Element element, const Zek_Member* source);
Zek_Member* Zek_AppendCopy(Zek_Struct* destination, Zek_Element element, const Zek_Member* source);
