/*
 * Turns bytes into Base64 text and back, one piece at a time. The position within a group lives in
 * the caller's phase and carry, so the input may be split anywhere as long as both are passed on
 * unchanged. Encoding takes the pieces in order through base64Encode, then one base64EncodeFinish
 * writes the held bits and the padding. Decoding has no finishing call: the caller checks the last
 * phase with base64DecodeComplete. Each returned total covers that one call.
 */
#include "text/Base64.h"

namespace text {

size_t base64Encode(EmitFn emitter, void* context, WriteFn writer, const unsigned char* data, size_t length, int* phase,
                    int* carry) {
    if (data == nullptr || phase == nullptr || carry == nullptr)
        return 0;
    size_t total = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned b = data[i];
        char out[2];
        switch (*phase) {
        case 0:
            // carry keeps the bits left over, already shifted to their place in the next six-bit
            // value: "M" (0x4D) gives index 19, "T", and carry 0x10.
            out[0] = kBase64Alphabet[b >> 2];
            total += emit(emitter, context, writer, out, 1);
            *carry = static_cast<int>((b << 4) & 0x30);
            *phase = 1;
            break;
        case 1:
            out[0] = kBase64Alphabet[(*carry + (b >> 4)) & 0x3F];
            total += emit(emitter, context, writer, out, 1);
            *carry = static_cast<int>((b << 2) & 0x3C);
            *phase = 2;
            break;
        default:
            // The third byte completes two characters, so "Man" becomes "TWFu" and the group
            // closes with nothing carried.
            out[0] = kBase64Alphabet[(*carry + (b >> 6)) & 0x3F];
            out[1] = kBase64Alphabet[b & 0x3F];
            total += emit(emitter, context, writer, out, 2);
            *carry = 0;
            *phase = 0;
            break;
        }
    }
    return total;
}

size_t base64EncodeFinish(EmitFn emitter, void* context, WriteFn writer, int* phase, int* carry) {
    if (phase == nullptr || carry == nullptr)
        return 0;
    size_t total = 0;
    if (*phase == 1 || *phase == 2) {
        // The missing low bits of carry are already zero, so it is the last index as it stands:
        // "M" ends as "TQ==", "Ma" as "TWE=".
        char out[3] = {kBase64Alphabet[*carry & 0x3F], '=', '='};
        total = emit(emitter, context, writer, out, *phase == 1 ? 3 : 2);
    }
    *phase = 0;
    *carry = 0;
    return total;
}

long base64Decode(SinkFn sink, void* context, const char* text, size_t length, int* phase, int* carry) {
    if (phase == nullptr || carry == nullptr)
        return -1;
    if (text == nullptr)
        return length == 0 ? 0 : -1;
    long produced = 0;
    auto emitByte = [&](unsigned value) {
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
        int v = padding ? 0 : base64Value(c);
        // Bytes decoded before the bad character have already gone to the sink, and phase and
        // carry keep their values.
        if (v < 0)
            return -1;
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
            // Here carry is the whole previous value; emitByte masks off its bits that belong to
            // an earlier byte. "TW" is 19 and 22: 76 | 1 gives 77, "M".
            emitByte((static_cast<unsigned>(*carry) << 2) | ((static_cast<unsigned>(v) >> 4) & 0x03));
            *carry = v;
            *phase = 2;
            break;
        case 2:
            // After two characters the padding must be "==", so phase 4 waits for the second "=".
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
        // Once the padding is complete only white space is accepted, so a second text needs a
        // fresh state.
        default:
            return -1;
        }
    }
    return produced;
}

} // namespace text
