#pragma once
// What the generated message, structure and array classes do for each member kind, written once
// here so that each generated accessor is one line. Every function accepts a null node (a wrapper
// over no node) and then touches nothing.

#include "hnap/core/ZekElementTree.h"
#include "hnap/object/ZekAddresses.h"
#include "hnap/object/ZekStruct.h"

#include <string>

namespace Zek::Accessors {

IPv4Address GetIPv4Address(const Zek_Struct* node, Zek_Element element);
// A blank value stores an empty element. Either form replaces the other, so the node never holds
// an address and an empty element of one name at once.
void SetIPv4Address(Zek_Struct* node, Zek_Element element, const IPv4Address& value);
MACAddress GetMACAddress(const Zek_Struct* node, Zek_Element element);
void SetMACAddress(Zek_Struct* node, Zek_Element element, const MACAddress& value);
Blob GetBlob(const Zek_Struct* node, Zek_Element element);
void SetBlob(Zek_Struct* node, Zek_Element element, const Blob& value);

std::wstring GetStringW(const Zek_Struct* node, Zek_Element element);
void SetString(Zek_Struct* node, Zek_Element element, const char* text);
// Null wide text stores the empty text; text that does not convert changes nothing.
void SetStringW(Zek_Struct* node, Zek_Element element, const wchar_t* text);

// The first struct member of the element, added empty when there is none.
Zek_Struct* GetStruct(Zek_Struct* node, Zek_Element element);
// A deep copy of source's members into the member of the element (refilled in place, or appended).
void SetStruct(Zek_Struct* node, Zek_Element element, const Struct& source);

// Arrays.
Zek_Member* First(const Zek_Struct* node);
int Count(const Zek_Struct* node);
Zek_Struct* AppendStruct(Zek_Struct* node, Zek_Element item);
Zek_Struct* AppendCopy(Zek_Struct* node, Zek_Element item, const Struct& source);
void AppendString(Zek_Struct* node, Zek_Element item, const char* text);
void AppendStringW(Zek_Struct* node, Zek_Element item, const wchar_t* text);
// The int value of an int or enumeration item of the given type, 0 for any other member.
int ItemInt(const Zek_Member* member, int32_t type);

} // namespace Zek::Accessors
