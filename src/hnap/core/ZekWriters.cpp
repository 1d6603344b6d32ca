#include "hnap/core/ZekWriters.h"

#include <cstdarg>

size_t Zek_WriteString(void* stream, Zek_WriteFn writer, bool lengthOnly, const char* text) {
    return text::writeString(stream, writer, lengthOnly, text);
}

size_t Zek_WriteFormat(void* stream, Zek_WriteFn writer, bool lengthOnly, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t length = text::writeFormatV(stream, writer, lengthOnly, format, args);
    va_end(args);
    return length;
}

size_t Zek_WriteBytes(void* stream, Zek_WriteFn writer, bool lengthOnly, const void* data, size_t length) {
    return text::writeBytes(stream, writer, lengthOnly, data, length);
}

size_t Zek_EmitToStream(void* context, Zek_WriteFn writer, const char* data, size_t length) {
    return text::emitToStream(context, writer, data, length);
}
