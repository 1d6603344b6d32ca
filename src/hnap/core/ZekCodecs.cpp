/*
 * Gives the text library's escaping, base64 and Unicode conversions a C-style interface. The
 * streaming codecs forward their arguments unchanged, so their state stays in the caller's phase
 * and carry between calls. The two conversions turn the library's strings into zero-filled heap
 * buffers that the caller must free.
 */
#include "hnap/core/ZekCodecs.h"

#include "text/Base64.h"
#include "text/Utf8.h"
#include "text/XmlEscape.h"

#include <cstdlib>
#include <cstring>
#include <string>

size_t Zek_EscapeXML(Zek_EmitFn emit, void* context, Zek_WriteFn writer, const char* text, size_t length) {
    return text::escapeXml(emit, context, writer, text, length, text::XmlEscapes::FiveEntities);
}

size_t Zek_Base64Encode(Zek_EmitFn emit, void* context, Zek_WriteFn writer, const unsigned char* data, size_t length,
                        int* phase, int* carry) {
    return text::base64Encode(emit, context, writer, data, length, phase, carry);
}

size_t Zek_Base64EncodeFinish(Zek_EmitFn emit, void* context, Zek_WriteFn writer, int* phase, int* carry) {
    return text::base64EncodeFinish(emit, context, writer, phase, carry);
}

long Zek_Base64Decode(Zek_SinkFn sink, void* context, const char* text, size_t length, int* phase, int* carry) {
    return text::base64Decode(sink, context, text, length, phase, carry);
}

int Zek_Base64DecodeCheck(int phase) {
    // Turns the library's yes or no into the C convention of 0 for success and -1 for failure.
    return text::base64DecodeComplete(phase) ? 0 : -1;
}

size_t Zek_MemoryWriter(void* context, const unsigned char* data, size_t length) {
    return text::memoryWriter(context, data, length);
}

wchar_t* Zek_UTF8ToWide(const char* text, size_t n, size_t* out) {
    if (out != nullptr)
        *out = 0;
    if (text == nullptr && n > 0)
        return nullptr;
    bool clean = false;
    const std::wstring wide = text::utf8ToWide(std::string_view(text, n), &clean);
    if (!clean)
        return nullptr;
    // Each wide character comes from at least one UTF-8 byte, so n elements hold the whole result
    // and the extra one stays zero as terminator.
    auto* result = static_cast<wchar_t*>(std::calloc(n + 1, sizeof(wchar_t)));
    if (result == nullptr)
        return nullptr;
    std::memcpy(result, wide.data(), wide.size() * sizeof(wchar_t));
    // This can exceed the number of elements written: one character above U+FFFF fills one wchar_t
    // but counts as two UTF-16 units.
    if (out != nullptr)
        *out = text::utf16Length(wide);
    return result;
}

char* Zek_WideToUTF8(const wchar_t* text, size_t n, size_t* out) {
    if (out != nullptr)
        *out = 0;
    if (text == nullptr && n > 0)
        return nullptr;
    bool clean = false;
    const std::string utf8 = text::wideToUtf8(std::wstring_view(text, n), &clean);
    if (!clean)
        return nullptr;
    // A Unicode scalar value takes at most four bytes in UTF-8, so 4 * n bytes are enough and the
    // last one stays zero.
    auto* result = static_cast<char*>(std::calloc(4 * n + 1, 1));
    if (result == nullptr)
        return nullptr;
    std::memcpy(result, utf8.data(), utf8.size());
    if (out != nullptr)
        *out = utf8.size();
    return result;
}
