#include "zinq/binding/ZinqBindingText.h"

namespace {

// Bytes of the UTF-8 sequence that starts at `lead`, and the UTF-16 units it stands for. A stray continuation
// byte or an invalid lead counts as one byte and one unit, so broken input never stalls the walk.
struct Sequence {
    std::size_t bytes;
    std::size_t units;
};

Sequence sequenceAt(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t bytes = 1;
    std::size_t units = 1;
    if (lead >= 0xF0 && lead <= 0xF7) {
        bytes = 4;
        units = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        bytes = 3;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        bytes = 2;
    }
    if (index + bytes > text.size())
        bytes = text.size() - index;
    return {bytes, units};
}

} // namespace

std::string ZinqBindingText::removeDirectionalMarks(std::string_view text) {
    static constexpr std::string_view kPopDirectionalFormatting = "\xE2\x80\xAC";
    static constexpr std::string_view kLeftToRightOverride = "\xE2\x80\xAD";
    if (text.find('\xE2') == std::string_view::npos)
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kPopDirectionalFormatting) || rest.starts_with(kLeftToRightOverride)) {
            i += 3;
            continue;
        }
        result.push_back(text[i]);
        ++i;
    }
    return result;
}

std::size_t ZinqBindingText::utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = sequenceAt(text, i);
        units += sequence.units;
        i += sequence.bytes;
    }
    return units;
}

std::string ZinqBindingText::utf16Prefix(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const Sequence sequence = sequenceAt(text, end);
        if (used + sequence.units > units)
            break;
        used += sequence.units;
        end += sequence.bytes;
    }
    return std::string(text.substr(0, end));
}
