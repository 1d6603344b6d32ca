#pragma once
// Conversions between the metrics module's wide texts and the store's UTF-8.

#include "text/Utf8.h"

#include <string>

namespace metricstext {

inline std::string utf8(const std::wstring& text) {
    std::string out;
    text::encodeUtf8(text, out, text::Utf8Encoding::Replace);
    return out;
}

inline std::wstring wide(const std::string& text) {
    std::wstring out;
    text::decodeUtf8(text, out, text::Utf8Decoding::ReplaceSubparts);
    return out;
}

} // namespace metricstext
