#pragma once
// The kit's text codecs: XML escaping and base64 for base64Binary values, and the conversions between
// UTF-8 and the 32-bit wide text (UTF-32 in machine order) of the object layer and the set-up engine.
// The escaper and the encoder write through an emitter so the serialiser can stream into a request
// body or only count; every emitting codec also accepts no emitter at all and then only counts.

#include "hnap/core/ZekWriters.h"
#include "text/Writers.h"

#include <cstddef>

// (emitter context, writer, data, length) -> length. The kit's emitter is Zek_EmitToStream.
typedef text::EmitFn Zek_EmitFn;

// (sink context, data, length) -> length. The kit's sink is Zek_MemoryWriter.
typedef text::SinkFn Zek_SinkFn;

// Emits the first length bytes of text with the five XML special characters replaced by entities;
// returns the length of the escaped text.
size_t Zek_EscapeXML(Zek_EmitFn emit, void* context, Zek_WriteFn writer, const char* text, size_t length);

// Streaming base64 encoder (RFC 4648 alphabet, no line breaks). phase (0-2) and carry (0-63) start at 0
// and belong to the caller. Returns the number of characters emitted.
size_t Zek_Base64Encode(Zek_EmitFn emit, void* context, Zek_WriteFn writer, const unsigned char* data, size_t length,
                        int* phase, int* carry);

// Emits the last character and the padding: 0, 3 or 2 characters for phase 0, 1 or 2. Leaves the
// state at 0 so it can start a new text.
size_t Zek_Base64EncodeFinish(Zek_EmitFn emit, void* context, Zek_WriteFn writer, int* phase, int* carry);

// Streaming strict base64 decoder; white space (tab, LF, CR, space) is skipped. phase (0-5) and carry
// start at 0. Returns the number of bytes produced (each sent to the sink as it completes), or -1 at
// the first invalid character. With no sink it only counts.
long Zek_Base64Decode(Zek_SinkFn sink, void* context, const char* text, size_t length, int* phase, int* carry);

// 0 when phase is a complete end (0 or 5), -1 otherwise.
int Zek_Base64DecodeCheck(int phase);

// context is an unsigned char** write position: copies the bytes there and advances it.
size_t Zek_MemoryWriter(void* context, const unsigned char* data, size_t length);

// Both conversions return a new buffer allocated with malloc: the caller frees it with free(). Callers
// pass the length including the terminating NUL so the result carries its own terminator; the
// buffers are zero-filled, so the result is terminated in any case.

// n bytes of UTF-8 -> wide text, or null for text that is not valid UTF-8 (or exhausted memory).
// out, when given, receives the length in UTF-16 units (0 on failure).
wchar_t* Zek_UTF8ToWide(const char* text, size_t n, size_t* out);

// n wide characters -> UTF-8, or null when a character is not a Unicode scalar value.
// out, when given, receives the byte length of the converted characters (0 on failure).
char* Zek_WideToUTF8(const wchar_t* text, size_t n, size_t* out);
