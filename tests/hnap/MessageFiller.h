#pragma once
// Fills a message node with a value for every required member its schema row lists (optional members
// and array items are left out), so that any method's request or response validates. Tests of all
// methods use it instead of one hand-made message per method.

#include "hnap/core/ZekElementTree.h"
#include "hnap/core/ZekSerializer.h"
#include "hnap/exchange/ZekSoapExchange.h"

#include <string>

namespace zektest {

inline void fillRequired(Zek_Struct* node, uint32_t row) {
    uint32_t first = 0;
    uint32_t end = 0;
    if (!Zek_FindSchemaChildren(row, &first, &end))
        return;
    for (uint32_t r = first; r < end; ++r) {
        const Zek_SchemaEntry entry = Zek_SchemaTable[r];
        if (Zek_SchemaIsOptional(entry))
            continue;
        const Zek_Element element = Zek_SchemaElement(entry);
        static const _Zek_IPAddress address{10, 0, 0, 1};
        static const Zek_MACAddress mac{{0x00, 0x16, 0xCB, 0x00, 0x00, 0x01}};
        switch (Zek_SchemaType(entry)) {
        case Zek_Type_Struct:
            fillRequired(Zek_Append_Struct(node, element), r);
            break;
        case Zek_Type_IPAddress:
            Zek_Set_IPAddress(node, element, &address);
            break;
        case Zek_Type_MACAddress:
            Zek_Set_MACAddress(node, element, &mac);
            break;
        case Zek_Type_Blob:
            Zek_Set_Blob(node, element, "blob", 4);
            break;
        case Zek_Type_Bool:
            Zek_Set_Bool(node, element, 1);
            break;
        case Zek_Type_DateTime:
            Zek_Set_DateTime(node, element, 1000000000);
            break;
        case Zek_Type_Int:
            Zek_Set_Int(node, element, 7);
            break;
        case Zek_Type_Long:
            Zek_Set_Long(node, element, 7);
            break;
        case Zek_Type_String:
            Zek_Set_String(node, element, "text");
            break;
#define ZEK_FILL_ENUM(Name)                                                                                            \
    case Zek_Type_##Name:                                                                                              \
        Zek_Set_##Name(node, element, 1);                                                                              \
        break;
            ZEK_ENUMERATIONS(ZEK_FILL_ENUM)
#undef ZEK_FILL_ENUM
        default:
            break;
        }
    }
}

// The message node with every required member; a Result member gets OK (value 1).
inline void fillMessage(Zek_Struct* node, Zek_Element message) {
    uint32_t row = 0;
    if (Zek_FindSchemaChild(message, Zek_SchemaRow_Body, &row))
        fillRequired(node, row);
}

// A whole SOAP answer holding the response element with every required member.
inline std::string cannedResponse(Zek_Element response) {
    Zek_Struct node;
    Zek_Struct_Init(&node);
    node.element = response;
    fillMessage(&node, response);
    Zek_TextBuffer text{nullptr, 0, 0};
    Zek_Serialize(&text, Zek_TextBuffer_Append, false, &node, nullptr);
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
                       std::string(text.data, text.length) + "</soap:Body></soap:Envelope>\n";
    Zek_TextBuffer_Free(&text);
    Zek_Struct_Clear(&node);
    return body;
}

} // namespace zektest
