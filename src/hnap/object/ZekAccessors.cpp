/*
 * Translates between the C element tree and the C++ value classes. Getters look up a member and
 * wrap or convert its value, while setters replace or add members; array functions walk the member
 * list or append to it. An address setter first removes the members of the opposite form, because
 * a blank and a value are members of different types. Changes go straight into the caller's node.
 */
#include "hnap/object/ZekAccessors.h"

namespace Zek::Accessors {

namespace {

// Unlinks and frees every member of (element, type).
void removeMembers(Zek_Struct* node, Zek_Element element, int32_t type) {
    // Tracks the last member kept, so it moves on only past members that stay. For A, B, A with A
    // removed, head and tail both end at B.
    Zek_Member* previous = nullptr;
    for (Zek_Member* m = node->head; m;) {
        // Read now, because m may be freed before the loop advances.
        Zek_Member* next = m->next;
        if (m->element == element && m->type == type) {
            (previous ? previous->next : node->head) = next;
            if (node->tail == m)
                node->tail = previous;
            Zek_FreeMember(m, false);
        } else {
            previous = m;
        }
        m = next;
    }
}

} // namespace

IPv4Address GetIPv4Address(const Zek_Struct* node, Zek_Element element) {
    // An absent member yields the null default, which the constructor turns into a blank address.
    return IPv4Address(Zek_GetEx_IPAddress(node, element, nullptr));
}

void SetIPv4Address(Zek_Struct* node, Zek_Element element, const IPv4Address& value) {
    if (!node)
        return;
    if (value.IsBlank()) {
        removeMembers(node, element, Zek_Type_IPAddress);
        Zek_Set_Blank(node, element);
    } else {
        removeMembers(node, element, Zek_Type_Blank);
        Zek_Set_IPAddress(node, element, value.GetAddressBytes());
    }
}

MACAddress GetMACAddress(const Zek_Struct* node, Zek_Element element) {
    return MACAddress(Zek_GetEx_MACAddress(node, element, nullptr));
}

void SetMACAddress(Zek_Struct* node, Zek_Element element, const MACAddress& value) {
    if (!node)
        return;
    // Works as in SetIPv4Address: the other form is removed before the new one is set.
    if (value.IsBlank()) {
        removeMembers(node, element, Zek_Type_MACAddress);
        Zek_Set_Blank(node, element);
    } else {
        removeMembers(node, element, Zek_Type_Blank);
        Zek_Set_MACAddress(node, element, value.GetAddressBytes());
    }
}

Blob GetBlob(const Zek_Struct* node, Zek_Element element) {
    int32_t size = 0;
    const unsigned char* data = node ? Zek_GetMember_Blob(node, element, &size) : nullptr;
    // The Blob copies the bytes, so it stays valid after the member changes or is freed.
    return data ? Blob(data, size) : Blob();
}

void SetBlob(Zek_Struct* node, Zek_Element element, const Blob& value) {
    Zek_Set_Blob(node, element, value.GetData(), value.GetSize());
}

std::wstring GetStringW(const Zek_Struct* node, Zek_Element element) {
    return WideOrEmpty(Zek_GetEx_String(node, element, nullptr));
}

void SetString(Zek_Struct* node, Zek_Element element, const char* text) {
    Zek_Set_String(node, element, text);
}

void SetStringW(Zek_Struct* node, Zek_Element element, const wchar_t* text) {
    if (!text) {
        Zek_Set_String(node, element, "");
        return;
    }
    // The converted text lives until the end of this if statement, long enough for the call.
    if (const std::optional<std::string> utf8 = Utf8OrNone(text))
        Zek_Set_String(node, element, utf8->c_str());
}

Zek_Struct* GetStruct(Zek_Struct* node, Zek_Element element) {
    if (!node)
        return nullptr;
    if (Zek_Struct* existing = Zek_GetMember_Struct(node, element))
        return existing;
    // Even a caller that only wants to read thus adds a member to the tree.
    return Zek_Append_Struct(node, element);
}

void SetStruct(Zek_Struct* node, Zek_Element element, const Struct& source) {
    // Refilling a member from itself would free the source before it is copied.
    if (!node || !source.GetNode() || source.GetNode() == Zek_GetMember_Struct(node, element))
        return;
    // The node of source is handed over as it is; its own element plays no part in choosing the
    // member to fill.
    Zek_SetCopy(node, element, source.GetNode());
}

Zek_Member* First(const Zek_Struct* node) {
    return node ? node->head : nullptr;
}

int Count(const Zek_Struct* node) {
    int count = 0;
    // Counts members of every element and type by walking the list, so calling it in a loop
    // condition costs a full walk each time.
    for (Zek_Member* m = First(node); m; m = m->next)
        ++count;
    return count;
}

Zek_Struct* AppendStruct(Zek_Struct* node, Zek_Element item) {
    return Zek_Append_Struct(node, item);
}

Zek_Struct* AppendCopy(Zek_Struct* node, Zek_Element item, const Struct& source) {
    if (!node || !source.GetNode())
        return nullptr;
    return Zek_Get_Struct(Zek_AppendCopy(node, item, source.GetNode()));
}

void AppendString(Zek_Struct* node, Zek_Element item, const char* text) {
    Zek_Append_String(node, item, text);
}

void AppendStringW(Zek_Struct* node, Zek_Element item, const wchar_t* text) {
    // Text that fails to convert appends nothing, so the array can end up shorter than the number
    // of calls.
    if (!text)
        Zek_Append_String(node, item, "");
    else if (const std::optional<std::string> utf8 = Utf8OrNone(text))
        Zek_Append_String(node, item, utf8->c_str());
}

int ItemInt(const Zek_Member* member, int32_t type) {
    // The type check guards the cast below: type must be one whose members are Zek_Int32Member. A
    // result of 0 may also be a stored 0.
    if (!member || member->type != type)
        return 0;
    return static_cast<const Zek_Int32Member*>(member)->value;
}

} // namespace Zek::Accessors
