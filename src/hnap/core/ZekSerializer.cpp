/*
 * Turns a message struct into XML, or checks it, by walking the schema table rather than the tree.
 * Writing starts at the row that the message's element has under Body; writeElement and
 * writeStructMembers then call each other down the tree, sharing one Output that holds the sink
 * and its switches. The write functions return the bytes they produced and add up those of their
 * callees, so a length-only pass takes the same path as a real one. Writing does not validate: a
 * member without a schema row is left out without a word.
 */
#include "hnap/core/ZekSerializer.h"

#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekSecrets.h"
#include "hnap/core/ZekValueTypes.h"

namespace {

struct Output {
    void* stream;
    Zek_WriteFn writer;
    bool lengthOnly;
    // The only difference between the plain and the loggable form; length and layout otherwise
    // follow the same code.
    bool maskSecrets;

    size_t write(const char* text) const { return Zek_WriteString(stream, writer, lengthOnly, text); }
};

uint32_t elementNamespace(Zek_Element element) {
    return static_cast<uint32_t>(element) < Zek_ElementCount ? Zek_ElementTable[element].ns : 0;
}

// The URI a default-namespace declaration names: the table's, or its alternate-domain twin while
// the alternate domain is switched on.
const char* declaredNamespace(uint32_t ns) {
    // Lookup gives null when the swapped URI has no table entry; the table's own URI then stands.
    const char* uri = Zek_NamespaceTable[ns];
    if (Zek_GetAlternateNamespaceDomain())
        if (const char* mapped = Zek_LookupNamespace(uri, nullptr, nullptr))
            return mapped;
    return uri;
}

size_t writeElement(const Output& out, const Zek_Member* member, uint32_t row, bool topLevel);

// Takes the child rows in table order and writes the members that match each one. With rows A, B
// and a tree holding B, A, the scan for A passes over B and leaves pending on it, so the scan for
// B still finds it.
size_t writeStructMembers(const Output& out, const Zek_Struct* node, uint32_t row, bool topLevel) {
    uint32_t first = 0;
    uint32_t end = 0;
    if (!Zek_FindSchemaChildren(row, &first, &end))
        return 0;
    // Everything before `pending` has been written; a tree filled in schema order goes in one pass.
    const Zek_Member* pending = node->head;
    size_t total = 0;
    for (uint32_t child = first; child < end; ++child) {
        Zek_SchemaEntry entry = Zek_SchemaTable[child];
        Zek_Element element = Zek_SchemaElement(entry);
        const Zek_Member* written = nullptr;
        for (const Zek_Member* member = pending; member; member = member->next) {
            if (member->element != element)
                continue;
            // False here, because the rule for error responses concerns the message's own struct
            // and not the structs nested in it.
            total += writeElement(out, member, child, false);
            if (!written)
                written = member;
            // Moves on only when the first unwritten member was the one written; advancing past a
            // skipped member would lose it for its later row.
            if (member == pending)
                pending = member->next;
            if (!Zek_SchemaIsUnbounded(entry))
                break;
        }
        // An error response carries its Result alone.
        if (topLevel && child == first && node->head && node->head->type == Zek_Type_Result &&
            !Zek_SchemaIsUnbounded(entry) && written && written->type == Zek_Type_Result) {
            // The cast is sound only because the condition above has checked that the written
            // member's type is Result.
            int32_t result = static_cast<const Zek_Int32Member*>(written)->value;
            if (result != Zek_Result_OK && result != Zek_Result_REBOOT)
                break;
        }
    }
    return total;
}

// The mask comes before the type lookup, so a secret member shows it even when it is blank. A type
// without a serializer, such as blank, gives no bytes and leaves an empty element.
size_t writeValue(const Output& out, const Zek_Member* member) {
    if (out.maskSecrets && Zek_IsSecretElement(member->element))
        return out.write(Zek_SecretMask);
    const Zek_TypeInfo* info = Zek_LookupType(member->type);
    if (!info || !info->Serialize)
        return 0;
    return info->Serialize(out.stream, out.writer, out.lengthOnly, member);
}

size_t writeElement(const Output& out, const Zek_Member* member, uint32_t row, bool topLevel) {
    const char* name = Zek_ElementName(member->element);
    size_t total = out.write("<") + out.write(name);
    uint32_t parentRow = Zek_SchemaParent(Zek_SchemaTable[row]);
    uint32_t ns = elementNamespace(member->element);
    // A default namespace is inherited by nested elements, so it is declared only where it differs
    // from that of the schema parent. A method element under Body declares its own when it differs
    // from Body's, and members in the same namespace add nothing.
    if (ns != elementNamespace(Zek_SchemaElement(Zek_SchemaTable[parentRow])))
        total += out.write(" xmlns=\"") + out.write(declaredNamespace(ns)) + out.write("\"");
    total += out.write(">");
    if (member->type == Zek_Type_Struct) {
        total += out.write("\n");
        total += writeStructMembers(out, static_cast<const Zek_Struct*>(member), row, topLevel);
    } else {
        total += writeValue(out, member);
    }
    return total + out.write("</") + out.write(name) + out.write(">\n");
}

size_t serializeMessage(const Output& out, const Zek_Struct* message, const void* topLevelMarker) {
    uint32_t row = 0;
    if (!message || !Zek_FindSchemaChild(message->element, Zek_SchemaRow_Body, &row))
        return 0;
    // The marker is only compared with null, never dereferenced.
    return writeElement(out, message, row, topLevelMarker != nullptr);
}

} // namespace

