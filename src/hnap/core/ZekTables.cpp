#include "hnap/core/ZekTables.h"

#include "hnap/core/ZekNamespaceDomain.h"

#include <cstdlib>
#include <cstring>

namespace {

// Any row whose parent field equals the wanted parent, by binary search over the rows sorted by
// parent; -1 when there is none.
int32_t findRowWithParent(uint32_t parentRow) {
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(Zek_SchemaRowCount) - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        uint32_t parent = Zek_SchemaParent(Zek_SchemaTable[middle]);
        if (parent > parentRow)
            high = middle - 1;
        else if (parent < parentRow)
            low = middle + 1;
        else
            return middle;
    }
    return -1;
}

// Byte-wise comparison of the wanted name (length bytes) with a NUL-terminated table name; a table
// name that goes on after the wanted bytes counts as the greater.
int compareName(const char* name, size_t length, const char* tableName) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(name[i]);
        unsigned char b = static_cast<unsigned char>(tableName[i]);
        if (b == '\0')
            return 1; // the table name ended first (also past a NUL inside the wanted bytes)
        if (a != b)
            return a < b ? -1 : 1;
    }
    return tableName[length] == '\0' ? 0 : -1;
}

Zek_Element lookupElement(uint32_t ns, const char* name, size_t length) {
    if (!name)
        return Zek_NoElement;
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(Zek_ElementCount) - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        const Zek_ElementInfo& row = Zek_ElementTable[middle];
        int order = ns < row.ns ? -1 : ns > row.ns ? 1 : compareName(name, length, row.name);
        if (order < 0)
            high = middle - 1;
        else if (order > 0)
            low = middle + 1;
        else
            return middle; // row 0 is Zek_NoElement, so a hit on it reads as none
    }
    return Zek_NoElement;
}

} // namespace

const Zek_SchemaEntry* Zek_FindSchemaChild(Zek_Element element, uint32_t parentRow, uint32_t* outRow) {
    int32_t middle = findRowWithParent(parentRow);
    if (middle < 0)
        return nullptr;
    auto matches = [&](int32_t row) {
        if (Zek_SchemaElement(Zek_SchemaTable[row]) != element)
            return false;
        if (outRow)
            *outRow = static_cast<uint32_t>(row);
        return true;
    };
    for (int32_t row = middle; row >= 0 && Zek_SchemaParent(Zek_SchemaTable[row]) == parentRow; --row)
        if (matches(row))
            return &Zek_SchemaTable[row];
    for (int32_t row = middle + 1;
         row < static_cast<int32_t>(Zek_SchemaRowCount) && Zek_SchemaParent(Zek_SchemaTable[row]) == parentRow; ++row)
        if (matches(row))
            return &Zek_SchemaTable[row];
    return nullptr;
}

bool Zek_FindSchemaChildren(uint32_t row, uint32_t* outFirst, uint32_t* outEnd) {
    int32_t hit = findRowWithParent(row);
    if (hit < 0)
        return false;
    int32_t first = hit;
    while (first > 0 && Zek_SchemaParent(Zek_SchemaTable[first - 1]) == row)
        --first;
    int32_t end = hit + 1;
    while (end < static_cast<int32_t>(Zek_SchemaRowCount) && Zek_SchemaParent(Zek_SchemaTable[end]) == row)
        ++end;
    if (outFirst)
        *outFirst = static_cast<uint32_t>(first);
    if (outEnd)
        *outEnd = static_cast<uint32_t>(end);
    return true;
}

const char* Zek_LookupNamespace(const char* text, const char* end, uint32_t* outIndex) {
    size_t length = !text ? 0 : end ? static_cast<size_t>(end - text) : std::strlen(text);
    uint32_t index = 0;
    for (; index < Zek_NamespaceCount; ++index) {
        const char* uri = Zek_NamespaceTable[index];
        if (std::strlen(uri) == length && (length == 0 || std::memcmp(uri, text, length) == 0))
            break;
    }
    if (index == Zek_NamespaceCount)
        return nullptr;
    if (Zek_GetAlternateNamespaceDomain()) {
        // Building turns primary extension URIs into their alternate twins, parsing turns them
        // back; URIs that hold no domain to replace stay as they are.
        int direction = Zek_GetMessageDirection() == 0 ? 1 : 0;
        if (char* swapped = Zek_SwapNamespaceDomain(Zek_NamespaceTable[index], direction)) {
            const char* found = Zek_LookupNamespace(swapped, nullptr, outIndex);
            std::free(swapped);
            return found;
        }
    }
    if (outIndex)
        *outIndex = index;
    return Zek_NamespaceTable[index];
}

Zek_Element Zek_LookupElement(uint32_t ns, const char* name) {
    return lookupElement(ns, name, name ? std::strlen(name) : 0);
}

Zek_Element Zek_LookupElementN(uint32_t ns, const char* name, size_t length) {
    return lookupElement(ns, name, length);
}
