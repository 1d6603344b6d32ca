/*
 * Passes text and bytes to caller-supplied callbacks, or only measures them. writeString,
 * writeFormatV, writeBytes and emitToStream all end in deliver, which alone decides whether
 * anything is written, so their returned lengths do not depend on it. memoryWriter stands apart as
 * a sink that fills a buffer.
 */
#include "text/Writers.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace text {

namespace {

void deliver(void* stream, WriteFn writer, bool lengthOnly, const char* data, size_t length) {
    if (lengthOnly || writer == nullptr || length == 0)
        return;
    writer(stream, data, length);
}

} // namespace

size_t writeString(void* stream, WriteFn writer, bool lengthOnly, const char* text) {
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    deliver(stream, writer, lengthOnly, text, length);
    return length;
}

size_t writeFormatV(void* stream, WriteFn writer, bool lengthOnly, const char* format, va_list args) {
    if (format == nullptr)
        return 0;
    char small[128];
    va_list copy;
    // vsnprintf uses up the list it is given, so each pass works on its own copy and args stays
    // usable for the second.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return 0;
    size_t length = static_cast<size_t>(needed);
    // The count leaves out the NUL: 127 characters fit in the small buffer, while 128 would lose
    // the last one.
    if (length < sizeof small) {
        deliver(stream, writer, lengthOnly, small, length);
        return length;
    }
    std::vector<char> large(length + 1);
    va_copy(copy, args);
    needed = std::vsnprintf(large.data(), large.size(), format, copy);
    va_end(copy);
    if (needed < 0 || static_cast<size_t>(needed) != length)
        return 0;
    deliver(stream, writer, lengthOnly, large.data(), length);
    return length;
}

size_t writeBytes(void* stream, WriteFn writer, bool lengthOnly, const void* data, size_t length) {
    if (data == nullptr)
        return 0;
    deliver(stream, writer, lengthOnly, static_cast<const char*>(data), length);
    return length;
}

size_t emitToStream(void* context, WriteFn writer, const char* data, size_t length) {
    auto* emit = static_cast<EmitContext*>(context);
    if (emit != nullptr && data != nullptr)
        deliver(emit->stream, writer, emit->lengthOnly, data, length);
    return length;
}

// The parameter hides the function's own name, so the call below reaches the callback; its result
// is ignored.
size_t emit(EmitFn emit, void* context, WriteFn writer, const char* data, size_t length) {
    if (emit != nullptr && length > 0)
        emit(context, writer, data, length);
    return length;
}

// No size is passed, so the caller must have room for all the bytes. A null position copies
// nothing but still returns length.
size_t memoryWriter(void* context, const unsigned char* data, size_t length) {
    auto** position = static_cast<unsigned char**>(context);
    if (position == nullptr || *position == nullptr || data == nullptr)
        return length;
    std::memcpy(*position, data, length);
    *position += length;
    return length;
}

} // namespace text
