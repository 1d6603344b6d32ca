#include "text/XmlEscape.h"

#include <cstring>

namespace text {

const char* xmlEntity(char c) {
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

size_t escapeXml(EmitFn emitter, void* context, WriteFn writer, const char* text, size_t length) {
    if (text == nullptr)
        return 0;
    size_t total = 0;
    size_t runStart = 0;
    for (size_t i = 0; i < length; ++i) {
        const char* entity = xmlEntity(text[i]);
        if (entity == nullptr)
            continue;
        total += emit(emitter, context, writer, text + runStart, i - runStart);
        total += emit(emitter, context, writer, entity, std::strlen(entity));
        runStart = i + 1;
    }
    total += emit(emitter, context, writer, text + runStart, length - runStart);
    return total;
}

} // namespace text
