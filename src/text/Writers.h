#pragma once
// Writers and emitters: every piece of generated text flows through a writer callback, or, in
// length-only mode, is only counted; the count is the same either way.

#include <cstdarg>
#include <cstddef>

namespace text {

// Writes length bytes to an opaque stream; it cannot fail.
using WriteFn = void (*)(void* stream, const char* data, size_t length);

// (emitter context, writer, data, length) -> length. The standard emitter is emitToStream.
using EmitFn = size_t (*)(void* context, WriteFn writer, const char* data, size_t length);

// (sink context, data, length) -> length. memoryWriter is a sink.
using SinkFn = size_t (*)(void* context, const unsigned char* data, size_t length);

// The context of emitToStream: where it writes, and whether it only counts.
struct EmitContext {
    void* stream;
    bool lengthOnly;
};

// Writes the NUL-terminated text (without its NUL); returns its length. A null text writes nothing.
size_t writeString(void* stream, WriteFn writer, bool lengthOnly, const char* text);

// printf-style; returns the length of the formatted text, or 0 (nothing written) when formatting
// fails. A result longer than the small buffer is written whole.
size_t writeFormatV(void* stream, WriteFn writer, bool lengthOnly, const char* format, va_list args);

// Writes length bytes; returns length. Null data writes nothing and returns 0.
size_t writeBytes(void* stream, WriteFn writer, bool lengthOnly, const void* data, size_t length);

// The standard emitter: context is an EmitContext*. Writes unless the context is length-only (or
// absent); returns length.
size_t emitToStream(void* context, WriteFn writer, const char* data, size_t length);

// Emits through emit when there is one; returns length either way.
size_t emit(EmitFn emit, void* context, WriteFn writer, const char* data, size_t length);

// A sink whose context is an unsigned char** write position: copies the bytes there and advances it.
size_t memoryWriter(void* context, const unsigned char* data, size_t length);

} // namespace text
