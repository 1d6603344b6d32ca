/*
 * Writes strings, formatted text and raw bytes through a caller's writer function and returns
 * their length. With lengthOnly set the same calls only measure, so one serialising routine can
 * first find the size and then produce the output. The writer's own result is ignored, so the
 * returned length is that of the data, not proof of delivery.
 */
#include "hnap/text/Writers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The writer is never called for empty data.
void deliver(void *stream, Zek_WriteFn writer, bool lengthOnly, const char *data, size_t length) {
    if (lengthOnly || writer == nullptr || length == 0)
        return;
    writer(stream, data, length);
}

} // namespace

size_t Zek_WriteString(void *stream, Zek_WriteFn writer, bool lengthOnly, const char *text) {
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    deliver(stream, writer, lengthOnly, text, length);
    return length;
}

size_t Zek_WriteFormat(void *stream, Zek_WriteFn writer, bool lengthOnly, const char *format, ...) {
    if (format == nullptr)
        return 0;
    char small[128];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length even when it had to cut the text, which gives the exact
    // size for a second pass. Up to 127 characters fit the buffer with their terminator; 128 need
    // the larger one.
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0)
        return 0;
    size_t length = static_cast<size_t>(needed);
    if (length < sizeof small) {
        deliver(stream, writer, lengthOnly, small, length);
        return length;
    }
    // A longer result is written whole rather than cut at the buffer's end.
    std::vector<char> large(length + 1);
    // The first pass used up the argument list, so it has to be started afresh.
    va_start(args, format);
    needed = std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    // A second pass of a different length makes the buffer unreliable, so nothing is written.
    if (needed < 0 || static_cast<size_t>(needed) != length)
        return 0;
    deliver(stream, writer, lengthOnly, large.data(), length);
    return length;
}

size_t Zek_WriteBytes(void *stream, Zek_WriteFn writer, bool lengthOnly, const void *data, size_t length) {
    if (data == nullptr)
        return 0;
    deliver(stream, writer, lengthOnly, static_cast<const char *>(data), length);
    return length;
}

// Takes the arguments with which the codecs call their emit function, and finds the stream and the
// lengthOnly flag in the context.
size_t Zek_EmitToStream(void *context, Zek_WriteFn writer, const char *data, size_t length) {
    auto *emit = static_cast<Zek_EmitContext *>(context);
    if (emit != nullptr && data != nullptr)
        deliver(emit->stream, writer, emit->lengthOnly, data, length);
    return length;
}
