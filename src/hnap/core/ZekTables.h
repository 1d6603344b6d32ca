#pragma once
// The kit's constant vocabulary: the namespace table, the element table, the schema table and the
// enumeration name lists, all generated from the HNAP catalogue, and the lookups over them. The
// element tree, the serialiser, the parser and the object layer know elements and value kinds
// only by the ids these tables define.

#include <cstddef>
#include <cstdint>

#include "hnap/ZekTables.gen.h"

// An element id is the position of the element's row in Zek_ElementTable.
using Zek_Element = int32_t;

// Row 0 of the element table: the empty name of no namespace. No lookup returns it, so it also
// serves as "no element".
inline constexpr Zek_Element Zek_NoElement = 0;

struct Zek_ElementInfo {
    uint32_t ns;      // index into Zek_NamespaceTable
    const char* name; // local name
};

// One place at which an element may occur in a message, packed into 32 bits:
// parent row (bits 0-10), element id (11-20), type id (21-27), optional (28), unbounded (29).
using Zek_SchemaEntry = uint32_t;

inline constexpr uint32_t Zek_SchemaParent(Zek_SchemaEntry entry) {
    return entry & 0x7FFu;
}
inline constexpr Zek_Element Zek_SchemaElement(Zek_SchemaEntry entry) {
    return static_cast<Zek_Element>((entry >> 11) & 0x3FFu);
}
inline constexpr Zek_Type Zek_SchemaType(Zek_SchemaEntry entry) {
    return static_cast<Zek_Type>((entry >> 21) & 0x7Fu);
}
inline constexpr bool Zek_SchemaIsOptional(Zek_SchemaEntry entry) {
    return (entry >> 28) & 1u;
}
inline constexpr bool Zek_SchemaIsUnbounded(Zek_SchemaEntry entry) {
    return (entry >> 29) & 1u;
}

// The rows of the SOAP frame, fixed at the top of the schema table.
inline constexpr uint32_t Zek_SchemaRow_Envelope = 0;
inline constexpr uint32_t Zek_SchemaRow_Header = 1;
inline constexpr uint32_t Zek_SchemaRow_Body = 2;
inline constexpr uint32_t Zek_SchemaRow_Fault = 3;

// The value names of one enumeration type, indexed by value; names[0] is null (no value).
struct Zek_EnumNames {
    const char* const* names;
    uint32_t count; // entries including index 0; 0 for a type that is no enumeration
};

// One HNAP method: its namespace (the primary-domain entry for the extensions), its name and the
// element ids of its request, its response and the response's Result member. The flags say
// whether the request and the response (besides its Result) have members, that is, whether the
// method takes a request object and a response object.
struct Zek_MethodInfo {
    uint32_t ns;
    const char* name;
    Zek_Element request;
    Zek_Element response;
    Zek_Element result;
    bool takesRequest;
    bool takesResponse;
};

extern const char* const Zek_NamespaceTable[Zek_NamespaceCount];
extern const Zek_ElementInfo Zek_ElementTable[Zek_ElementCount];
extern const Zek_SchemaEntry Zek_SchemaTable[Zek_SchemaRowCount];
extern const Zek_EnumNames Zek_EnumNameTable[Zek_TypeCount];
// The 92 methods in the order of the device's operation set.
extern const Zek_MethodInfo Zek_MethodTable[Zek_MethodCount];

// The element's local name; "" for an id outside the table.
inline const char* Zek_ElementName(Zek_Element element) {
    return static_cast<uint32_t>(element) < Zek_ElementCount ? Zek_ElementTable[element].name : "";
}

// The row whose parent is parentRow and whose element is the given one; stores its index in
// *outRow (when not null). Null when the schema has no such place.
const Zek_SchemaEntry* Zek_FindSchemaChild(Zek_Element element, uint32_t parentRow, uint32_t* outRow);

// The rows whose parent is the given row, as the half-open range [*outFirst, *outEnd); false when
// the row has no children (the outputs are then left alone).
bool Zek_FindSchemaChildren(uint32_t row, uint32_t* outFirst, uint32_t* outEnd);

// The table's own copy of the namespace URI text[0, end) (end null: up to the NUL; text null: the
// empty URI) and its index in *outIndex. With the alternate-domain switch on, extension URIs are
// mapped to the form the current message direction calls for. Null when the URI is unknown.
const char* Zek_LookupNamespace(const char* text, const char* end, uint32_t* outIndex);

// The element id of (namespace index, local name), or Zek_NoElement when the table has none.
// The first form takes a NUL-terminated name, the second exactly `length` bytes of it.
Zek_Element Zek_LookupElement(uint32_t ns, const char* name);
Zek_Element Zek_LookupElementN(uint32_t ns, const char* name, size_t length);