size_t Zek_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Struct* message,
                     const void* topLevelMarker) {
    return serializeMessage(Output{stream, writer, lengthOnly, false}, message, topLevelMarker);
}

size_t Zek_SerializeMasked(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Struct* message,
                           const void* topLevelMarker) {
    return serializeMessage(Output{stream, writer, lengthOnly, true}, message, topLevelMarker);
}

size_t Zek_SerializeElement(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member, uint32_t row,
                            bool topLevel) {
    // The row indexes the schema table directly in writeElement, so it must be checked before the
    // call.
    if (!member || row >= Zek_SchemaRowCount)
        return 0;
    return writeElement(Output{stream, writer, lengthOnly, false}, member, row, topLevel);
}

bool Zek_Validate(const Zek_Struct* message, Zek_Element expected) {
    if (!message)
        return false;
    if (message->element != expected) {
        Zek_Log(Zek_LogError, "Unexpected element '%s'\n", Zek_ElementName(message->element));
        return false;
    }
    uint32_t row = 0;
    if (!Zek_FindSchemaChild(message->element, Zek_SchemaRow_Body, &row)) {
        Zek_Log(Zek_LogError, "Unexpected level for element '%s'\n", Zek_ElementName(message->element));
        return false;
    }
    return Zek_ValidateStruct(message, row);
}

// Works in two passes: the first counts the members for each schema row, the second finds a row
// for each member. Both are needed, since counting alone would miss a member the schema does not
// know.
bool Zek_ValidateStruct(const Zek_Struct* node, uint32_t row) {
    if (!node)
        return false;
    uint32_t first = 0;
    uint32_t end = 0;
    // A row without children allows only an empty struct.
    if (!Zek_FindSchemaChildren(row, &first, &end))
        return node->head == nullptr;
    for (uint32_t child = first; child < end; ++child) {
        Zek_SchemaEntry entry = Zek_SchemaTable[child];
        int count = 0;
        // A blank member counts for its element whatever type the row names.
        for (const Zek_Member* member = node->head; member; member = member->next)
            if (member->element == Zek_SchemaElement(entry) &&
                (member->type == Zek_SchemaType(entry) || member->type == Zek_Type_Blank))
                ++count;
        // None is accepted only for an optional row, two or more only for an unbounded one;
        // exactly one always passes.
        if ((count == 0 && !Zek_SchemaIsOptional(entry)) || (count >= 2 && !Zek_SchemaIsUnbounded(entry))) {
            Zek_Log(Zek_LogError, "Unexpected count %d for element '%s'\n", count,
                    Zek_ElementName(Zek_SchemaElement(entry)));
            return false;
        }
    }
    for (const Zek_Member* member = node->head; member; member = member->next) {
        uint32_t placed = end;
        for (uint32_t child = first; child < end && placed == end; ++child) {
            Zek_SchemaEntry entry = Zek_SchemaTable[child];
            if (Zek_SchemaElement(entry) == member->element &&
                (member->type == Zek_Type_Blank || Zek_SchemaType(entry) == member->type))
                placed = child;
        }
        if (placed == end)
            return false;
        // The row just found becomes the parent for the nested check. Blank members are not
        // descended into.
        if (member->type == Zek_Type_Struct && !Zek_ValidateStruct(static_cast<const Zek_Struct*>(member), placed))
            return false;
    }
    return true;
}
