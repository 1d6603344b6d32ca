/*
 * Escapes XML text and converts Base64 in both directions, handing the output on piece by piece
 * instead of building a buffer. The encoders pass text to an emit function and return its length,
 * so a null emit function turns them into a pure measurement. Base64 may arrive in chunks: phase
 * and carry belong to the caller, start at 0 and must be passed unchanged from one chunk to the
 * next. Encoding ends with the finish call, which writes the padding, and decoding ends with the
 * check of the final phase.
 */
#include "hnap/text/Codecs.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Counts the length whether or not anything is emitted, and ignores what emit returns, so
// measuring and writing give the same total.
size_t emitText(Zek_EmitFn emit, void *context, Zek_WriteFn writer, const char *data, size_t length) {
    if (emit != nullptr && length > 0)
        emit(context, writer, data, length);
    return length;
}

const char *entityFor(char c) {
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

// The inverse of kAlphabet. The padding sign gives -1 as well, so the decoder has to recognise it
// beforehand.
int alphabetValue(char c) {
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

} // namespace

size_t Zek_EscapeXML(Zek_EmitFn emit, void *context, Zek_WriteFn writer, const char *text, size_t length) {
    if (text == nullptr)
        return 0;
    // Stretches without special characters go out in one piece between entities: "a<b" emits "a",
    // "&lt;" and "b", 6 characters in total.
    size_t total = 0;
    size_t runStart = 0;
    for (size_t i = 0; i < length; ++i) {
        const char *entity = entityFor(text[i]);
        if (entity == nullptr)
            continue;
        total += emitText(emit, context, writer, text + runStart, i - runStart);
        total += emitText(emit, context, writer, entity, std::strlen(entity));
        runStart = i + 1;
    }
    total += emitText(emit, context, writer, text + runStart, length - runStart);
    return total;
}

size_t Zek_Base64Encode(Zek_EmitFn emit, void *context, Zek_WriteFn writer, const unsigned char *data, size_t length,
                        int *phase, int *carry) {
    if (data == nullptr || phase == nullptr || carry == nullptr)
        return 0;
    size_t total = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned b = data[i];
        char out[2];
        // The phase is the byte's position in its group of three, and carry holds the leftover
        // bits already shifted to the top of the next 6-bit value. "Man" (77, 97, 110) gives 19
        // 'T' with carry 16, then 16 + 6 = 22 'W' with carry 4, then 4 + 1 = 5 'F' and 46 'u'.
        switch (*phase) {
        case 0:
            out[0] = kAlphabet[b >> 2];
            total += emitText(emit, context, writer, out, 1);
            *carry = static_cast<int>((b << 4) & 0x30);
            *phase = 1;
            break;
        case 1:
            out[0] = kAlphabet[(*carry + (b >> 4)) & 0x3F];
            total += emitText(emit, context, writer, out, 1);
            *carry = static_cast<int>((b << 2) & 0x3C);
            *phase = 2;
            break;
        default:
            out[0] = kAlphabet[(*carry + (b >> 6)) & 0x3F];
            out[1] = kAlphabet[b & 0x3F];
            total += emitText(emit, context, writer, out, 2);
            *carry = 0;
            *phase = 0;
            break;
        }
    }
    return total;
}

size_t Zek_Base64EncodeFinish(Zek_EmitFn emit, void *context, Zek_WriteFn writer, int *phase, int *carry) {
    if (phase == nullptr || carry == nullptr)
        return 0;
    size_t total = 0;
    // One leftover byte needs two padding signs, two need one: "M" ends as "TQ==" and "Ma" as
    // "TWE=". In phase 0 the last group was complete and nothing is added.
    if (*phase == 1 || *phase == 2) {
        char out[3] = {kAlphabet[*carry & 0x3F], '=', '='};
        total = emitText(emit, context, writer, out, *phase == 1 ? 3 : 2);
    }
    *phase = 0;
    *carry = 0;
    return total;
}

// Returns the number of bytes decoded from this chunk, or -1 for bad input. Bytes passed to the
// sink before the error are not taken back.
long Zek_Base64Decode(Zek_SinkFn sink, void *context, const char *text, size_t length, int *phase, int *carry) {
    if (phase == nullptr || carry == nullptr)
        return -1;
    if (text == nullptr)
        return length == 0 ? 0 : -1;
    long produced = 0;
    auto emitByte = [&](unsigned value) {
        // The mask drops the high bits that the shifts below leave in place, so the cases need not
        // trim carry themselves.
        unsigned char byte = static_cast<unsigned char>(value & 0xFF);
        if (sink != nullptr)
            sink(context, &byte, 1);
        ++produced;
    };
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        bool padding = c == '=';
        int v = padding ? 0 : alphabetValue(c);
        if (v < 0)
            return -1;
        // Phases 0 to 3 are the position in a group of four, with carry holding the previous
        // character's 6 bits. Phase 4 waits for the second padding sign and phase 5 accepts
        // nothing but white space. For "TWE=", 19 and 22 give 77 'M', 22 and 4 give 97 'a', and
        // the sign in phase 3 leads to phase 5.
        switch (*phase) {
        case 0:
            if (padding)
                return -1;
            *carry = v;
            *phase = 1;
            break;
        case 1:
            if (padding)
                return -1;
            emitByte((static_cast<unsigned>(*carry) << 2) | ((static_cast<unsigned>(v) >> 4) & 0x03));
            *carry = v;
            *phase = 2;
            break;
        case 2:
            if (padding) {
                *phase = 4;
                break;
            }
            emitByte((static_cast<unsigned>(*carry) << 4) | ((static_cast<unsigned>(v) >> 2) & 0x0F));
            *carry = v;
            *phase = 3;
            break;
        case 3:
            if (padding) {
                *phase = 5;
                break;
            }
            emitByte((static_cast<unsigned>(*carry) << 6) | static_cast<unsigned>(v));
            *phase = 0;
            break;
        case 4:
            if (!padding)
                return -1;
            *phase = 5;
            break;
        default:
            return -1;
        }
    }
    return produced;
}

// Accepts only a complete group (0) or finished padding (5); phases 1 to 4 mean the text stopped
// inside a group.
int Zek_Base64DecodeCheck(int phase) {
    return phase == 0 || phase == 5 ? 0 : -1;
}

// The context is the address of a write pointer, which moves on so that successive pieces line up.
// The caller must have provided enough room, since the pointer carries no end.
size_t Zek_MemoryWriter(void *context, const unsigned char *data, size_t length) {
    auto **position = static_cast<unsigned char **>(context);
    if (position == nullptr || *position == nullptr || data == nullptr)
        return length;
    std::memcpy(*position, data, length);
    *position += length;
    return length;
}
