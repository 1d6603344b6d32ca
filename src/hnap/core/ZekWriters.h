#pragma once
// The writer functions every piece of XML text of the HNAP kit flows through. A writer either passes
// text to its callback or, in length-only mode, only counts it; the count is the same either way.

#include "text/Writers.h"

#include <cstddef>

// Writes length bytes to an opaque stream; it cannot fail the serialisation.
typedef text::WriteFn Zek_WriteFn;

// The context of the kit's emitter: where Zek_EmitToStream writes, and whether it only counts.
typedef text::EmitContext Zek_EmitContext;

// Writes the NUL-terminated text (without its NUL); returns its length. A null text writes nothing.
size_t Zek_WriteString(void* stream, Zek_WriteFn writer, bool lengthOnly, const char* text);

// printf-style; returns the length of the formatted text, or 0 (nothing written) when formatting fails.
size_t Zek_WriteFormat(void* stream, Zek_WriteFn writer, bool lengthOnly, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Writes length bytes; returns length.
size_t Zek_WriteBytes(void* stream, Zek_WriteFn writer, bool lengthOnly, const void* data, size_t length);

// The kit's emitter: context is a Zek_EmitContext*. Writes unless the context is length-only (or absent);
// returns length.
size_t Zek_EmitToStream(void* context, Zek_WriteFn writer, const char* data, size_t length);
