// Feeds arbitrary bytes to the response parser in pieces, as the transport would, and checks that
// every answer ends in one of the parser's codes. A parsed tree is validated, written back and
// copied, so the code that consumes parser output runs on whatever the parser accepted. Every log
// line is formatted, so each format and its arguments are exercised, and then dropped.

#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekParser.h"
#include "hnap/core/ZekSerializer.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void appendTo(void* stream, const char* data, size_t length) {
    static_cast<std::string*>(stream)->append(data, length);
}

bool isParseCode(int code) {
    switch (code) {
    case Zek_ParseOK:
    case Zek_ParseEmpty:
    case Zek_ParseNoMemory:
    case Zek_ParseMalformed:
    case Zek_ParseUnknownElement:
    case Zek_ParseUnexpectedElement:
    case Zek_ParseBadValue:
    case Zek_ParseTooLarge:
        return true;
    default:
        return false;
    }
}

void formatAndDrop(int /*level*/, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
}

bool everyLevel(int /*level*/) {
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Zek_SetLogHook({&formatAndDrop, &everyLevel});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last byte picks the piece size and the domain switch, so the seeds stay plain XML.
    uint8_t knob = size ? data[size - 1] : 0;
    size_t piece = 1 + knob % 61;
    Zek_SetAlternateNamespaceDomain(knob & 0x80);
    Zek_SetMessageDirection(Zek_MessageParsing);

    Zek_Struct root;
    Zek_Struct_Init(&root);
    Zek_ParseContext context;
    int code = Zek_ParseBegin(nullptr, &context, &root);
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t at = 0; code == Zek_ParseOK && at < size; at += piece)
        code = Zek_ParseFeed(&context, text + at, size - at < piece ? size - at : piece);
    if (code == Zek_ParseOK)
        code = Zek_ParseFeed(&context, nullptr, 0);
    Zek_ParseEnd(&context);
    if (!isParseCode(code))
        __builtin_trap();

    if (code == Zek_ParseOK) {
        Zek_Validate(&root, root.element);
        Zek_SetMessageDirection(Zek_MessageBuilding);
        std::string written;
        size_t length = Zek_Serialize(&written, appendTo, false, &root, &root);
        if (length != written.size() || Zek_Serialize(nullptr, appendTo, true, &root, &root) != length)
            __builtin_trap();
        Zek_SerializeMasked(nullptr, appendTo, true, &root, nullptr);
        Zek_Struct copy;
        Zek_Struct_Init(&copy);
        Zek_AppendCopy(&copy, root.element, &root);
        Zek_Struct_Clear(&copy);
    }
    Zek_Struct_Clear(&root);
    Zek_SetAlternateNamespaceDomain(false);
    return 0;
}
