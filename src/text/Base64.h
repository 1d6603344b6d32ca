#pragma once
// Base64 with the RFC 4648 alphabet: the alphabet and its values, and a streaming encoder and strict
// decoder whose state belongs to the caller, so text can be coded piece by piece.

#include "text/Writers.h"

#include <cstddef>

namespace text {

// "A"-"Z", "a"-"z", "0"-"9", "+", "/".
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0 to 63, or -1 for a character outside the alphabet ("=" and NUL included).
constexpr int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Emits the characters that length more bytes complete (no line breaks). phase (0-2) and carry (0-63)
// start at 0. Returns the number of characters emitted.
size_t base64Encode(EmitFn emit, void* context, WriteFn writer, const unsigned char* data, size_t length, int* phase,
                    int* carry);

// Emits the last character and the padding: 0, 3 or 2 characters for phase 0, 1 or 2. Leaves the state
// at 0 so it can start a new text.
size_t base64EncodeFinish(EmitFn emit, void* context, WriteFn writer, int* phase, int* carry);

// Strict decoder; tab, LF, CR and space are skipped. phase (0-5) and carry start at 0. Returns the
// number of bytes produced (each sent to the sink as it completes), or -1 at the first invalid
// character. With no sink it only counts.
long base64Decode(SinkFn sink, void* context, const char* text, size_t length, int* phase, int* carry);

// Whether phase is a complete end (0, or 5 after the padding).
constexpr bool base64DecodeComplete(int phase) {
    return phase == 0 || phase == 5;
}

} // namespace text
